// Palettes: defaults, automatic class values, the parameter-file section and
// integer-code palettes.
#include <gtest/gtest.h>

#include <vector>

#include "TqChart/foundation/TqIntPalette.h"
#include "TqChart/foundation/TqPalette.h"
#include "TqPsetTestFile.h"

namespace {

// Copies the class values so that whole arrays can be compared at once. It relies on one value for
// each colour.
std::vector<float> Values(CTqPalette& p) {
  return std::vector<float>(p.GetValues(), p.GetValues() + p.GetColorCount());
}

// The count is set first, because it makes the room that the indexing then writes to. The class
// values are left to the caller.
void FillColors(CTqPalette& p, std::initializer_list<COLORREF> colors) {
  p.SetColorCount(static_cast<int>(colors.size()));
  int i = 0;
  for (COLORREF c : colors) p[i++] = c;
}

}  // namespace

// A new palette has no classes and a null colour array, so the count must be looked at before a
// colour is read.
TEST(TqPalette, Defaults) {
  const CTqPalette p;
  EXPECT_EQ(p.GetTitle(), "Palette");
  EXPECT_EQ(p.GetPaletteType(), CTqPalette::LinearAuto);
  EXPECT_EQ(p.GetColorCount(), 0);
  EXPECT_EQ(p.colors, nullptr);
  EXPECT_EQ(p.GetLandColor(), 0x008000u);
  EXPECT_EQ(p.GetLandValue(), 10.0f);
  EXPECT_EQ(p.GetLandAbove(), 1);
  EXPECT_EQ(p.GetDeleteColor(), 0xFFFFFFu);
  EXPECT_EQ(p.IsLocked(), 0);
  EXPECT_EQ(p.IsTopmostValueShown(), 0);
  EXPECT_EQ(p.IsNiceAutoScaleValues(), 1);
}

TEST(TqPalette, TypeQueriesAndLand) {
  struct Case {
    CTqPalette::EPaletteType type;
    int autoScaled, land;
  };
  // Being scaled automatically and having land are independent: LandWaterAuto has both, Fixed and
  // AngleFixed have neither.
  const Case cases[] = {{CTqPalette::LinearAuto, 1, 0},
                        {CTqPalette::Fixed, 0, 0},
                        {CTqPalette::LandWaterAuto, 1, 1},
                        {CTqPalette::LandWaterFixed, 0, 1},
                        {CTqPalette::AngleFixed, 0, 0}};
  CTqPalette p;
  for (const Case& c : cases) {
    p.SetPaletteType(c.type);
    EXPECT_EQ(p.IsAutoScaled(), c.autoScaled) << c.type;
    EXPECT_EQ(p.IsLandIncluded(), c.land) << c.type;
  }
  // The land level counts as land whichever side land lies on.
  for (int above : {0, 1}) {
    p.SetLandAbove(above);
    // The land level is the default 10. With land above it, 11 is land and 9 is not; with land
    // below it, the answers swap.
    EXPECT_EQ(p.IsLandValue(10.0f), 1);
    EXPECT_EQ(p.IsLandValue(11.0f), above);
    EXPECT_EQ(p.IsLandValue(9.0f), 1 - above);
  }
}

TEST(TqPalette, GeneratedClassValues) {
  struct Case {
    CTqPalette::EPaletteType type;
    int count;
    int landAbove;
    double max, min;
    std::vector<float> expected;
  };
  // Each value is the upper limit of its class, in equal steps. Four classes over -10 to 10 have a
  // step of 20 / 4 = 5, so the first limit is -5 and the last is 10. With land, only the water
  // side is divided: land above level 10 leaves -40 to 10, a step of 50 / 5 = 10, and land below
  // it leaves 10 to 20, a step of 2.
  const Case cases[] = {
      {CTqPalette::LinearAuto, 4, 1, 10, -10, {-5, 0, 5, 10}},
      {CTqPalette::LinearAuto, 3, 1, 0.2, -0.1, {0, 0.1f, 0.2f}},  // residue ~1.4e-17 snaps to 0
      {CTqPalette::LandWaterAuto, 5, 1, 20, -40, {-30, -20, -10, 0, 10}},
      {CTqPalette::LandWaterAuto, 5, 0, 20, -40, {12, 14, 16, 18, 20}},
      {CTqPalette::Fixed, 2, 1, 20, -40, {7, 7}},  // given values stay
  };
  for (const Case& c : cases) {
    CTqPalette p;
    p.SetPaletteType(c.type);
    p.SetLandAbove(c.landAbove);
    p.SetColorCount(c.count);
    // The filler 7 shows which types overwrite the values and which leave them alone.
    for (int i = 0; i < c.count; ++i) p.GetValues()[i] = 7;
    p.GenerateValuesIfAutoScaled(c.max, c.min);
    EXPECT_EQ(Values(p), c.expected) << c.type << " " << c.count;
  }
  CTqPalette locked;
  locked.SetColorCount(2);
  locked.GetValues()[0] = 3;
  // The type is still LinearAuto, so it is the lock alone that keeps the 3. Without it the first
  // of two classes over 0 to 100 would get 50.
  locked.LockPalette(1);
  locked.GenerateValuesIfAutoScaled(100, 0);
  EXPECT_EQ(locked.GetValues()[0], 3);
}

