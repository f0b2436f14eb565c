#pragma once

#include <optional>
#include <string>
#include <string_view>

// The terminal, pipe or file the program was started with, for what it prints and reads without a
// window. Texts are in the program's encoding (common/native_text.h).
namespace hn::ui::console {

// True when printed text can reach someone. Windows: attaches, once, to the console of the shell
// that started the program, which a windows program does not get by itself.
bool Reachable();

void Out(std::string_view text);
void Err(std::string_view text);

// Shows `text` in a message box where there is no console to print it to (Windows); elsewhere
// standard error always exists, and it goes there.
void Alert(std::string_view text);

// Asks `prompt` on the terminal and reads one line with echo off; from standard input that is not
// a terminal, reads one line as it is. The line is UTF-8, without its line end. Empty when the
// input ended before a line, or there is none.
std::optional<std::string> ReadSecretLine(std::string_view prompt);

}  // namespace hn::ui::console
