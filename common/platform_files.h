#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

// File services that differ by platform; one implementation per platform is linked.
namespace hn {

// Replaces `path` with `bytes` so that readers see either the old file or the new one, never a
// mix: a temporary file beside it is written, flushed to disk and renamed over it. The old file's
// permission bits are kept; `newMode` applies when there was none (POSIX bits, masked by umask).
Result WriteFileAtomically(const std::string& path, std::string_view bytes,
                           unsigned newMode = 0666);

// Creates an empty file when `path` does not exist; an existing file is left untouched.
Result CreateFileIfMissing(const std::string& path);

// The whole file, or nullopt with `reason` set when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* reason = nullptr);

// Folder that holds the running executable, without a trailing separator.
std::string ProgramFolder();

// The platform's path separator: '/' on POSIX, '\\' on Windows.
char PathSeparator();

// Text of an OS error code, for messages.
std::string SystemErrorText(int code);

}  // namespace hn
