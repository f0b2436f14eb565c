#include "common/native_text.h"

namespace hn {

std::string NativeToUtf8(const std::string& text) { return text; }

}  // namespace hn
