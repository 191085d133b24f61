// The poem, credits and greetings texts: line counts, byte lengths, characters and pixel
// widths in the show's font (InitFont over the stored sheet).
#include <gtest/gtest.h>

#include <cctype>

#include "tests/content/content_data.h"

namespace {

// Holds the three embedded texts to fixed tables of line lengths, allowed characters and drawn
// widths. Each test fetches its lines with EmbeddedLines and asserts the line count before it
// indexes them. The fixture loads the font before each test, which the DrawnWidth checks on the
// poem and greetings rely on.
class Texts : public ::testing::Test {
 protected:
  void SetUp() override { LoadShowFont(); }
};

bool AllOf(const std::string& s, const char* allowed) {
  // An empty string passes, so the callers check lengths separately.
  return s.find_first_not_of(allowed) == std::string::npos;
}

TEST_F(Texts, PoemLinesFitTheScheduleAndAreCentredByTheirX) {
  struct Slot {
    int length, x;
  };
  const Slot slots[17] = {{26, 100}, {29, 75},  {25, 100}, {30, 55},  {33, 55},  {25, 115},
                          {24, 115}, {13, 220}, {20, 150}, {23, 110}, {27, 90},  {22, 120},
                          {25, 100}, {29, 90},  {27, 95},  {27, 95},  {29, 90}};
  const std::vector<std::string> poem = EmbeddedLines("poem.txt");
  ASSERT_EQ(poem.size(), 17u);
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(poem[i]);
    const std::string& line = poem[i];
    EXPECT_EQ(static_cast<int>(line.size()), slots[i].length);
    // The first line carries a 0xEF byte at each end, outside the allowed set, so just the 24
    // characters between them are checked.
    const std::string body = i == 0 ? line.substr(1, line.size() - 2) : line;
    if (i == 0) {
      EXPECT_EQ(static_cast<uint8_t>(line.front()), 0xEF);
      EXPECT_EQ(static_cast<uint8_t>(line.back()), 0xEF);
    }
    EXPECT_TRUE(AllOf(body, "abcdefghijklmnopqrstuvwxyz ,'"));
    const int width = DrawnWidth(line);
    EXPECT_GE(width, 216);
    EXPECT_LE(width, 524);
    // The left margin is x and the right one 640 - x - width, so this is their difference: at most
    // 22, or 11 pixels off centre. With x = 100 the width must lie between 418 and 462.
    EXPECT_LE(std::abs(2 * slots[i].x + width - 640), 22) << "width " << width;
  }
}

TEST_F(Texts, CreditsAreAnEventHeadingAndFiveNames) {
  const std::vector<std::string> credits = EmbeddedLines("credits.txt");
  ASSERT_EQ(credits.size(), 6u);
  const std::string& heading = credits[0];
  ASSERT_EQ(heading.size(), 14u);
  EXPECT_TRUE(AllOf(heading.substr(0, 9), "abcdefghijklmnopqrstuvwxyz "));
  EXPECT_EQ(heading[9], ' ');
  EXPECT_TRUE(AllOf(heading.substr(10), "0123456789"));
  const size_t lengths[5] = {5, 6, 6, 4, 5};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(credits[k + 1].size(), lengths[k]) << credits[k + 1];
    EXPECT_TRUE(AllOf(credits[k + 1], "abcdefghijklmnopqrstuvwxyz")) << credits[k + 1];
  }
}

TEST_F(Texts, GreetingsAreAHeadingAndSevenLinesOfNames) {
  const std::vector<std::string> lines = EmbeddedLines("greetings.txt");
  ASSERT_EQ(lines.size(), 8u);
  // The heading's last character has no glyph, so drawing ends just before it.
  ASSERT_EQ(lines[0].size(), 31u);
  EXPECT_TRUE(AllOf(lines[0].substr(0, 30), "abcdefghijklmnopqrstuvwxyz "));
  EXPECT_EQ(DrawnWidth(lines[0]), DrawnWidth(lines[0].substr(0, 30)));
  // The equality above would also hold if both widths were zero.
  EXPECT_GT(DrawnWidth(lines[0]), 0);
  const size_t lengths[7] = {35, 34, 35, 36, 35, 36, 38};
  int names = 0;
  for (int k = 0; k < 7; ++k) {
    const std::string& line = lines[k + 1];
    SCOPED_TRACE(line);
    EXPECT_EQ(line.size(), lengths[k]);
    EXPECT_TRUE(AllOf(line, "abcdefghijklmnopqrstuvwxyz "));
    EXPECT_EQ(line.find("  "), std::string::npos);
    EXPECT_NE(line.front(), ' ');
    EXPECT_NE(line.back(), ' ');
    // The checks above rule out double, leading and trailing spaces, so the names number one more
    // than the spaces.
    const int count = 1 + static_cast<int>(std::count(line.begin(), line.end(), ' '));
    EXPECT_TRUE(count == 5 || count == 6) << count;
    names += count;
    const int width = DrawnWidth(line);
    EXPECT_GE(width, 587);
    EXPECT_LE(width, 628);
  }
  // With five or six names a line, 39 means four lines of six and three of five.
  EXPECT_EQ(names, 39);
}

}  // namespace
