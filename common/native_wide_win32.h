#pragma once

#include <string>
#include <string_view>

// The program keeps its texts in the ANSI code page; the file calls inside take UTF-16.
namespace hn {

// `text` from the ANSI code page; empty when it is empty or cannot be decoded.
std::wstring NativeToWide(std::string_view text);
// `wide` in the ANSI code page, as the list and the registry keep it.
std::string WideToNative(std::wstring_view wide);

}  // namespace hn
