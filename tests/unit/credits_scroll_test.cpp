/*
 * Tests how CCreditsScroll turns a text into lines that enter the bottom slot, one line per
 * shift_and_read, while every slot moves up by one. The helper entering_lines records the bottom
 * slot after each shift. The tests check that line ends and high bytes end a line, that a run of
 * them counts once, that thirty empty slots come before the text repeats, and that an empty text
 * shows only empty slots.
 */
#include "frontend/credits_scroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines that enter the bottom slot, one per shift.
std::vector<std::string> entering_lines(const std::string &text, int shifts)
{
    CCreditsScroll scroll((const unsigned char *)text.data(), (int)text.size());
    std::vector<std::string> lines;
    for (int i = 0; i < shifts; i++) {
        scroll.shift_and_read();
        lines.push_back(scroll.slot(CCreditsScroll::SLOTS - 1));
    }
    return lines;
}

std::vector<std::string> empty_lines(int n)
{
    return std::vector<std::string>(n, "");
}

// Takes `a` by value, so it appends to its own copy and leaves the caller's vector as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CreditsScroll, LinesEnterOneByOneAndThirtyEmptySlotsFollowBeforeTheTextComesAgain)
{
    std::vector<std::string> once = {"Rolvi", "Thanks"};
    // 34 shifts give 2 lines, then 30 empty slots, then the same 2 lines again.
    EXPECT_EQ(entering_lines("Rolvi\nThanks\n", 34), once + empty_lines(30) + once);
    // Without a line end at the very end the last line still shows.
    EXPECT_EQ(entering_lines("Rolvi\nThanks", 34), once + empty_lines(30) + once);
}

TEST(CreditsScroll, LineEndsAndHighBytesEndALineAndARunOfThemCountsOnce)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\n\r\nB\n", {"A", "B"}},
        {"\n\nA\n", {"", "A"}},  // leading line ends: one empty slot
        {"A\tB\n", {"A", "B"}},
        {"Caf\xe9 au lait\n", {"Caf", " au lait"}},
        {"A\x80\xff" "B", {"A", "B"}},
    };
    // One shift past each case's lines shows the first empty slot of the gap before the text
    // repeats.
    for (const Case &c : cases)
        EXPECT_EQ(entering_lines(c.text, (int)c.lines.size() + 1), c.lines + empty_lines(1)) << c.text;
}

TEST(CreditsScroll, EverySlotMovesUpByOne)
{
    std::string text = "1\n2\n3\n";
    CCreditsScroll scroll((const unsigned char *)text.data(), (int)text.size());
    for (int i = 0; i < 3; i++)
        scroll.shift_and_read();
    EXPECT_EQ(scroll.slot(27), "1");
    EXPECT_EQ(scroll.slot(28), "2");
    EXPECT_EQ(scroll.slot(29), "3");
    EXPECT_EQ(scroll.slot(26), "");
    // After 30 shifts in all, "1" has climbed from slot 27 to slot 0. One more shift puts "2"
    // there.
    for (int i = 0; i < 27; i++)
        scroll.shift_and_read();
    EXPECT_EQ(scroll.slot(0), "1");
    scroll.shift_and_read();
    EXPECT_EQ(scroll.slot(0), "2");
}

TEST(CreditsScroll, AnEmptyTextShowsNothingForEver)
{
    EXPECT_EQ(entering_lines("", 100), empty_lines(100));
}

}  // namespace
