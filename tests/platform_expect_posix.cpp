#include "tests/platform_expect.h"

namespace hn::test {

bool UnderWine() { return false; }

}  // namespace hn::test
