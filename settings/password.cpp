#include "settings/password.h"

#include <sodium.h>

#include "common/native_text.h"
#include "common/text.h"
#include "settings/settings.h"

namespace hn {
namespace {

// Wipes a plain password when it goes out of scope.
class Secret {
public:
    explicit Secret(std::string text) : text_(std::move(text)) {}
    ~Secret() { sodium_memzero(text_.data(), text_.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// An older stored value is in the program's text encoding; the fold works on UTF-8, so that a
// verifier does not depend on the code page.
std::string FoldedLegacy(const std::string& stored) {
    const Secret utf8(NativeToUtf8(stored));
    return FoldPasswordCase(utf8.str());
}

bool IsVerifier(const std::string& stored) { return stored.starts_with(crypto_pwhash_STRPREFIX); }

std::string ReadStored() { return ReadSetting(kConfigSection, std::string(kPasswordValue), true); }

}  // namespace

void WipeText(std::string& text) {
    sodium_memzero(text.data(), text.size());
    text.clear();
}

bool PasswordIsSet() {
    const Secret stored(ReadStored());
    return !Trim(stored.str()).empty();
}

Result StorePassword(const std::string& password) {
    if (sodium_init() < 0) return Result::Fail("The password library could not start.");
    // A blank password stands for no password, as the first start treats it.
    if (Trim(password).empty()) {
        return WriteSetting(kConfigSection, std::string(kPasswordValue), "", true);
    }
    const Secret folded(FoldPasswordCase(password));
    char verifier[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(verifier, folded.str().data(), folded.str().size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return Result::Fail("There was not enough memory to protect the password.");
    }
    return WriteSetting(kConfigSection, std::string(kPasswordValue), verifier, true);
}

bool CheckPassword(const std::string& typed) {
    if (sodium_init() < 0) return false;
    const Secret stored(ReadStored());
    if (Trim(stored.str()).empty()) return false;
    const Secret folded(FoldPasswordCase(typed));
    if (IsVerifier(stored.str())) {
        return crypto_pwhash_str_verify(stored.str().c_str(), folded.str().data(),
                                        folded.str().size()) == 0;
    }
    // A value kept in the older recoverable form: compare it as such, then replace it.
    const Secret legacy(FoldedLegacy(stored.str()));
    const bool match =
        legacy.str().size() == folded.str().size() &&
        sodium_memcmp(legacy.str().data(), folded.str().data(), folded.str().size()) == 0;
    if (match) (void)StorePassword(typed);
    return match;
}

}  // namespace hn
