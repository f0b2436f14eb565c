// Upper-case fold with the invariant locale's fixed rules, whatever the user's locale is.
#include <windows.h>

#include "settings/password.h"

namespace hn {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the well-formed UTF-8 sequence at `pos` and its code point, or 0 when malformed.
std::size_t DecodeUtf8(const std::string& text, std::size_t pos, char32_t* point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) return *point = lead, 1;
    // Lead bytes 0xC0, 0xC1 and those above 0xF4 are refused, since they can only begin overlong
    // or out-of-range sequences.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07u;
    else
        return 0;
    // A sequence cut short by the end of the text is refused instead of being read past the end.
    if (text.size() - pos < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // Two-byte overlongs are already excluded by the lead byte. E0 80 80 decodes to 0, below
    // 0x800, and is refused here.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *point = value;
    return length;
}

// Re-encodes either a point DecodeUtf8 accepted or the mapped value from UpperOf, which is never a
// lone surrogate.
void AppendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Turns the point into UTF-16, maps it with the invariant locale's upper-case rules, and turns the
// result back. For example, 0x1F600 becomes the pair D83D DE00. Any other outcome, including
// failure (0), keeps the point unchanged.
char32_t UpperOf(char32_t point) {
    wchar_t in[2];
    int units = 1;
    if (point >= 0x10000) {
        in[0] = static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        units = 2;
    } else {
        in[0] = static_cast<wchar_t>(point);
    }
    wchar_t out[2];
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, units, out, 2, nullptr,
                                nullptr, 0);
    // A single unit is accepted only when it is not a surrogate, and a pair only when its high and
    // low halves are in order.
    if (n == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) return out[0];
    if (n == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF) {
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
    }
    return point;
}

}  // namespace

std::string FoldPasswordCase(const std::string& text) {
    std::string folded;
    folded.reserve(text.size() * 2 + 8);  // no reallocation, so no stray copies to wipe
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t point = 0;
        const std::size_t n = DecodeUtf8(text, pos, &point);
        if (n == 0) {
            // A byte that is not UTF-8: kept as it is.
            folded += AsciiUpper(text[pos]);
            // Stepping one byte lets decoding pick up again at the next byte, which may start a
            // valid sequence.
            ++pos;
            continue;
        }
        AppendUtf8(folded, UpperOf(point));
        pos += n;
    }
    return folded;
}

}  // namespace hn
