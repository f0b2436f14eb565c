// Our own settings store: where it lives, how it is written, and how it copes with damage.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings/registry.h"
#include "settings/settings.h"
#include "tests/settings_env.h"

namespace hn {
namespace {

// Each test gets a fresh SettingsSandbox, so XDG_CONFIG_HOME points at an empty folder. The store
// file therefore starts absent, and no test sees another's writes whatever the order.
class RegistryPosixTest : public testing::Test {
protected:
    // Built before each test body and destroyed after it, which clears the environment variable
    // and removes the sandbox folder with the store in it.
    test::SettingsSandbox env_;
};

TEST_F(RegistryPosixTest, LivesInTheUsersConfigFolderReadableAndPrivate) {
    // The store sits at "hidenooks/settings.reg" under the config home that the fixture set.
    EXPECT_EQ(reg::StoreLocation(), env_.sandbox().path("hidenooks/settings.reg"));
    // The value holds both a double quote and a backslash, so the check below can see how each is
    // escaped in the file.
    ASSERT_TRUE(WriteSetting("HNConfig", "Note", "say \"hi\"\\now", false).ok());
    const std::string text = test::ReadFile(reg::StoreLocation());
    // In the key line each backslash of the full key path is written as \x5c, so the brackets and
    // quotes stay unambiguous.
    EXPECT_NE(text.find("[\"HKEY_LOCAL_MACHINE\\x5cSOFTWARE\\x5cOrvane\\x5cHNConfig\"]"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Note\"=\"say \\x22hi\\x22\\x5cnow\""), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(stat(reg::StoreLocation().c_str(), &st), 0);
    // Only the permission bits are compared, so the file-type bits of st_mode play no part. The
    // file must be readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryPosixTest, KeysAndValueNamesIgnoreLetterCase) {
    ASSERT_TRUE(WriteSetting("HNConfig", "Password", "x", false).ok());
    // The write named the section "HNConfig", while the read uses the whole path in lower case and
    // the value name in upper case; both must still find the one entry.
    EXPECT_EQ(ReadStringValue("HKEY_LOCAL_MACHINE\\software\\orvane\\hnconfig", "PASSWORD"), "x");
}

TEST_F(RegistryPosixTest, DamagedStoreReadsAsEmptyAndIsReplacedOnWrite) {
    std::filesystem::create_directories(env_.sandbox().path("hidenooks"));
    // The damages are an unterminated key line, a value before any key, a bad hex escape, and
    // binary bytes. Each must read as empty rather than fail.
    for (const char* damage : {"[\"unterminated\n", "\"orphan\"=\"value\"\n",
                               "[\"k\"]\n\"v\"=\"\\xZZ\"\n", "\x00\xff\x01garbage"}) {
        test::WriteFile(reg::StoreLocation(), damage);
        EXPECT_EQ(ReadSetting("HNConfig", "Password", true), "") << damage;
    }
    // The last damaged text is still in place here, so this write shows that writing does not need
    // a store it can parse.
    ASSERT_TRUE(WriteSetting("HNConfig", "Password", "fresh", false).ok());
    EXPECT_EQ(ReadSetting("HNConfig", "Password", false), "fresh");
}

TEST_F(RegistryPosixTest, StoreThatCannotBeWrittenReportsFailure) {
    // A regular file where the folder belongs makes the folder impossible to create.
    test::WriteFile(env_.sandbox().path("hidenooks"), "a file where the folder should be");
    const Result result = WriteSetting("HNConfig", "Password", "x", true);
    EXPECT_FALSE(result.ok());
    // The reason must name the store file, so the user can see which file failed.
    EXPECT_NE(result.reason().find("settings.reg"), std::string::npos) << result.reason();
    EXPECT_EQ(ReadSetting("HNConfig", "Password", true), "");
}

TEST_F(RegistryPosixTest, QueryFillsTheBufferTheWayTheRegistryDoes) {
    reg::Key key = 0;
    ASSERT_EQ(reg::CreateKey(reg::kCurrentUser, "Software\\T", &key), reg::kSuccess);
    ASSERT_EQ(reg::SetValue(key, "v", "abcd", 4), reg::kSuccess);
    struct Case {
        std::uint32_t size;
        long status;
        std::string bytes;
    };
    // Size 10 or 5 gives the four bytes plus a terminating NUL, with size set to 5. Size 4 gives
    // the bytes with no NUL. Size 3 is too small and reports kMoreData.
    for (const Case& c : {Case{10, reg::kSuccess, std::string("abcd\0", 5)},
                          Case{5, reg::kSuccess, std::string("abcd\0", 5)},
                          Case{4, reg::kSuccess, "abcd"}, Case{3, reg::kMoreData, ""}}) {
        // The buffer is zeroed so that unwritten bytes read as NUL; size goes in as the room
        // available and comes back as the bytes stored.
        char buffer[10] = {};
        std::uint32_t size = c.size;
        EXPECT_EQ(reg::QueryValue(key, "v", buffer, &size), c.status) << c.size;
        // On kMoreData the buffer's content is left unchecked.
        if (c.status == reg::kSuccess) {
            EXPECT_EQ(std::string(buffer, size), c.bytes) << c.size;
        }
    }
    EXPECT_EQ(reg::CloseKey(key), reg::kSuccess);
    // A second close of the same handle must fail, so the handle is no longer usable after the
    // first close.
    EXPECT_NE(reg::CloseKey(key), reg::kSuccess);
}

TEST_F(RegistryPosixTest, MalformedSubKeysTouchNoOtherKey) {
    reg::Key key = 0;
    // Each of these subkeys has an empty part: a leading, a trailing or a doubled backslash.
    for (const char* bad : {"\\lead", "trail\\", "dou\\\\ble"}) {
        EXPECT_EQ(reg::CreateKey(reg::kCurrentUser, bad, &key), reg::kInvalidParameter) << bad;
        EXPECT_EQ(reg::OpenKey(reg::kCurrentUser, bad, reg::kKeyRead, &key), reg::kInvalidParameter)
            << bad;
    }
    // Both calls refuse before touching the disk, so no store file is ever created.
    EXPECT_FALSE(std::filesystem::exists(reg::StoreLocation()));
}

TEST_F(RegistryPosixTest, EveryWriteLeavesTheStoreToItsOwnerAlone) {
    ASSERT_TRUE(WriteSetting("HNConfig", "Password", "x", true).ok());
    // The permissions are loosened by hand, and the next write must tighten them again.
    ASSERT_EQ(chmod(reg::StoreLocation().c_str(), 0644), 0);
    const std::string folder = env_.sandbox().path("hidenooks");
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_TRUE(WriteSetting("HNConfig", "Password", "y", true).ok());
    struct stat st {};
    ASSERT_EQ(stat(reg::StoreLocation().c_str(), &st), 0);
    // The 07777 mask also makes the setuid, setgid and sticky bits count, so they must be clear.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(RegistryPosixTest, FailuresNameTheirCauseAndKeepTheStore) {
    // A config home under a file.
    test::WriteFile(env_.sandbox().path("file"), "");
    // The config home is set beneath a regular file, so creating the folder fails with the
    // system's "Not a directory" text.
    setenv("XDG_CONFIG_HOME", env_.sandbox().path("file/deeper").c_str(), 1);
    Result result = WriteSetting("HNConfig", "Password", "x", true);
    EXPECT_NE(result.reason().find("Not a directory"), std::string::npos) << result.reason();
    // The config home is put back to the sandbox root, so the second half uses the normal
    // location.
    setenv("XDG_CONFIG_HOME", env_.sandbox().path().c_str(), 1);

    // A store too large to read is not overwritten by a store that never saw its settings.
    ASSERT_TRUE(WriteSetting("HNConfig", "Password", "x", true).ok());
    // truncate grows the file with zeros to 40 << 20 = 41,943,040 bytes, a size the store refuses
    // to read.
    ASSERT_EQ(truncate(reg::StoreLocation().c_str(), off_t{40} << 20), 0);
    result = WriteSetting("HNConfig", "Password", "y", true);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.reason().find("larger than"), std::string::npos) << result.reason();
    // The size is unchanged, so the failed write left the large file in place rather than
    // replacing it.
    EXPECT_EQ(std::filesystem::file_size(reg::StoreLocation()), std::uintmax_t{40} << 20);
}

}  // namespace
}  // namespace hn
