// The print of one number: whole at any length, in particular at the length of
// the first buffer the print tries (64 characters) and just around it.
#include <gtest/gtest.h>

#include <string>

#include "trk/trkFileDriver/NumberFormat.h"

namespace {

TEST(PrintNumber, TextsAroundTheFirstBufferLengthAreWhole) {
  const struct {
    const char* format;
    int stars;
    int first;
    int second;
    size_t length;
    bool leftAligned;
  } cases[] = {
      {"%63.3f", 0, 0, 0, 63, false}, {"%64.3f", 0, 0, 0, 64, false}, {"%65.3f", 0, 0, 0, 65, false},
      {"%*.3f", 1, 64, 0, 64, false}, {"%*.*f", 2, 64, 3, 64, false}, {"%*.*f", 2, -64, 3, 64, true},
      {"%.*f", 1, 59, 0, 61, false},  {"%.*f", 1, 60, 0, 62, false},  {"%.*f", 1, 62, 0, 64, false},
      {"%-65.3f", 0, 0, 0, 65, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.first) + " " + std::to_string(c.second));
    const std::string text = TRK::PrintNumber(c.format, c.stars, c.first, c.second, 1.5);
    ASSERT_EQ(text.size(), c.length) << text;
    EXPECT_EQ(text.find('\0'), std::string::npos) << "stray NUL";
    const size_t digits = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(' ') + 1;
    // "1.5" and zeros to the precision, blanks on the other side.
    EXPECT_EQ(text.substr(digits, 3), "1.5");
    EXPECT_EQ(text.substr(digits + 3, end - digits - 3).find_first_not_of('0'), std::string::npos) << text;
    EXPECT_EQ(c.leftAligned ? digits : end, c.leftAligned ? 0u : c.length) << text;
  }
}

}  // namespace
