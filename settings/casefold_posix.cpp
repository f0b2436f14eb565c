#include <locale.h>
#include <climits>
#include <clocale>
#include <cwchar>
#include <cwctype>

#include "settings/password.h"

namespace hn {
namespace {

// Fixed Unicode case rules, whatever locale the user runs under.
locale_t UnicodeLocale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string FoldPasswordCase(const std::string& text) {
    std::string folded;
    folded.reserve(text.size() * 2 + 8);  // no reallocation, so no stray copies to wipe
    const locale_t locale = UnicodeLocale();
    if (locale == nullptr) {
        for (const char c : text) folded += AsciiUpper(c);
        return folded;
    }
    const locale_t previous = ::uselocale(locale);
    std::mbstate_t in{};
    std::size_t pos = 0;
    while (pos < text.size()) {
        wchar_t wide = 0;
        const std::size_t n = std::mbrtowc(&wide, text.data() + pos, text.size() - pos, &in);
        if (n == 0 || n > text.size() - pos) {
            // NUL or a byte that is not UTF-8: kept as it is.
            folded += AsciiUpper(text[pos]);
            in = std::mbstate_t{};
            ++pos;
            continue;
        }
        char out[MB_LEN_MAX];
        std::mbstate_t state{};
        const std::size_t m =
            std::wcrtomb(out, static_cast<wchar_t>(::towupper_l(wide, locale)), &state);
        if (m == static_cast<std::size_t>(-1)) {
            folded.append(text, pos, n);
        } else {
            folded.append(out, m);
        }
        pos += n;
    }
    ::uselocale(previous);
    return folded;
}

}  // namespace hn
