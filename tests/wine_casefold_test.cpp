// The password fold, on whichever platform was built: both must fold alike, or a password set
// on one would not open on the other.
#include <gtest/gtest.h>

#include "settings/password.h"

namespace hn {
namespace {

TEST(FoldPasswordCase, FoldsByFixedUnicodeRules) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"", ""},
        {"secret 42!", "SECRET 42!"},
        {"straße ünï ÿ ǆ i", "STRAßE ÜNÏ Ÿ Ǆ I"},
        {"αβγ дом", "ΑΒΓ ДОМ"},
        {"ЖЁЛТЫЙ", "ЖЁЛТЫЙ"},
        // Bytes that are not UTF-8 pass through; ASCII letters around them still fold.
        {"a\xff"
         "b",
         "A\xff"
         "B"},
        {"\xc3", "\xc3"},                    // cut short
        {"\xc0\xe1z", "\xc0\xe1Z"},          // overlong, then a lead byte without its tail
        {"\xed\xa0\x80q", "\xed\xa0\x80Q"},  // an encoded surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(FoldPasswordCase(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace hn
