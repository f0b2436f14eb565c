// Where the Windows program keeps the user's list and password, and how it finds what older
// versions left elsewhere: beside the program, in the VirtualStore, under HKEY_LOCAL_MACHINE.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "catalogue/data_file.h"
#include "catalogue/folder_table.h"
#include "common/platform_files.h"
#include "settings/password.h"
#include "settings/scrambler.h"
#include "settings/settings.h"
#include "tests/sandbox.h"

namespace hn {
namespace {

namespace fs = std::filesystem;

// A raw registry place, opened with Win32 itself rather than the code under test.
struct RawPlace {
    const char* name;
    HKEY root;
    // The test's section is appended directly, so this keeps its trailing backslash.
    std::string subKey;  // before the section
    // 0, or a KEY_WOW64 flag that picks the 64-bit or 32-bit view under HKEY_LOCAL_MACHINE; it is
    // added to every access mask used on this place.
    REGSAM view;
};

// The only place where the tests expect writes to land.
const RawPlace kUser{"HKCU", HKEY_CURRENT_USER, "Software\\Orvane\\", 0};
// The order of this array is the precedence the tests expect reads to follow: the first place that
// holds the value wins.
const RawPlace kOldPlaces[] = {
    {"VirtualStore", HKEY_CURRENT_USER,
     "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Orvane\\", 0},
    {"VirtualStore WOW6432Node", HKEY_CURRENT_USER,
     "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Orvane\\", 0},
    {"HKLM 64-bit", HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane\\", KEY_WOW64_64KEY},
    {"HKLM 32-bit", HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane\\", KEY_WOW64_32KEY},
};

void Seed(const RawPlace& place, const std::string& section, const std::string& name,
          const std::string& text) {
    HKEY key = nullptr;
    // Creating a key under HKEY_LOCAL_MACHINE needs write rights there, so a run without them
    // fails here, and ASSERT only returns from this helper.
    ASSERT_EQ(RegCreateKeyExA(place.root, (place.subKey + section).c_str(), 0, nullptr, 0,
                              KEY_WRITE | place.view, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << place.name;
    // The size excludes the terminator; Raw strips trailing NULs, so values stored with or without
    // one compare the same.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size()));
    RegCloseKey(key);
}

// The stored bytes, or nullopt when the key or the value is absent.
std::optional<std::string> Raw(const RawPlace& place, const std::string& section,
                               const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(place.root, (place.subKey + section).c_str(), 0, KEY_READ | place.view,
                      &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char data[512];
    // A value longer than 512 bytes makes the query fail, and Raw then reports it as absent.
    DWORD size = sizeof data;
    const LONG status =
        RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    std::string text(data, size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

void Forget(const RawPlace& place, const std::string& section) {
    HKEY parent = nullptr;
    // The parent is opened in the place's own view, so only that view's copy of the section is
    // deleted; a missing parent leaves nothing to remove.
    if (RegOpenKeyExA(place.root, place.subKey.c_str(), 0, KEY_ALL_ACCESS | place.view, &parent) ==
        ERROR_SUCCESS) {
        RegDeleteTreeA(parent, section.c_str());
        RegCloseKey(parent);
    }
}

// A section of its own for each test, removed from every place afterwards.
class StoredSettings : public testing::Test {
protected:
    void TearDown() override {
        Forget(kUser, section_);
        for (const RawPlace& place : kOldPlaces) Forget(place, section_);
    }
    // A random section name keeps one run's keys apart from another's and from leftovers of a run
    // that did not tear down.
    std::string section_ = "Test" + std::to_string(std::random_device()());
};

TEST_F(StoredSettings, ReadFromTheFirstPlaceThatHasTheValueAndWrittenForTheUser) {
    // The value in place `first` and different ones in every later place: the first one wins.
    for (std::size_t first = 0; first < std::size(kOldPlaces); ++first) {
        // For example, with first = 2, HKLM 64-bit holds "kept in HKLM 64-bit", HKLM 32-bit holds
        // "later 3", and both VirtualStore places stay empty.
        const std::string old = std::string("kept in ") + kOldPlaces[first].name;
        for (std::size_t i = first; i < std::size(kOldPlaces); ++i) {
            Seed(kOldPlaces[i], section_, "v", i == first ? old : "later " + std::to_string(i));
        }
        EXPECT_EQ(ReadSetting(section_, "v", false), old);

        // The write must land under HKEY_CURRENT_USER alone, after which the user's value is read
        // ahead of every old place. Old places before `first` must stay empty, and the others must
        // keep their seeded texts.
        ASSERT_TRUE(WriteSetting(section_, "v", "new", false).ok()) << old;
        EXPECT_EQ(Raw(kUser, section_, "v"), "new") << old;
        EXPECT_EQ(ReadSetting(section_, "v", false), "new") << old;
        for (std::size_t i = 0; i < std::size(kOldPlaces); ++i) {
            const std::optional<std::string> left = Raw(kOldPlaces[i], section_, "v");
            if (i < first) {
                EXPECT_FALSE(left) << kOldPlaces[i].name << " got a value, case " << old;
            } else {
                EXPECT_EQ(left, i == first ? old : "later " + std::to_string(i))
                    << kOldPlaces[i].name << " changed, case " << old;
            }
        }
        // Removes the section from every place, so the next `first` starts with earlier places
        // empty.
        TearDown();
    }
}

TEST_F(StoredSettings, TheTwoMachineViewsAreApart) {
    Seed(kOldPlaces[3], section_, "v", "32-bit");
    // The read must reach the 32-bit view on its own, not through the 64-bit key.
    EXPECT_FALSE(Raw(kOldPlaces[2], section_, "v")) << "the 32-bit view is not a separate key";
    EXPECT_EQ(ReadSetting(section_, "v", false), "32-bit");
}

TEST_F(StoredSettings, TheUsersValueHidesOlderOnesEvenWhenBlank) {
    Seed(kOldPlaces[2], section_, "v", "machine");
    // A blank value under the user's key still counts as present and hides the machine value. A
    // value found in no place reads as blank.
    ASSERT_TRUE(WriteSetting(section_, "v", "", false).ok());
    EXPECT_EQ(ReadSetting(section_, "v", false), "");
    EXPECT_EQ(Raw(kOldPlaces[2], section_, "v"), "machine");
    EXPECT_EQ(ReadSetting(section_, "absent", false), "");
}

// The real password value: an older one is accepted where it lies, and its upgrade goes to the
// user's key alone.
class OlderPassword : public testing::Test {
protected:
    // The password lives in the program's fixed config section, not a random one, so leftovers
    // from earlier runs are cleared before the test starts.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        Forget(kUser, std::string(kConfigSection));
        for (const RawPlace& place : kOldPlaces) Forget(place, std::string(kConfigSection));
    }
};

TEST_F(OlderPassword, IsAcceptedFromEachOldPlaceAndUpgradedForTheUserOnly) {
    const std::string section(kConfigSection);
    const std::string name(kPasswordValue);
    for (const RawPlace& place : kOldPlaces) {
        // Each old place is tried alone, with the same scrambled older form seeded and the user's
        // key empty.
        const std::string old = ScrambleText("Old Pass");
        Seed(place, section, name, old);
        EXPECT_TRUE(PasswordIsSet()) << place.name;
        EXPECT_FALSE(CheckPassword("wrong")) << place.name;
        // A failed check must write nothing to the user's key.
        EXPECT_FALSE(Raw(kUser, section, name)) << place.name << ": a wrong guess stored something";
        // The check is expected to pass in a different letter case than the seeded "Old Pass". It
        // stores an argon2id form, once unscrambled, under the user's key only and leaves the old
        // place as it was.
        EXPECT_TRUE(CheckPassword("old pass")) << place.name;
        const std::optional<std::string> upgraded = Raw(kUser, section, name);
        ASSERT_TRUE(upgraded) << place.name;
        EXPECT_TRUE(UnscrambleText(*upgraded).starts_with("$argon2id$")) << place.name;
        EXPECT_EQ(Raw(place, section, name), old) << place.name << " changed";
        // Checked again, now against the upgraded user value, which must still accept a third
        // spelling of the case.
        EXPECT_TRUE(CheckPassword("OLD PASS")) << place.name;
        // Clears every place so the next old place is the only one that holds a password.
        TearDown();
    }
}

// The list's folder, and the older list it starts from.
class UserList : public testing::Test {
protected:
    void SetUp() override {
        char* env = std::getenv("LOCALAPPDATA");
        ASSERT_NE(env, nullptr);
        appData_ = env;
        beside_ = ProgramFolder() + "\\Hn.mhn";
        // substr(2) drops the program folder's first two characters, a drive such as "C:", so the
        // twin lies at the same path under LOCALAPPDATA\VirtualStore.
        twinFolder_ = appData_ + "\\VirtualStore" + ProgramFolder().substr(2);
        twin_ = twinFolder_ + "\\Hn.mhn";
        TearDown();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a missing file from throwing; both SetUp and each case
        // call this to start with no lists.
        for (const std::string& path : {beside_, twin_, appData_ + "\\Hidenooks\\Hn.mhn"}) {
            fs::remove(path, ec);
        }
    }
    std::string appData_, beside_, twinFolder_, twin_;
};

TEST_F(UserList, LivesInLocalAppDataAndStartsFromTheFirstOlderListFound) {
    struct Case {
        const char* beside;  // nullptr: no file
        const char* twin;
        bool fromTwin;
    };
    // The list beside the program wins over its twin. An empty list beside the program is passed
    // over for the twin. With neither file, the former path still names the one beside the
    // program.
    const Case cases[] = {
        {"C:\\A\r\nbeside\r\n", "C:\\B\r\ntwin\r\n", false},
        {nullptr, "C:\\B\r\ntwin\r\n", true},
        {"", "C:\\B\r\ntwin\r\n", true},  // an empty list is no list
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        TearDown();
        if (c.beside) test::WriteFile(beside_, c.beside);
        if (c.twin) {
            fs::create_directories(twinFolder_);
            test::WriteFile(twin_, c.twin);
        }
        const DataFileLocation where = UserDataFileLocation();
        EXPECT_EQ(where.folder, appData_ + "\\Hidenooks");
        EXPECT_EQ(where.path, appData_ + "\\Hidenooks\\Hn.mhn");
        EXPECT_EQ(where.formerPath, c.fromTwin ? twin_ : beside_);

        const PreparedDataFile prepared = PrepareDataFile(where);
        EXPECT_TRUE(prepared.problem.ok()) << prepared.problem.reason();
        EXPECT_EQ(prepared.path, where.path);
        const std::string copied = c.fromTwin ? c.twin : (c.beside ? c.beside : "");
        // movedIn is expected only when non-empty text was copied into the new list.
        EXPECT_EQ(prepared.movedIn, !copied.empty());
        EXPECT_EQ(test::ReadFile(where.path), copied);
        // The older files stay as they were.
        if (c.beside) {
            EXPECT_EQ(test::ReadFile(beside_), c.beside);
        }
        if (c.twin) {
            EXPECT_EQ(test::ReadFile(twin_), c.twin);
        }
    }
}

}  // namespace
}  // namespace hn
