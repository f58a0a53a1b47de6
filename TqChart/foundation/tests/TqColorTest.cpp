// Colours: keys, grey levels, HLS conversions and the colour-name table.
#include <gtest/gtest.h>

#include "TqChart/foundation/TqColor.h"
#include "TqChart/foundation/TqColorNameTable.h"

TEST(TqColor, KeysCarryOpacityInTheTopByte) {
  // The cast selects the constructor that takes a packed key. Red is in the lowest byte, followed
  // by green, blue and opacity.
  const CTqColor red(static_cast<DWORD>(0x0000FF));  // a plain COLORREF: opacity 0
  EXPECT_EQ(red.red, 255);
  EXPECT_EQ(red.GetOpacity(), 0);
  EXPECT_EQ(red.GetColorRef(), 0x0000FFu);
  EXPECT_EQ(red.GetColorRefA(), 0x000000FFu);

  CTqColor c;
  EXPECT_EQ(c.GetColorRefA(), 0xFFFFFFFFu);
  c.SetColorRef(0x80336699u);
  EXPECT_EQ(c.GetOpacity(), 0x80);
  EXPECT_EQ(c.GetColorRef(), 0x336699u);
  c.SetRGB(1, 2, 3);
  // Reads from the top as opacity 80, blue 03, green 02, red 01.
  EXPECT_EQ(c.GetColorRefA(), 0x80030201u);  // SetRGB keeps the opacity
  // Typed variables select the constructor for three bytes, which makes the colour opaque.
  const unsigned char ten = 10, twenty = 20, thirty = 30;
  EXPECT_EQ(CTqColor(ten, twenty, thirty).GetOpacity(), 255);
}

// The three pure colours give 29 + 76 + 149 = 254, yet white gives 255, so the fraction may be
// dropped only after the channels are summed.
TEST(TqColor, GreyLevel) {
  struct Case {
    unsigned char r, g, b;
    int grey;
  };
  const Case cases[] = {
      {255, 255, 255, 255}, {0, 0, 255, 29}, {255, 0, 0, 76}, {0, 255, 0, 149}, {0, 0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(CTqColor(c.r, c.g, c.b).GetGrayScale(), c.grey);
}

TEST(TqColor, HlsRoundTrips) {
  struct Case {
    unsigned char r, g, b;
    // All three lie between 0 and 1, with hue as a fraction of a full turn. For 210, 105, 30:
    // lightness is (210 + 30) / 510 = 0.4706, saturation 180 / 240 = 0.75, and hue 60 * 75 / 180 =
    // 25 degrees.
    float h, l, s;
  };
  const Case cases[] = {
      {255, 0, 0, 0.0f, 0.5f, 1.0f},
      {0, 255, 0, 1.0f / 3, 0.5f, 1.0f},
      {0, 0, 255, 2.0f / 3, 0.5f, 1.0f},
      {128, 128, 128, 0.0f, 128 / 255.0f, 0.0f},
      {255, 0, 255, 5.0f / 6, 0.5f, 1.0f},  // magenta: hue from the red branch, wrapped positive
      {210, 105, 30, 25.0f / 360, 0.47058824f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    float h, l, s;
    CTqColor(c.r, c.g, c.b).GetHLS(h, l, s);
    EXPECT_NEAR(h, c.h, 1e-6);
    EXPECT_NEAR(l, c.l, 1e-6);
    EXPECT_NEAR(s, c.s, 1e-6);
    const CTqColor back(h, l, s);
    EXPECT_EQ(back.red, c.r);
    EXPECT_EQ(back.green, c.g);
    EXPECT_EQ(back.blue, c.b);
    EXPECT_EQ(back.GetOpacity(), 255);
  }
  const unsigned char dark = 0x20;
  CTqColor grey(dark, dark, dark);
  grey.SetOpacity(7);
  // With a saturation of 0 the hue has no effect on the colour, so 0.7 is lost and reads back as
  // 0.
  grey.SetHLS(0.7f, 0.25f, 0.0f);
  float h, l, s;
  grey.GetHLS(h, l, s);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(grey.GetOpacity(), 7);  // SetHLS keeps the opacity
}

TEST(TqColorNameTable, NamesBothWays) {
  const CTqColorNameTable& table = CTqColorNameTable::Instance();
  EXPECT_EQ(&table, &CTqColorNameTable::Instance());
  struct Case {
    const char* name;
    // Ordered like a colour key: 0xFFD2FAFA is opaque with blue D2, green FA and red FA. An
    // unknown name gives 0, which differs from Transparent because that key has its colour bytes
    // set.
    DWORD key;
  };
  const Case cases[] = {
      {"Light Goldenrod Yellow", 0xFFD2FAFAu},
      {"light goldenrod yellow", 0xFFD2FAFAu},
      {"LIGHTGOLDENRODYELLOW", 0xFFD2FAFAu},
      {"Gray", 0xFF808080u},
      {"Green", 0xFF008000u},
      {"Maroon", 0xFF000080u},
      {"Purple", 0xFF800080u},
      {"Lime", 0xFF00FF00u},
      {"Transparent", 0x00FFFFFFu},
      {"White", 0xFFFFFFFFu},
      {"aqua", 0},
      {"grey", 0},
      {"", 0},
      {"Light\tGray", 0},  // only blanks are removed
  };
  // Lookup ignores case and spaces, so three spellings in the table reach one key.
  for (const Case& c : cases) EXPECT_EQ(table.Name2Color(c.name), c.key) << c.name;

  EXPECT_EQ(table.Color2Name(0x0000FFu), "");  // a COLORREF without opacity is not a key
  // With three arguments the colour counts as opaque; the form with four takes the opacity first.
  EXPECT_EQ(table.Color2Name(255, 0, 0), "Red");
  EXPECT_EQ(table.Color2Name(0x00FFFFFFu), "Transparent");
  EXPECT_EQ(table.Color2Name(0, 255, 255, 255), "Transparent");
  EXPECT_EQ(table.Color2Name(255, 255, 255), "White");
  EXPECT_EQ(table.Color2Name(0, 255, 255), "Cyan");
}
