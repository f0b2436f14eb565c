/*
 * On Windows the ownership checks pass straight through: CheckOwn always succeeds, and reading and
 * writing use the plain file services.
 */
#include "common/own_files.h"

namespace hn {

Result CheckOwn(const std::string&) { return Result::Ok(); }

FileBytes ReadOwnFile(const std::string& path, std::size_t limit) {
    return ReadWholeFile(path, limit);
}

Result WriteOwnFile(const std::string& path, std::string_view bytes) {
    return WriteFileAtomically(path, bytes, 0600, ModeRule::kAlwaysNew);
}

}  // namespace hn
