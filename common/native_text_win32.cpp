#include <windows.h>

#include <limits>
#include <vector>

#include "common/native_text.h"

namespace hn {

// The wide copy is wiped: the text may be a password.
std::string NativeToUtf8(const std::string& text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return text;
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (units <= 0) return text;
    std::vector<wchar_t> wide(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), units);
    std::string out;
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
        out.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    } else {
        out = text;
    }
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return out;
}

}  // namespace hn