TEST(TqPalette, CopiesOwnTheirArrays) {
  CTqPalette p;
  p.SetPaletteType(CTqPalette::Fixed);
  FillColors(p, {RGB(1, 2, 3), RGB(4, 5, 6)});
  p.GetValues()[1] = 2.5f;
  p.SetTitle("Depth");
  CTqPalette copy(p);
  // Changing the source after the copy shows that the two do not share arrays.
  p[0] = 0;
  p.GetValues()[1] = 0;
  EXPECT_EQ(copy[0], RGB(1, 2, 3));
  EXPECT_EQ(copy.GetValues()[1], 2.5f);
  EXPECT_EQ(copy.GetTitle(), "Depth");
  CTqPalette assigned;
  // The target already holds five classes, so the assignment has to replace arrays of another
  // size.
  assigned.SetColorCount(5);
  assigned = copy;
  EXPECT_EQ(assigned.GetColorCount(), 2);
  // Self-assignment must not release the arrays before they have been read.
  assigned = assigned;
  EXPECT_EQ(assigned[1], RGB(4, 5, 6));
  assigned.DeleteContents();
  EXPECT_EQ(assigned.GetColorCount(), 0);
  EXPECT_EQ(assigned.GetRgbData(), nullptr);
}

TEST(TqPalette, DefaultPaletteSection) {
  TqPsetTestFile file;
  // The section is written in full before Load is called, and the lookups then go through the
  // loaded node. Keywords and parameters are numbered from 1.
  CTqPalette().WritePaletteToPset(file.Builder());
  void* node = file.Load();
  void* section = psetSectionByNameNum(node, "Velmora_Palette_Definition", 1);
  ASSERT_NE(section, nullptr);
  EXPECT_STREQ(psetGetString(psetParamByNum(psetKeywordByNameNum(section, "Palette_Title", 1), 1)),
               "Palette");
  EXPECT_EQ(psetGetInt(psetParamByNum(psetKeywordByNameNum(section, "Palette_Type", 1), 1)), 0);
  EXPECT_EQ(psetGetBool(psetParamByNum(psetKeywordByNameNum(section, "Locked", 1), 1)), 0);
  EXPECT_EQ(psetGetBool(psetParamByNum(psetKeywordByNameNum(section, "Topmost_Value", 1), 1)), 0);
  EXPECT_EQ(psetGetBool(psetParamByNum(psetKeywordByNameNum(section, "Nice_Value", 1), 1)), 1);
  void* deleteColor = psetKeywordByNameNum(section, "RGB_Delete_Color", 1);
  ASSERT_EQ(psetGetNoParams(deleteColor), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(psetGetInt(psetParamByNum(deleteColor, k)), 255);
  // The default type has no land and the palette has no classes, so neither of these keywords is
  // written.
  EXPECT_EQ(psetKeywordByNameNum(section, "RGB_Land_Color_Value", 1), nullptr);
  EXPECT_EQ(psetKeywordByNameNum(section, "RGB_Color_Value", 1), nullptr);
  // The title, the type, three flags and the delete colour make six. The count would also reveal a
  // keyword not looked up above.
  EXPECT_EQ(psetGetNoKeywords(section), 6);
}

TEST(TqPalette, RoundTripThroughAParameterFile) {
  struct Case {
    CTqPalette::EPaletteType type;
    bool valuesKept;
  };
  const Case cases[] = {{CTqPalette::Fixed, true},
                        {CTqPalette::LandWaterFixed, true},
                        {CTqPalette::AngleFixed, true},
                        {CTqPalette::LinearAuto, false},
                        {CTqPalette::LandWaterAuto, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CTqPalette written;
    written.SetPaletteType(c.type);
    // The quotes inside the title check that such characters survive writing and reading.
    written.SetTitle("Speed \"m/s\"");
    FillColors(written, {RGB(255, 0, 0), RGB(0, 128, 0), RGB(10, 20, 30)});
    const float values[] = {0.5f, 1.25f, 3e6f};
    std::copy(values, values + 3, written.GetValues());
    // These settings all differ from the defaults, so a keyword lost in writing or reading would
    // show up as its default.
    written.SetDeleteColor(RGB(7, 8, 9));
    written.SetLandColor(RGB(90, 80, 70));
    written.SetLandValue(-2.5f);
    written.SetLandAbove(0);
    written.LockPalette(1);
    written.ShowTopmostValue(1);
    written.EnableNiceAutoScaleValues(0);

    TqPsetTestFile file;
    written.WritePaletteToPset(file.Builder());
    void* node = file.Load();
    CTqPalette read;
    ASSERT_EQ(read.ReadPaletteFromPset(node), 1);
    EXPECT_EQ(read.GetTitle(), written.GetTitle());
    EXPECT_EQ(read.GetPaletteType(), c.type);
    ASSERT_EQ(read.GetColorCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], written[i]);
    // Values are compared for the fixed types only. The automatic types get theirs from
    // GenerateValuesIfAutoScaled and the range of the data, so the file need not bring them back.
    if (c.valuesKept) {
      EXPECT_EQ(Values(read), Values(written));
    }
    EXPECT_EQ(read.GetDeleteColor(), RGB(7, 8, 9));
    EXPECT_EQ(read.IsLocked(), 1);
    EXPECT_EQ(read.IsTopmostValueShown(), 1);
    EXPECT_EQ(read.IsNiceAutoScaleValues(), 0);
    if (read.IsLandIncluded()) {
      EXPECT_EQ(read.GetLandColor(), RGB(90, 80, 70));
      EXPECT_EQ(read.GetLandValue(), -2.5f);
      EXPECT_EQ(read.GetLandAbove(), 0);
    } else {
      EXPECT_EQ(read.GetLandColor(), 0x008000u);  // not stored for these types
    }
  }
}

TEST(TqPalette, MissingSectionsAndKeywords) {
  TqPsetTestFile file;
  void* node = file.LoadText(
      "[Velmora_Palette_Definition]\n"
      "  Palette_Type = 3\n"
      "  RGB_Land_Color_Value = 256, 1, -1, 4.5\n"  // the low eight bits of each component
      "EndSect\n"
      "[Other]\nEndSect\n");

  CTqPalette p;
  p.SetTitle("Kept");
  p.LockPalette(1);
  // The palette starts with one class, so a count of 0 after the read shows that the old classes
  // were dropped.
  FillColors(p, {RGB(1, 1, 1)});
  ASSERT_EQ(p.ReadPaletteFromPset(node), 1);
  EXPECT_EQ(p.GetTitle(), "Kept");  // read only when present
  EXPECT_EQ(p.IsLocked(), 1);
  EXPECT_EQ(p.GetColorCount(), 0);    // no colour keywords: no classes
  EXPECT_EQ(p.GetDeleteColor(), 0u);  // read without a presence check: black
  // The low byte of 256 is 0 and that of -1 is 255, which gives 0, 1, 255. The fourth parameter is
  // the land level.
  EXPECT_EQ(p.GetLandColor(), RGB(0, 1, 255));
  EXPECT_EQ(p.GetLandValue(), 4.5f);
  EXPECT_EQ(p.GetLandAbove(), 1);

  // A node without the section reports 0 and leaves the palette as it was.
  CTqPalette untouched;
  FillColors(untouched, {RGB(4, 4, 4), RGB(5, 5, 5)});
  EXPECT_EQ(untouched.ReadPaletteFromPset(psetSectionByNameNum(node, "Other", 1)), 0);
  EXPECT_EQ(untouched.GetColorCount(), 2);
  EXPECT_EQ(untouched[1], RGB(5, 5, 5));
  // A null node counts as a missing section: the result is 0.
  EXPECT_EQ(untouched.ReadPaletteFromPset(nullptr), 0);
}

TEST(TqIntPalette, CodeRanges) {
  struct Case {
    int classes;
    int floating;
    std::vector<int> codes;
    std::vector<std::pair<int, int>> ranges;  // first and last code of each class
  };
  // Without floating distribution each class takes the rounded-up share and the last one gets the
  // rest: 10 codes in 3 classes give 4, 4 and 2. With it the ends lie at the truncated multiples
  // of 10 / 3, which are 3, 6 and 10, so the sizes are 3, 3 and 4.
  const Case cases[] = {
      {5, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
      {3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {{1, 4}, {5, 8}, {9, 10}}},
      {3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {{1, 3}, {4, 6}, {7, 10}}},
      {2, 1, {10, 20, 30, 40}, {{10, 20}, {30, 40}}},
  };
  for (const Case& c : cases) {
    CTqIntPalette p;
    p.SetColorCount(c.classes);
    p.EnableFloatingDistribution(c.floating);
    p.SetAssociatedValues(c.codes.data(), static_cast<int>(c.codes.size()));
    // A palette is of cluster type when it has fewer classes than codes, so that some class must
    // cover several codes.
    EXPECT_EQ(p.IsClusterType(), c.classes < static_cast<int>(c.codes.size()) ? 1 : 0);
    for (int i = 0; i < c.classes; ++i) {
      EXPECT_EQ(p.GetLowerValue(i), c.ranges[i].first) << c.classes << " classes, class " << i;
      EXPECT_EQ(p.GetUpperValue(i), c.ranges[i].second) << c.classes << " classes, class " << i;
    }
  }
  // More classes than codes: every index stays within the codes.
  CTqIntPalette sparse;
  sparse.SetColorCount(4);
  sparse.EnableFloatingDistribution(1);
  const int codes[] = {5, 9};
  sparse.SetAssociatedValues(codes, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(sparse.GetUpperValueIndex(i), 0);
    EXPECT_LE(sparse.GetLowerValueIndex(i), 1);
  }
  EXPECT_EQ(sparse.GetUpperValue(0), 5);
  EXPECT_EQ(sparse.GetUpperValue(3), 9);

  CTqIntPalette none;
  // Without codes the index is -1, which must not be used to read an array; the value itself falls
  // back to 0.
  EXPECT_EQ(none.GetLowerValueIndex(0), -1);
  EXPECT_EQ(none.GetUpperValue(0), 0);
}

TEST(TqIntPalette, ClassValuesFromCodes) {
  CTqIntPalette p;
  // The class count comes before the codes, since the class values are expected right after
  // SetAssociatedValues.
  p.SetColorCount(3);
  const int codes[] = {1, 2, 3};
  p.SetAssociatedValues(codes, 3);
  // Each value lies halfway between a class's last code and the next class's first. The last class
  // has no neighbour above, and its 3.5 is as far above code 3 as 2.5 is below it.
  EXPECT_EQ(Values(p), (std::vector<float>{1.5f, 2.5f, 3.5f}));
  int n = 0;
  EXPECT_EQ(p.GetAssociatedValues(n)[2], 3);
  EXPECT_EQ(n, 3);

  const int many[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  p.SetAssociatedValues(many, 10, 0);  // midpoints between the class ranges 1-4, 5-8, 9-10
  // The last value follows the same pattern: 11.5 is 1.5 above code 10, as 8.5 is 1.5 below it.
  EXPECT_EQ(Values(p), (std::vector<float>{4.5f, 8.5f, 11.5f}));

  // More classes than codes, and a single class, stay within the arrays.
  CTqIntPalette wide;
  wide.SetColorCount(4);
  const int two[] = {10, 20};
  wide.SetAssociatedValues(two, 2);
  EXPECT_EQ(wide.GetValues()[0], 15.0f);
  CTqIntPalette single;
  single.SetColorCount(1);
  single.SetAssociatedValues(two, 2);
  // A single class has no neighbour on either side, and its value is the last code plus 0.5.
  EXPECT_EQ(single.GetValues()[0], 20.5f);

  CTqIntPalette copy(p);
  p.SetAssociatedValues(two, 2);
  // The copy keeps its own ten codes although the source was given two since. The call also writes
  // the number of codes to n.
  EXPECT_EQ(copy.GetAssociatedValues(n)[9], 10);
  EXPECT_EQ(n, 10);
  copy = p;
  EXPECT_EQ(copy.associatedCount, 2);
}
