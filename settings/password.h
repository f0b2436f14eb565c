#pragma once

#include <string>

#include "common/result.h"

// The viewer password. Only a slow salted hash of its case-folded form is kept in the settings;
// the plain text is never stored.
namespace hn {

// True when a password has been set (the stored value is not empty or only spaces).
bool PasswordIsSet();

// Passwords come in UTF-8. A value stored in the older form is in the program's text encoding
// (common/native_text.h).

// Stores the verifier for `password`. The caller's text is left as it is; copies made here are
// wiped.
Result StorePassword(const std::string& password);

// True when `typed` matches the stored password, in any letter case. A value stored in the older
// recoverable form is compared as such and, when it matches, replaced by a verifier.
bool CheckPassword(const std::string& typed);

// Overwrites a plain password in place, in a way the compiler cannot drop, and empties it.
void WipeText(std::string& text);

// Upper-case fold by fixed Unicode rules, independent of the current locale. UTF-8 in and out.
std::string FoldPasswordCase(const std::string& text);

}  // namespace hn
