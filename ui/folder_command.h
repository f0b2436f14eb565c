#pragma once

// --list and --reveal-all: the folder list read out, or every folder revealed, on the terminal,
// behind the viewer password, without a window.
namespace hn::ui {

enum class FolderCommand { List, RevealAll };

// Exit statuses beyond 0 (done) and 1 (some folder failed).
inline constexpr int kWrongPassword = 3;
inline constexpr int kWindowRunning = 4;

// Runs the command and returns the exit status. Needs an application object, not a display.
int RunFolderCommand(FolderCommand command);

}  // namespace hn::ui
