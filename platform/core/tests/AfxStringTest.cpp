#include <gtest/gtest.h>

#include "platform/core/AfxString.h"

TEST(CString, FormatWithStarWidthAndPrecision) {
  CString s;
  s.Format("%*.*f|%d|%s", 8, 2, 3.14159, -7, "x");
  EXPECT_EQ(s, "    3.14|-7|x");
}
