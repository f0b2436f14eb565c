#pragma once

// The three files the program writes (the list, the settings store, a folder's `.hidden`), each
// with one way of writing it, for tests that hold every writer to the same rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "catalogue/folder_table.h"
#include "folders/hidden_names.h"
#include "settings/settings.h"
#include "tests/sandbox.h"

namespace hn::test {

namespace fs = std::filesystem;

constexpr char kStoreBefore[] =
    "[\"HKEY_LOCAL_MACHINE\\x5cSOFTWARE\\x5cOrvane\\x5cHNConfig\"]\n\"Note\"=\"old\"\n";

// One way the program writes one of its files inside a folder.
struct Kind {
    const char* name;
    const char* file;    // inside the folder
    const char* before;  // planted content
    Result (*write)(const std::string& folder);
    const char* after;  // text the written file holds
    const char* gone;   // text it no longer holds ("" when none)
};

inline const Kind kKinds[] = {
    {"list save", "Hn.mhn", "old\r\n\r\n",
     [](const std::string& folder) {
         FolderTable table;
         (void)table.Append("new", "");
         return SaveFolderList(table, folder + "/Hn.mhn");
     },
     "new\r\n\r\n", "old"},
    {"settings store", "hidenooks/settings.reg", kStoreBefore,
     [](const std::string& folder) {
         setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
         return WriteSetting("HNConfig", "Note", "new", false);
     },
     "\"Note\"=\"new\"", "\"old\""},
    {"hide", ".hidden", "Old\n",
     [](const std::string& folder) { return ListHiddenName(folder, "New"); }, "Old\nNew\n", ""},
    {"reveal", ".hidden", "Old\nKeep\n",
     [](const std::string& folder) { return UnlistHiddenName(folder, "Old"); }, "Keep\n", "Old"},
};

inline bool Written(const Kind& kind, const std::string& content) {
    return content.find(kind.after) != std::string::npos &&
           (*kind.gone == '\0' || content.find(kind.gone) == std::string::npos);
}

inline std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class WrittenFilesTest : public testing::Test {
protected:
    ~WrittenFilesTest() override { unsetenv("XDG_CONFIG_HOME"); }

    // A fresh folder for `kind` with its file's parent made.
    std::string FolderFor(const Kind& kind) {
        const std::string folder = sandbox_.path(std::string("f") + std::to_string(next_++));
        fs::create_directories(fs::path(folder + "/" + kind.file).parent_path());
        return folder;
    }

    Sandbox sandbox_;
    int next_ = 0;
};

}  // namespace hn::test
