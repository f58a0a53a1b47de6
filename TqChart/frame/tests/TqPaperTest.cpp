/*
 * Pins down how a CTqPaper turns a type or a name into a width and height, and how later setters
 * change what the getters report. Most cases are rows of a table walked by a loop. Sizes are in
 * millimetres and are compared exactly, so a literal here has to be the very value the class
 * returns. Types without a table entry share one name and start at zero size; orientation then
 * decides which side is reported as the width.
 */
#include <gtest/gtest.h>

#include "TqChart/frame/TqPaper.h"

namespace {

TEST(TqPaperTest, SizesByTypeAndByName) {
  struct Case {
    EPaperType type;
    const char* name;
    double width, height;
  };
  // The width is not always the shorter side: Ledger is 431.8 wide and 279.4 high before any
  // orientation is set.
  const Case cases[] = {
      {E_PAPER_LETTER, "Letter Size", 215.9, 279.4},
      {E_PAPER_LEDGER, "Ledger Size", 431.8, 279.4},
      {E_PAPER_EXECUTIVE, "Executive Size", 184.15, 266.7},
      {E_PAPER_A4, "A4 Size", 210, 297},
      {E_PAPER_ENV_12, "Env 12 Size", 120.65, 279.4},
      {E_PAPER_E_SHEET, "E Sheet Size", 863.6, 1117.6},
      {E_PAPER_FANFOLD_LGL_GERMAN, "Legal German Fanfold Size", 215.9, 330.2},
      {E_PAPER_A2, "A2 Size", 420, 594},
      {E_PAPER_A0, "A0 Size", 840, 1187.9},
      {E_PAPER_A1, "A1 Size", 594, 840},
  };
  for (const Case& c : cases) {
    const CTqPaper byType(c.type);
    EXPECT_EQ(byType.GetTypeAsString(), c.name);
    EXPECT_EQ(byType.GetWidth(), c.width) << c.name;
    EXPECT_EQ(byType.GetHeight(), c.height) << c.name;
    EXPECT_EQ(byType.IsKnownType(), 1) << c.name;
    // The same literal is used in both directions, so a name the class hands out must also be one
    // it can look up again.
    const CTqPaper byName{CString(c.name)};
    EXPECT_EQ(byName.GetType(), c.type) << c.name;
    EXPECT_EQ(byName.GetWidth(), c.width) << c.name;
    EXPECT_EQ(byName.GetHeight(), c.height) << c.name;
  }
}

TEST(TqPaperTest, TypesOutsideTheTableAreCustom) {
  struct Case {
    CTqPaper paper;
    EPaperType type;
  };
  const Case cases[] = {
      {CTqPaper(CString("a4 size")), E_PAPER_CUSTOM},  // names compare case-sensitively
      {CTqPaper(CString("")), E_PAPER_CUSTOM},        {CTqPaper(E_PAPER_CUSTOM), E_PAPER_CUSTOM},
      {CTqPaper(EPaperType(0)), EPaperType(0)},       {CTqPaper(EPaperType(65)), EPaperType(65)},
  };
  // A failed name lookup gives E_PAPER_CUSTOM, but a number outside the table is kept as it was
  // passed: 65 reads back as 65, although its name is "Custom Size" too.
  for (const Case& c : cases) {
    EXPECT_EQ(c.paper.GetType(), c.type);
    EXPECT_EQ(c.paper.GetTypeAsString(), "Custom Size");
    EXPECT_EQ(c.paper.IsKnownType(), 0);
    EXPECT_EQ(c.paper.GetWidth(), 0.0);
    EXPECT_EQ(c.paper.GetHeight(), 0.0);
  }
}

TEST(TqPaperTest, CustomSizeIsSetOnlyForCustomTypes) {
  CTqPaper a4(E_PAPER_A4);
  // A4 has a table entry, so both setters leave it at 210 x 297.
  a4.SetCustomWidth(100);
  a4.SetCustomHeight(150);
  EXPECT_EQ(a4.GetWidth(), 210);
  EXPECT_EQ(a4.GetHeight(), 297);

  // The lower-case s misses the table, which makes the paper custom and lets the setters work.
  CTqPaper custom{CString("A4 size")};
  custom.SetCustomWidth(100);
  custom.SetCustomHeight(150);
  EXPECT_EQ(custom.GetWidth(), 100);
  EXPECT_EQ(custom.GetHeight(), 150);
  custom.SetType(CString("A5 Size"));  // back to the table: its size, not the custom one
  EXPECT_EQ(custom.GetWidth(), 148.5);
  EXPECT_EQ(custom.GetType(), E_PAPER_A5);
}

TEST(TqPaperTest, OrientationSwapsTheSides) {
  struct Case {
    int orientation;   // -1: not set
    const char* text;  // set by name when not null
    int expected;
    const char* expectedName;
    double width, height;
  };
  const Case cases[] = {
      {-1, nullptr, 0, "", 210, 297},  // a fresh paper has no orientation name
      {E_PORTRAIT, nullptr, 0, "Portrait", 210, 297},
      {E_LANDSCAPE, nullptr, 1, "Landscape", 297, 210},
      {2, nullptr, 2, "", 297, 210},  // any orientation but portrait swaps
      {-1, "Landscape", 1, "Landscape", 297, 210},
      {-1, "Portrait", 0, "Portrait", 210, 297},
      {-1, "landscape", 0, "", 210, 297},  // unknown text: kept orientation, empty name
  };
  for (const Case& c : cases) {
    CTqPaper paper(E_PAPER_A4);
    // A row with -1 skips this call and keeps the constructor's orientation, which has portrait's
    // number 0 but no name.
    if (c.orientation >= 0) paper.SetOrientation(EPaperOrientation(c.orientation));
    if (c.text) paper.SetOrientation(CString(c.text));
    EXPECT_EQ(paper.GetOrientation(), c.expected) << c.orientation << " " << (c.text ? c.text : "");
    EXPECT_EQ(paper.GetOrientationAsString(), c.expectedName);
    EXPECT_EQ(paper.GetWidth(), c.width);
    EXPECT_EQ(paper.GetHeight(), c.height);
  }
}

TEST(TqPaperTest, MarginsSpacingAndDeviceAreKeptAndCopied) {
  CTqPaper paper(E_PAPER_LETTER);
  paper.SetMargins(1, 2, 3, 4);
  paper.SetSpacing(5, 6);
  paper.SetDeviceName("PDF");
  paper.SetOrientation(E_LANDSCAPE);
  const CTqPaper copy = paper;
  double a = 0, b = 0, c = 0, d = 0, s = 0, t = 0;
  copy.GetMargins(&a, nullptr, &c, nullptr);  // null pointers are skipped
  copy.GetMargins(nullptr, &b, nullptr, &d);
  copy.GetSpacing(&s, &t);
  EXPECT_EQ((std::vector<double>{a, b, c, d, s, t}), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(copy.GetDeviceName(), "PDF");
  EXPECT_EQ(copy.GetOrientationAsString(), "Landscape");
  // Letter's height, 279.4, comes back as the width: the copy took over the type and the landscape
  // orientation.
  EXPECT_EQ(copy.GetWidth(), 279.4);
}

}  // namespace
