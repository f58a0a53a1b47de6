// Point sets and their keyword of x, y pairs.
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/foundation/TqPointPresentation.h"
#include "TqChart/foundation/TqPointSet.h"
#include "TqChart/foundation/TqPointSetStyle.h"
#include "TqPsetTestFile.h"

TEST(TqPointSet, WritesPairsAndReadsThemAppended) {
  const CTqPointSet written(std::vector<CTqPoint>{{1, 2}, {3, 4}});
  TqPsetTestFile file;
  // WriteProperties adds only the parameters, so the section and the keyword have to be opened
  // before it and the section closed after it.
  psetAddSection(file.Builder(), "Curve");
  psetAddKeyword(file.Builder(), "Points");
  written.WriteProperties(file.Builder());
  psetEndSection(file.Builder());
  void* node = file.Load();
  void* keyword = psetKeywordByNameNum(psetSectionByNameNum(node, "Curve", 1), "Points", 1);
  ASSERT_EQ(psetGetNoParams(keyword), 4);
  // The coordinates are 1 to 4 in x, y order, so parameter k must hold the number k.
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(psetGetDouble(psetParamByNum(keyword, k)), k);

  CTqPointSet read;
  read.ReadProperties(keyword);
  EXPECT_TRUE(read == written);
  read.ReadProperties(keyword);  // reading again extends the set
  EXPECT_EQ(read.GetCount(), 4u);
  // A null keyword, as a failed lookup returns, adds nothing and keeps the points already read.
  read.ReadProperties(nullptr);
  EXPECT_EQ(read.GetCount(), 4u);
}

TEST(TqPointSet, OddParameterIsIgnored) {
  TqPsetTestFile file;
  void* node = file.LoadText("Points = 1, 2, 3, 4, 5\n");
  CTqPointSet set;
  set.ReadProperties(psetKeywordByNameNum(node, "Points", 1));
  std::vector<CTqPoint> points;
  set.Get(points);
  // Five numbers make two pairs; the 5 has no y and is dropped.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_TRUE(points[1] == CTqPoint(3, 4));
}

TEST(TqPointSet, EqualityIsOrderedAndTolerant) {
  const CTqPointSet a(std::vector<CTqPoint>{{1, 2}, {3, 4}});
  const CTqPointSet swapped(std::vector<CTqPoint>{{3, 4}, {1, 2}});
  // The points are compared with a small tolerance, so an offset of 1e-13 still counts as equal.
  const CTqPointSet near(std::vector<CTqPoint>{{1 + 1e-13, 2}, {3, 4}});
  EXPECT_FALSE(a == swapped);
  EXPECT_TRUE(a == near);
  CTqPointSet copy;
  // An empty set converts to a null pointer, so the result must be checked before it is used.
  EXPECT_EQ(static_cast<CTqPoint*>(copy), nullptr);
  copy = a;
  EXPECT_EQ(static_cast<CTqPoint*>(copy)->y, 2);
}

TEST(TqPointSetStyle, HoldsThePresentationWithoutOwningIt) {
  const CTqPointPresentation symbol;
  // The style keeps the address alone, and so does its copy, so the symbol must outlive both.
  const CTqPointSetStyle style(&symbol, 10.0, 2.5);
  CTqPointSetStyle copy;
  EXPECT_EQ(copy.presentation, nullptr);
  copy = style;
  EXPECT_EQ(copy.presentation, &symbol);
  EXPECT_EQ(copy.spacing, 10.0);
  EXPECT_EQ(copy.offset, 2.5);
}
