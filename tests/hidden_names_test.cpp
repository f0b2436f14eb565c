#include "folders/hidden_names.h"

#include <gtest/gtest.h>

namespace hn {
namespace {

struct EditCase {
    const char* content;
    const char* name;
    const char* added;
    const char* removed;
};

TEST(HiddenNames, EditsOnlyTheNamedLine) {
    const EditCase cases[] = {
        {"", "a", "a\n", ""},
        {"a\n", "a", "a\n", ""},
        {"x\ny\n", "a", "x\ny\na\n", "x\ny\n"},
        {"x\na\ny\na\n", "a", "x\na\ny\na\n", "x\ny\n"},
        {"x", "a", "x\na\n", "x"},
        {"ab\n a\na \n", "a", "ab\n a\na \na\n", "ab\n a\na \n"},
        {"\n\nx\n", "x", "\n\nx\n", "\n\n"},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(WithHiddenName(c.content, c.name), c.added) << c.content;
        EXPECT_EQ(WithoutHiddenName(c.content, c.name), c.removed) << c.content;
    }
}

TEST(HiddenNames, OnlyPlainNamesCanBeListed) {
    for (const char* ok : {"a", "Letters", " spaced ", "\xff\xfe"})
        EXPECT_TRUE(CanListHiddenName(ok));
    for (const char* bad : {"", ".", "..", "a/b", "a\nb"}) EXPECT_FALSE(CanListHiddenName(bad));
}

}  // namespace
}  // namespace hn
