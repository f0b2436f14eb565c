#include "common/text.h"

#include "common/platform_files.h"

namespace hn {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0: overlong forms, surrogates and
// code points past U+10FFFF are not well formed.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// C0, DEL, or C1 (U+0080 to U+009F, the pairs C2 80 to C2 9F).
bool IsControl(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead < 0x20 || lead == 0x7F;
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

void AddHex(std::string& shown, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 15];
    }
}

}  // namespace

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string ShownText(std::string_view utf8, Escape escape) {
    std::string shown;
    shown.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t length = SequenceLength(utf8, at);
        const std::string_view sequence = utf8.substr(at, length == 0 ? 1 : length);
        at += sequence.size();
        if (sequence == "\\") {
            // Where it only separates a path's parts, no name holds one, and it stays as it is.
            shown += PathSeparator() == '\\' ? "\\" : "\\\\";
        } else if (length == 0 || (escape != Escape::Bytes && IsControl(sequence) &&
                                   !(escape == Escape::Lines && sequence == "\n"))) {
            AddHex(shown, sequence);
        } else {
            shown += sequence;
        }
    }
    return shown;
}

}  // namespace hn
