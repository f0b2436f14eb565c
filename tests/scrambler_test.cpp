/*
 * Checks the scrambler only through ScrambleText, UnscrambleText and kKeyWord. Each byte rises by
 * a key number chosen by its position, and the key repeats every kKeyWord.size() bytes. Values run
 * over codes 1 to 255 and wrap past code 0, and unscrambling reverses the shift. WorkingKey reads
 * the key numbers back by scrambling bytes of code 1.
 */
#include "settings/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hn {
namespace {

// The working key, read off by scrambling code 1 at every position.
std::vector<int> WorkingKey() {
    // Each result byte is 1 plus that position's key number, so subtracting 1 reveals the key
    // number.
    const std::string probe = ScrambleText(std::string(kKeyWord.size(), '\x01'));
    std::vector<int> key;
    for (const char c : probe) key.push_back(static_cast<unsigned char>(c) - 1);
    return key;
}

TEST(Scrambler, WorkingKeyCountsFromTheSmallestLetter) {
    // The key is prepared before the first scramble that reads it.
    PrepareKey();
    const std::vector<int> key = WorkingKey();
    const char smallest = *std::min_element(kKeyWord.begin(), kKeyWord.end());
    ASSERT_EQ(key.size(), 11u);
    for (std::size_t j = 0; j < key.size(); ++j) {
        // Each key number is 2 plus the letter's distance from the smallest letter. With capital
        // letters only, the widest spread, Z over A, gives 27.
        EXPECT_EQ(key[j], 2 + (kKeyWord[j] - smallest)) << j;
        EXPECT_GE(key[j], 2);
        EXPECT_LE(key[j], 27);
    }
    EXPECT_EQ(kKeyWord.size(), 11u);
    EXPECT_TRUE(
        std::all_of(kKeyWord.begin(), kKeyWord.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

TEST(Scrambler, EmptyTextStaysEmpty) {
    EXPECT_EQ(ScrambleText(""), "");
    EXPECT_EQ(UnscrambleText(""), "");
}

TEST(Scrambler, KeyRepeatsAfterItsLength) {
    // The text is one byte longer than the key, so the last byte reuses the key number of position
    // 0.
    const std::string scrambled = ScrambleText(std::string(kKeyWord.size() + 1, 'a'));
    EXPECT_EQ(scrambled.front(), scrambled.back());
    EXPECT_EQ(scrambled.front(), 'a' + WorkingKey()[0]);
}

TEST(Scrambler, EveryCharacterRisesByAtLeastTwo) {
    const std::string plain = "Pass word 123 ~";
    const std::string scrambled = ScrambleText(plain);
    ASSERT_EQ(scrambled.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_GE(static_cast<unsigned char>(scrambled[i]),
                  static_cast<unsigned char>(plain[i]) + 2);
    }
}

TEST(Scrambler, CodeZeroIsDroppedButUsesItsKeyPosition) {
    std::string scrambled = ScrambleText("abcd");
    // Position 1 is set to code zero, which unscrambling drops. Yet "c" and "d" still come back
    // right, so later bytes keep their own key positions.
    scrambled[1] = '\0';
    EXPECT_EQ(UnscrambleText(scrambled), "acd");
}

TEST(Scrambler, EveryByteAtEveryKeyPositionRoundTripsWithoutZero) {
    for (std::size_t position = 0; position < kKeyWord.size(); ++position) {
        for (int code = 1; code <= 255; ++code) {
            std::string plain(position, 'k');
            plain += static_cast<char>(code);
            plain += "tail";
            const std::string scrambled = ScrambleText(plain);
            // No scrambled byte may be code zero. Because every key number is at least 2, even
            // code 255 wraps to a low code and never to zero.
            EXPECT_EQ(scrambled.find('\0'), std::string::npos) << code;
            EXPECT_EQ(UnscrambleText(scrambled), plain) << "code " << code << " at " << position;
        }
    }
}

TEST(Scrambler, OverflowWrapsWithoutDisturbingNeighbours) {
    const std::string high = ScrambleText(
        "a\xff"
        "b");
    const std::string low = ScrambleText(
        "a\x01"
        "b");
    EXPECT_EQ(high[0], low[0]);
    EXPECT_EQ(high[2], low[2]);
    // 255 plus the key wraps round past code 0 to the low codes.
    EXPECT_EQ(static_cast<unsigned char>(high[1]), WorkingKey()[1]);

    // A scrambled code below its key number unscrambles to a high code, not a negative one.
    std::string odd = ScrambleText("xyz");
    // Code 1 is below every key number, since each is at least 2.
    odd[0] = '\x01';
    const std::string plain = UnscrambleText(odd);
    ASSERT_EQ(plain.size(), 3u);
    // For example, with a key number of 4, the byte unscrambles to 252.
    EXPECT_EQ(static_cast<unsigned char>(plain[0]), 256 - WorkingKey()[0]);
    EXPECT_EQ(plain.substr(1), "yz");
}

}  // namespace
}  // namespace hn
