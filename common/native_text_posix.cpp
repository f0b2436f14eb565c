#include "common/native_text.h"

namespace hn {

std::string NativeToUtf8(const std::string& text) { return text; }

// File names are bytes: whatever the user chose is stored and found again as it is.
bool NativeSpells(const std::string&) { return true; }

std::string NativeEncodingName() { return "UTF-8"; }

}  // namespace hn
