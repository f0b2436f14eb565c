/*
 * POSIX answers for the test helpers: never Wine, no code page, nothing to clear between tests,
 * and DOS attributes read from the user.DOSATTRIB extended attribute.
 */
#include <sys/xattr.h>

#include "tests/platform_expect.h"

namespace hn::test {

bool UnderWine() { return false; }

unsigned AnsiCodePage() { return 0; }

void ForgetStoredSettings() {}

std::string DosAttrib(const std::string& path) {
    char buffer[64];
    const ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
    return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace hn::test
