/*
 * Converts between the ANSI code page, UTF-16 and UTF-8 with MultiByteToWideChar and
 * WideCharToMultiByte. Each conversion calls once with no buffer to learn the size, then again to
 * fill a buffer of that size. NativeToUtf8 falls back to its input when a step fails, while the
 * wide helpers return empty. NativeSpells checks a round trip: UTF-8 to UTF-16, then to the code
 * page with no best fit, then back again.
 */
#include <windows.h>

#include <limits>
#include <string_view>
#include <vector>

#include "common/native_text.h"
#include "common/native_wide_win32.h"

namespace hn {

// The wide copy is wiped: the text may be a password.
std::string NativeToUtf8(const std::string& text) {
    // Empty text, and text too long for the int length these calls take, is returned unchanged.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return text;
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    // A decode that fails keeps the input bytes rather than losing them.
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
    // Runs after both branches, so the UTF-16 copy is cleared whether or not the UTF-8 step
    // worked.
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return out;
}

namespace {

// `text` decoded from `page`; empty when it is not well formed there.
std::wstring Wide(std::string_view text, UINT page, DWORD flags) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
    // With MB_ERR_INVALID_CHARS a malformed byte makes this zero, which is how NativeSpells
    // refuses bad UTF-8.
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(page, flags, text.data(), length, wide.data(), units);
    return wide;
}

}  // namespace

std::wstring NativeToWide(std::string_view text) { return Wide(text, CP_ACP, 0); }

std::string WideToNative(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int units = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

// Spelled when the code page takes every character without its default character or a best-fit
// look-alike (U+0100 would become "A"), and gives back the same characters.
bool NativeSpells(const std::string& utf8) {
    if (utf8.empty()) return true;
    const std::wstring wide = Wide(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
    if (wide.empty()) return false;
    const UINT page = GetACP();
    // A UTF-8 code page spells every well-formed character, and malformed input was already
    // refused above.
    if (page == CP_UTF8) return true;
    const int units = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr,
                                          0, nullptr, &usedDefault);
    // usedDefault set means at least one character had no byte of its own in the code page.
    if (bytes <= 0 || usedDefault) return false;
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), units, ansi.data(), bytes, nullptr,
                        &usedDefault);
    // Decoding back must give the same UTF-16; a mismatch means the bytes stand for other
    // characters.
    return !usedDefault && Wide(ansi, page, 0) == wide;
}

std::string NativeEncodingName() { return "code page " + std::to_string(GetACP()); }

}  // namespace hn
