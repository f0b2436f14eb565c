#include "tests/platform_expect.h"

namespace hn::test {

bool UnderWine() { return false; }

unsigned AnsiCodePage() { return 0; }

std::string ProgramText(const std::string& utf8) { return utf8; }

}  // namespace hn::test
