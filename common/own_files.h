#pragma once

#include <string>
#include <string_view>

#include "common/platform_files.h"
#include "common/result.h"

// The program's own files and folders: the folder list, the settings store and the folders that
// hold them. They decide what is revealed and whether a password is asked, so they are used only
// when they are the user's: one that another user made or planted (in a shared XDG folder, say) is
// refused with a reason that names its owner, and nothing is read from it or written to it.
// Windows keeps them in the user's profile and registry, which no other user may write; there
// these are the plain file services.
namespace hn {

// Ok when nothing is at `path`, or when what is there is the user's own.
Result CheckOwn(const std::string& path);

// ReadWholeFile, when the file and the folder that holds it are the user's.
FileBytes ReadOwnFile(const std::string& path, std::size_t limit = kReadLimit);

// WriteFileAtomically, readable by the user alone, when the folder that holds the file is the
// user's, and so is the file where there is one.
Result WriteOwnFile(const std::string& path, std::string_view bytes);

}  // namespace hn
