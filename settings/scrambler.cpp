#include "settings/scrambler.h"

#include <array>

namespace hn {
namespace {

std::array<int, kKeyWord.size()> g_workingKey{};
bool g_keyReady = false;

// Codes 1..255 form a cycle, so a shift past 255 wraps round to the low codes instead of
// corrupting its neighbours, and never yields code 0; unscrambling undoes it exactly.
unsigned char Shift(unsigned char code, int by) {
    if (code == 0) return 0;
    return static_cast<unsigned char>((code - 1 + by + 255) % 255 + 1);
}

void EnsureKey() {
    if (!g_keyReady) PrepareKey();
}

}  // namespace

void PrepareKey() {
    int m = 1000;
    for (const char c : kKeyWord) m = std::min(m, static_cast<int>(static_cast<unsigned char>(c)));
    const int offset = m - 2;
    for (std::size_t j = 0; j < kKeyWord.size(); ++j) {
        g_workingKey[j] = static_cast<unsigned char>(kKeyWord[j]) - offset;
    }
    g_keyReady = true;
}

std::string ScrambleText(std::string_view text) {
    EnsureKey();
    std::string result;
    result.reserve(text.size());
    std::size_t k = 0;
    for (const char c : text) {
        result += static_cast<char>(Shift(static_cast<unsigned char>(c), g_workingKey[k]));
        k = (k + 1) % g_workingKey.size();
    }
    return result;
}

std::string UnscrambleText(std::string_view text) {
    EnsureKey();
    std::string result;
    result.reserve(text.size());
    std::size_t k = 0;
    for (const char c : text) {
        if (c != '\0')
            result += static_cast<char>(Shift(static_cast<unsigned char>(c), -g_workingKey[k]));
        k = (k + 1) % g_workingKey.size();
    }
    return result;
}

}  // namespace hn
