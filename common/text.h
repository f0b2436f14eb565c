#pragma once

#include <string>
#include <string_view>

namespace hn {

// Leading and trailing spaces (code 32) removed, nothing else.
std::string Trim(std::string_view text);

}  // namespace hn
