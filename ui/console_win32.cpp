/*
 * Windows console back end for the program's command-line modes. Std() builds one Handles on first
 * use: it attaches to the parent shell's console, then for each standard stream keeps a redirected
 * handle or else opens the console device. Write sends UTF-16 text to a real console and the raw
 * bytes to a pipe or file. ReadSecretLine reads a console line with echo off, or reads a pipe line
 * byte by byte, and returns UTF-8 either way.
 */
#include <windows.h>

#include "ui/console.h"

namespace hn::ui::console {
namespace {

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A windows program gets standard handles only when they are redirected; otherwise it prints to
// the console of the shell it was started from, once attached.
struct Handles {
    Handles() {
        // Runs once, because Std() keeps a single static Handles; when attaching fails, only the
        // handles given through redirection are used.
        const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
        in = Pick(STD_INPUT_HANDLE, attached, L"CONIN$", GENERIC_READ | GENERIC_WRITE);
        out = Pick(STD_OUTPUT_HANDLE, attached, L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
        err = Pick(STD_ERROR_HANDLE, attached, L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
    }
    // A given handle wins over the console device, so output redirected to a file goes there even
    // when a console is attached; with neither, the stream stays null and Write drops what is sent
    // to it.
    static HANDLE Pick(DWORD which, bool attached, const wchar_t* device, DWORD access) {
        const HANDLE given = ::GetStdHandle(which);
        if (Usable(given)) return given;
        if (!attached) return nullptr;
        const HANDLE opened = ::CreateFileW(device, access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr);
        return Usable(opened) ? opened : nullptr;
    }
    HANDLE in = nullptr;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
};

// Function-local static: the console is attached at the first console call, not at program start.
Handles& Std() {
    static Handles handles;
    return handles;
}

// GetConsoleMode fails for pipes and files, which is how a console is told from redirection.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

std::wstring Wide(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures; a result of 0 (failure) gives an empty string rather than a
    // negative size.
    const int length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    }
    return text;
}

// A console shows wide text whatever its code page; a pipe or file gets the bytes as they are.
void Write(HANDLE handle, std::string_view text) {
    if (!handle || text.empty()) return;
    if (IsConsole(handle)) {
        // Text arrives in the ANSI code page, the program's encoding, and is widened so the
        // console shows it whatever its own code page is.
        const std::wstring wide = Wide(text, CP_ACP);
        DWORD written = 0;
        (void)::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                              nullptr);
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        // WriteFile may write less than asked; the loop resumes after the written part and stops
        // on failure or zero bytes.
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        text.remove_prefix(written);
    }
}

std::optional<std::string> ReadConsoleLine(HANDLE in) {
    DWORD mode = 0;
    (void)::GetConsoleMode(in, &mode);
    (void)::SetConsoleMode(in, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                   ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::wstring line;
    line.reserve(256);  // no copies of a password left behind by growing
    bool ended = false;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        // The line counts as ended only when nothing was read before the failure; a partial line
        // is still returned.
        if (!::ReadConsoleW(in, &c, 1, &got, nullptr) || got == 0) {
            ended = line.empty();
            break;
        }
        if (c == L'\n') break;
        // Line input ends each line with "\r\n", so the carriage return is dropped.
        if (c != L'\r') line += c;
    }
    (void)::SetConsoleMode(in, mode);
    // With echo off the typed Enter is not shown, so the line end is written here to keep later
    // output on a new line.
    Write(Std().err, "\r\n");
    if (ended) return std::nullopt;
    std::string text = Utf8(line);
    ::SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return text;
}

// From a pipe or file: the line's bytes, as UTF-8 when they are, else in the ANSI code page.
std::optional<std::string> ReadPipeLine(HANDLE in) {
    std::string line;
    line.reserve(256);
    for (;;) {
        char c = 0;
        DWORD got = 0;
        // One byte at a time, so nothing after the line is taken from a shared input.
        if (!::ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const int size = static_cast<int>(line.size());
    if (size == 0 ||
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), size, nullptr, 0) > 0) {
        return line;
    }
    std::wstring wide = Wide(line, CP_ACP);
    std::string text = Utf8(wide);
    ::SecureZeroMemory(line.data(), line.size());
    ::SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return text;
}

}  // namespace

// The first call here attaches to the console; either output stream is enough for printing.
bool Reachable() { return Std().out != nullptr || Std().err != nullptr; }

void Out(std::string_view text) { Write(Std().out, text); }

void Err(std::string_view text) { Write(Std().err, text); }

void Alert(std::string_view text) {
    const std::wstring wide = Wide(text, CP_ACP);
    ::MessageBoxW(nullptr, wide.c_str(), L"Shadecase", MB_OK);  // as the windows' messages
}

// No input handle gives an empty answer; piped input is read without a prompt, and the prompt goes
// to standard error so standard output keeps only the listing.
std::optional<std::string> ReadSecretLine(std::string_view prompt) {
    const HANDLE in = Std().in;
    if (!in) return std::nullopt;
    if (!IsConsole(in)) return ReadPipeLine(in);
    Err(prompt);
    return ReadConsoleLine(in);
}

}  // namespace hn::ui::console
