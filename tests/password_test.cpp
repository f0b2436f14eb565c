/*
 * Tests the password store. StorePassword writes a verifier through the settings layer,
 * CheckPassword compares typed text with it, and PasswordIsSet reports whether a non-blank value
 * is stored. The fixture gives each test a settings sandbox and, on Windows, resets the shared
 * registry value first. StoreLegacy writes a plain value in the older recoverable form, so tests
 * can check that such a value is accepted once and then replaced by an argon2id verifier. The
 * cases cover letter-case folding independent of the locale, characters outside the code page,
 * blank passwords and a store that cannot be written.
 */
#include "settings/password.h"

#include <gtest/gtest.h>

#include <clocale>

#include "settings/registry.h"
#include "settings/settings.h"
#include "tests/platform_expect.h"
#include "tests/settings_env.h"

namespace hn {
namespace {

class PasswordTest : public testing::Test {
protected:
    // The Windows registry is shared by every test of the prefix (their runs are serialised):
    // each test starts from no password.
    void SetUp() override {
        // Writing an empty value resets the shared registry value. On POSIX each sandbox starts
        // with no settings of its own.
        if (test::OnWindows()) StoreLegacy("");
    }
    std::string Stored() const {
        // Returns the raw stored text, so tests can see either the verifier or the legacy plain
        // value as it was written.
        return ReadSetting(kConfigSection, std::string(kPasswordValue), true);
    }
    void StoreLegacy(const std::string& plain) const {
        // An ASSERT in this void helper returns only from the helper, and the calling test then
        // goes on.
        ASSERT_TRUE(WriteSetting(kConfigSection, std::string(kPasswordValue), plain, true).ok());
    }

    test::SettingsSandbox env_;
};

TEST_F(PasswordTest, NothingStoredMeansNoPassword) {
    EXPECT_FALSE(PasswordIsSet());
    EXPECT_FALSE(CheckPassword(""));
    EXPECT_FALSE(CheckPassword("anything"));
}

TEST_F(PasswordTest, MatchesInAnyLetterCaseAndNothingElse) {
    ASSERT_TRUE(StorePassword("Secret Pa55").ok());
    EXPECT_TRUE(PasswordIsSet());
    struct Case {
        const char* typed;
        bool admitted;
    };
    // Only letter case is forgiven. A missing character, a trailing or leading space, or an empty
    // string each fail.
    for (const Case& c :
         {Case{"Secret Pa55", true}, Case{"secret pa55", true}, Case{"SECRET PA55", true},
          Case{"sEcReT pA55", true}, Case{"Secret Pa5", false}, Case{"Secret Pa55 ", false},
          Case{" Secret Pa55", false}, Case{"", false}}) {
        EXPECT_EQ(CheckPassword(c.typed), c.admitted) << '"' << c.typed << '"';
    }
}

TEST_F(PasswordTest, OnlyASlowHashIsStored) {
    ASSERT_TRUE(StorePassword("Hunter2").ok());
    const std::string stored = Stored();
    // The value read back starts with the argon2id tag, yet the store file holds neither that tag
    // nor the plain text, so what reaches the file is scrambled.
    EXPECT_TRUE(stored.starts_with("$argon2id$")) << "not a verifier";
    // The upper-case form is checked as well, since matching ignores case.
    EXPECT_EQ(stored.find("HUNTER2"), std::string::npos);
    const std::string file = test::ReadFile(reg::StoreLocation());
    EXPECT_EQ(file.find("Hunter2"), std::string::npos);
    EXPECT_EQ(file.find("$argon2id$"), std::string::npos) << "stored without scrambling";
}

TEST_F(PasswordTest, FoldIgnoresTheCurrentLocale) {
    // The locale is saved here and restored below, so later tests keep theirs.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // Under the "C" locale, folding still turns these Latin letters to upper case but leaves ß as
    // it is. That is why "GRÜSSE" below does not match "Grüße" while "GRÜßE" does.
    EXPECT_EQ(FoldPasswordCase("straße ünï ÿ ǆ i"), "STRAßE ÜNÏ Ÿ Ǆ I");
    ASSERT_TRUE(StorePassword("Grüße").ok());
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_TRUE(CheckPassword("GRÜSSE") == false);
    EXPECT_TRUE(CheckPassword("GRÜßE"));
    std::setlocale(LC_ALL, previous.c_str());
    // Bytes that are not UTF-8 pass through; ASCII letters still fold.
    EXPECT_EQ(FoldPasswordCase("a\xff"
                               "b"),
              "A\xff"
              "B");
}

TEST_F(PasswordTest, OlderRecoverableValueIsAcceptedOnceThenReplaced) {
    StoreLegacy("OldPass");
    EXPECT_TRUE(PasswordIsSet());
    EXPECT_FALSE(CheckPassword("newpass"));
    // A wrong guess leaves the legacy value in place. Only a correct one, in any case, converts
    // it, and the verifier then still admits other cases.
    EXPECT_EQ(Stored(), "OldPass") << "a wrong guess must not replace it";
    EXPECT_TRUE(CheckPassword("oldpass"));
    EXPECT_TRUE(Stored().starts_with("$argon2id$"));
    EXPECT_TRUE(CheckPassword("OLDPASS"));
}

// Characters no code page holds stay apart: two such passwords of one length never match.
TEST_F(PasswordTest, PasswordsOutsideTheCodePageStayDistinct) {
    // Two three-character passwords whose characters the ANSI code page lacks must still give
    // different verifiers.
    ASSERT_TRUE(StorePassword("日本語").ok());
    EXPECT_FALSE(CheckPassword("中国語"));
    EXPECT_TRUE(CheckPassword("日本語"));
}

// The Windows program kept its older values in the ANSI code page.
TEST_F(PasswordTest, OlderValueWithAccentsIsAcceptedInAnyCase) {
    const bool ansi = test::OnWindows();
    if (ansi && test::AnsiCodePage() != 1252) GTEST_SKIP() << "needs code page 1252";
    // On Windows the legacy value is held in code page 1252 bytes; elsewhere it is UTF-8.
    StoreLegacy(ansi ? "caf\xe9" : "café");
    EXPECT_FALSE(CheckPassword("cafe"));
    EXPECT_TRUE(CheckPassword("CAFÉ"));
    EXPECT_TRUE(Stored().starts_with("$argon2id$"));
    EXPECT_TRUE(CheckPassword("café"));
    // The raw code-page byte typed now fails, because typed passwords are read as UTF-8.
    EXPECT_FALSE(CheckPassword("caf\xe9")) << "typed passwords are UTF-8";
}

TEST_F(PasswordTest, BlankPasswordsCountAsNone) {
    // Spaces alone leave no password set, whether they were stored through StorePassword or as a
    // legacy value.
    ASSERT_TRUE(StorePassword("   ").ok());
    EXPECT_FALSE(PasswordIsSet());
    StoreLegacy("    ");
    EXPECT_FALSE(PasswordIsSet());
}

TEST_F(PasswordTest, StoreFailureIsReported) {
    // A file placed at the sandbox's hidenooks path must make StorePassword fail and give a
    // non-empty reason.
    if (test::OnWindows()) GTEST_SKIP() << "the registry cannot be blocked from here";
    test::WriteFile(env_.sandbox().path("hidenooks"), "in the way");
    const Result result = StorePassword("x");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.reason().empty());
}

}  // namespace
}  // namespace hn
