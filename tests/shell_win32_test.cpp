#include "ui/shell32.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/sandbox.h"

namespace hn {
namespace {

// Only existing folders reach the shell: its "open" runs programs and scripts.
TEST(ShellOpenFolder, HandsOnlyFoldersToTheShell) {
    test::Sandbox sandbox;
    const std::string marker = sandbox.path("ran");
    const std::string script = sandbox.path("tool.cmd");
    test::WriteFile(script, "@echo x> \"" + marker + "\"\r\n");
    for (const std::string& path :
         {script, sandbox.path("missing"), sandbox.path("missing\\"), std::string()}) {
        EXPECT_FALSE(shell::OpenFolder(0, path)) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the script was run";
}

}  // namespace
}  // namespace hn
