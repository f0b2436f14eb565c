#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

// `.hidden` changes in a folder a walk has found, through its descriptor. Each holds the folder's
// lock (walk::FolderLock) from reading the list to writing it, so no name is lost to a second
// change.
namespace hn {

// As ListHiddenName and UnlistHiddenName, for the folder open (O_PATH) at `folder`, whose path
// `shown` names it in messages.
Result ListHiddenNameAt(int folder, const std::string& shown, std::string_view name);
Result UnlistHiddenNameAt(int folder, const std::string& shown, std::string_view name);

}  // namespace hn
