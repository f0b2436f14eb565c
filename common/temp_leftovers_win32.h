#pragma once

#include <windows.h>

#include <string>

namespace hn::temp_names {

// Removes the temporary files of `base` in the folder held at `folder` whose writer is gone,
// through that handle; a live writer's file, a file that is not the user's own and every other file
// are left alone.
void RemoveLeftovers(HANDLE folder, const std::string& base);

}  // namespace hn::temp_names
