/*
 * Tests the settings layer above the registry calls. SplitKeyPath turns a full key path into a
 * root handle and a subkey. CreateKey, WriteStringValue and ReadStringValue work on string values,
 * and the reads pass through a fixed-size buffer. WriteSetting and ReadSetting work by section
 * name and scramble the value when asked. Each SettingsTest uses a section unique to the run,
 * inside a sandboxed config folder.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "settings/scrambler.h"
#include "tests/platform_expect.h"
#include "tests/settings_env.h"

namespace hn {
namespace {

TEST(SplitKeyPath, NamesTheRootExactly) {
    struct Case {
        const char* path;
        reg::Key root;
        const char* subKey;
    };
    // A root name counts only in exact upper case with nothing before the backslash. A lower-case
    // name or one with a trailing space gives root 0, yet the text after the first backslash is
    // still returned as the subkey.
    const Case cases[] = {
        {"HKEY_CURRENT_USER", reg::kCurrentUser, ""},
        {"hkey_current_user\\Software", 0, "Software"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\HNConfig", reg::kLocalMachine,
         "SOFTWARE\\Orvane\\HNConfig"},
        {"HKEY_CLASSES_ROOT\\x", reg::kClassesRoot, "x"},
        {"HKEY_USERS\\x", reg::kUsers, "x"},
        {"HKEY_PERFORMANCE_DATA", reg::kPerformanceData, ""},
        {"HKEY_CURRENT_CONFIG\\a\\b", reg::kCurrentConfig, "a\\b"},
        {"HKEY_DYN_DATA\\", reg::kDynData, ""},
        {"HKEY_LOCAL_MACHINE \\x", 0, "x"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const KeyPath split = SplitKeyPath(c.path);
        EXPECT_EQ(split.root, c.root) << c.path;
        EXPECT_EQ(split.subKey, c.subKey) << c.path;
    }
}

class SettingsTest : public testing::Test {
protected:
    // The first place SettingsPlaces gives for the run's section; its path is a full key path the
    // string helpers accept.
    std::string KeyPath() const { return SettingsPlaces(env_.section()).front().path; }

    test::SettingsSandbox env_;
};

TEST_F(SettingsTest, ValuesReadBackThroughTheFixedBuffer) {
    ASSERT_TRUE(CreateKey(KeyPath()).ok());
    struct Case {
        const char* name;
        std::string written;
        std::string read;
    };
    // Leading spaces are dropped and trailing ones kept, and a value of only spaces reads as
    // empty. A 255-character value loses its last character on read, and a 256-character one reads
    // as empty.
    const Case cases[] = {
        {"plain", "secret", "secret"},
        {"empty", "", ""},
        {"leading spaces", "   lead", "lead"},
        {"trailing spaces", "trail   ", "trail   "},
        {"inner spaces", "a  b", "a  b"},
        {"only spaces", "     ", ""},
        {"high bytes", "\x80\xfe\xff", "\x80\xfe\xff"},
        {"254 characters", std::string(254, 'x'), std::string(254, 'x')},
        // Wine's registry stores the NUL as well, which then leaves the query no room.
        {"255 characters", std::string(254, 'x') + "y",
         test::UnderWine() ? std::string() : std::string(254, 'x')},
        {"256 characters", std::string(256, 'x'), ""},
    };
    for (const Case& c : cases) {
        // Every case uses its own value name in the one key, so no case sees another's value.
        ASSERT_TRUE(WriteStringValue(KeyPath(), c.name, c.written).ok()) << c.name;
        EXPECT_EQ(ReadStringValue(KeyPath(), c.name), c.read) << c.name;
    }
}

TEST_F(SettingsTest, MissingKeysAndValuesReadAsEmpty) {
    EXPECT_EQ(ReadStringValue(KeyPath(), "never"), "");
    ASSERT_TRUE(CreateKey(KeyPath()).ok());
    EXPECT_EQ(ReadStringValue(KeyPath(), "never"), "");
    // A missing value reads as empty through the scrambled ReadSetting path too.
    EXPECT_EQ(ReadSetting(env_.section(), "never", true), "");
}

TEST_F(SettingsTest, CreatingAnExistingKeyKeepsItsValues) {
    ASSERT_TRUE(CreateKey(KeyPath()).ok());
    ASSERT_TRUE(WriteStringValue(KeyPath(), "v", "kept").ok());
    // Creating a key that already exists succeeds and leaves the key's values alone.
    ASSERT_TRUE(CreateKey(KeyPath()).ok());
    EXPECT_EQ(ReadStringValue(KeyPath(), "v"), "kept");
}

TEST_F(SettingsTest, WritingToAMissingKeyFails) {
    // WriteStringValue does not create the missing subkey, so the write fails and gives a reason.
    const Result result = WriteStringValue(KeyPath() + "\\absent", "v", "x");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.reason().empty());
    EXPECT_EQ(ReadStringValue(KeyPath() + "\\absent", "v"), "");
}

TEST_F(SettingsTest, PathsWithoutARootDoNothing) {
    // The three paths are unrooted, rooted in lower case, and rooted in an unknown root; every
    // helper must fail or read empty.
    for (const char* path :
         {"SOFTWARE\\Orvane", "hkey_local_machine\\SOFTWARE", "HKEY_NOWHERE\\x"}) {
        EXPECT_FALSE(CreateKey(path).ok()) << path;
        EXPECT_FALSE(WriteStringValue(path, "v", "x").ok()) << path;
        EXPECT_EQ(ReadStringValue(path, "v"), "") << path;
    }
}

TEST_F(SettingsTest, SettingsAreScrambledOnTheWayIn) {
    ASSERT_TRUE(WriteSetting(env_.section(), "Password", "Open Sesame", true).ok());
    const std::string stored = ReadStringValue(KeyPath(), "Password");
    // The stored form equals ScrambleText of the input, so scrambling gives the same result each
    // time and is undone by the scrambled read.
    EXPECT_EQ(stored, ScrambleText("Open Sesame"));
    EXPECT_NE(stored, "Open Sesame");
    EXPECT_EQ(ReadSetting(env_.section(), "Password", true), "Open Sesame");

    // With false, the text is stored and read back unchanged.
    ASSERT_TRUE(WriteSetting(env_.section(), "Plain", "as is", false).ok());
    EXPECT_EQ(ReadSetting(env_.section(), "Plain", false), "as is");
}

}  // namespace
}  // namespace hn
