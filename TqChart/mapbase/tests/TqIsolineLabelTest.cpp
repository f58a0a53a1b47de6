#include <gtest/gtest.h>

#include <cmath>

#include "TqChart/mapbase/TqIsolineLabel.h"

namespace {

// A label box rotated by 45 degrees round (5, 5): half length 2 along the
// text, half height 1 across it.
void SetDiamondBox(CTqIsolineLabel& label) {
  const double c = std::sqrt(0.5);
  const double u[2] = {c, c}, v[2] = {-c, c};
  const double along[4] = {-2, 2, 2, -2}, across[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i)
    label.m_nodes[i].SetData(5 + along[i] * u[0] + across[i] * v[0], 5 + along[i] * u[1] + across[i] * v[1],
                             0);
  label.m_box.UpdateDerivedData();
}

TEST(IsolineLabel, NewLabelsHoldTheirTextAndNoLevel) {
  const CTqIsolineLabel plain;
  EXPECT_EQ(plain.m_levelIndex, -1);
  EXPECT_EQ(plain.m_textAlign, 0u);
  EXPECT_EQ(plain.m_width, 0.0);
  const CTqIsolineLabel label("2.5", 3, 4, 30);
  EXPECT_EQ(label.m_text, CString("2.5"));
  EXPECT_EQ(label.m_x, 3);
  EXPECT_EQ(label.m_y, 4);
  EXPECT_EQ(label.m_angle, 30);
  EXPECT_EQ(label.m_levelIndex, -1);
}

// The box tests against the label's own corners, in a copy too: a copy whose
// box still pointed at the original's nodes would follow (or outlive) them.
TEST(IsolineLabel, BoxFollowsItsOwnCornersInCopies) {
  auto* original = new CTqIsolineLabel("1", 5, 5, 45);
  SetDiamondBox(*original);
  ASSERT_TRUE(original->m_box.IsInside(5, 5));
  ASSERT_TRUE(original->m_box.IsInside(6.2, 6.2));   // along the text
  ASSERT_FALSE(original->m_box.IsInside(6.2, 3.8));  // across it, beyond the height

  CTqIsolineLabel copy(*original);
  CTqIsolineLabel assigned;
  assigned = *original;
  delete original;
  for (CTqIsolineLabel* label : {&copy, &assigned}) {
    EXPECT_EQ(label->m_box.GetRawData()[0], &label->m_nodes[0]);
    EXPECT_TRUE(label->m_box.IsInside(6.2, 6.2));
    EXPECT_FALSE(label->m_box.IsInside(6.2, 3.8));
    EXPECT_EQ(label->m_text, CString("1"));
    EXPECT_EQ(label->m_angle, 45);
  }
}

}  // namespace
