#pragma once

#include <string>
#include <string_view>

namespace hn {

// Fixed key word; every build that reads another's stored password must use the same one.
inline constexpr std::string_view kKeyWord = "QUIETHOLLOW";

// Derives the working key from kKeyWord. Scramble/Unscramble prepare it themselves if needed.
void PrepareKey();

// Adds the working key's numbers to the byte codes, cycling through the key.
std::string ScrambleText(std::string_view text);
// Subtracts them again; bytes of code 0 are dropped but still use their key position.
std::string UnscrambleText(std::string_view text);

}  // namespace hn
