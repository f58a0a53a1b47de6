/*
 * Looks up named colours in both directions through two maps built from one constant table. The
 * constructor fills the map from key to display name first and derives the map from folded name to
 * key out of it, so both hold the same colours. Name lookups pass through the same Fold as the
 * stored names, which is what makes case and blanks irrelevant. The colour overloads all end in
 * the lookup by key, which includes the opacity byte.
 */
#include "TqChart/foundation/TqColorNameTable.h"

namespace {

struct SNamedColor {
  // Red is the lowest byte: Orange, 0xFF00A5FF, is opacity 255, blue 0, green 165 and red 255.
  // Keys must differ from one another, since the map keeps only the first name entered for a key.
  DWORD key;  // 0xAABBGGRR
  // Shown to callers as written, so its capitals and blanks matter for display, though not for
  // lookup.
  const char* name;
};

// The extended colour keywords, without aqua, fuchsia and the spellings with
// "grey", plus "Transparent"; in the order in which they are entered.
constexpr SNamedColor kNamedColors[] = {
    {0xFFFFF8F0u, "Alice Blue"},
    {0xFFD7EBFAu, "Antique White"},
    {0xFFD4FF7Fu, "Aquamarine"},
    {0xFFFFFFF0u, "Azure"},
    {0xFFDCF5F5u, "Beige"},
    {0xFFC4E4FFu, "Bisque"},
    {0xFF000000u, "Black"},
    {0xFFCDEBFFu, "Blanched Almond"},
    {0xFFFF0000u, "Blue"},
    {0xFFE22B8Au, "Blue Violet"},
    {0xFF2A2AA5u, "Brown"},
    {0xFF87B8DEu, "Burlywood"},
    {0xFFA09E5Fu, "Cadet Blue"},
    {0xFF00FF7Fu, "Chartreuse"},
    {0xFF1E69D2u, "Chocolate"},
    {0xFF507FFFu, "Coral"},
    {0xFFED9564u, "Cornflower Blue"},
    {0xFFDCF8FFu, "Cornsilk"},
    {0xFF3C14DCu, "Crimson"},
    {0xFFFFFF00u, "Cyan"},
    {0xFF8B0000u, "Dark Blue"},
    {0xFF8B8B00u, "Dark Cyan"},
    {0xFF0B86B8u, "Dark Goldenrod"},
    {0xFFA9A9A9u, "Dark Gray"},
    {0xFF006400u, "Dark Green"},
    {0xFF6BB7BDu, "Dark Khaki"},
    {0xFF8B008Bu, "Dark Magenta"},
    {0xFF2F6B55u, "Dark Olive Green"},
    {0xFF008CFFu, "Dark Orange"},
    {0xFFCC3299u, "Dark Orchid"},
    {0xFF00008Bu, "Dark Red"},
    {0xFF7A96E9u, "Dark Salmon"},
    {0xFF8FBC8Fu, "Dark Sea Green"},
    {0xFF8B3D48u, "Dark Slate Blue"},
    {0xFF4F4F2Fu, "Dark Slate Gray"},
    {0xFFD1CE00u, "Dark Turquoise"},
    {0xFFD30094u, "Dark Violet"},
    {0xFF9314FFu, "Deep Pink"},
    {0xFFFFBF00u, "Deep Sky Blue"},
    {0xFF696969u, "Dim Gray"},
    {0xFFFF901Eu, "Dodger Blue"},
    {0xFF2222B2u, "Firebrick"},
    {0xFFF0FAFFu, "Floral White"},
    {0xFF228B22u, "Forest Green"},
    {0xFFDCDCDCu, "Gainsboro"},
    {0xFFFFF8F8u, "Ghost White"},
    {0xFF00D7FFu, "Gold"},
    {0xFF20A5DAu, "Goldenrod"},
    {0xFF808080u, "Gray"},
    {0xFF008000u, "Green"},
    {0xFF2FFFADu, "Green Yellow"},
    {0xFFF0FFF0u, "Honeydew"},
    {0xFFB469FFu, "Hot Pink"},
    {0xFF5C5CCDu, "Indian Red"},
    {0xFF82004Bu, "Indigo"},
    {0xFFF0FFFFu, "Ivory"},
    {0xFF8CE6F0u, "Khaki"},
    {0xFFFAE6E6u, "Lavender"},
    {0xFFF5F0FFu, "Lavender Blush"},
    {0xFF00FC7Cu, "Lawn Green"},
    {0xFFCDFAFFu, "Lemon Chiffon"},
    {0xFFE6D8ADu, "Light Blue"},
    {0xFF8080F0u, "Light Coral"},
    {0xFFFFFFE0u, "Light Cyan"},
    {0xFFD2FAFAu, "Light Goldenrod Yellow"},
    {0xFFD3D3D3u, "Light Gray"},
    {0xFF90EE90u, "Light Green"},
    {0xFFC1B6FFu, "Light Pink"},
    {0xFF7AA0FFu, "Light Salmon"},
    {0xFFAAB220u, "Light Sea Green"},
    {0xFFFACE87u, "Light Sky Blue"},
    {0xFF998877u, "Light Slate Gray"},
    {0xFFDEC4B0u, "Light Steel Blue"},
    {0xFFE0FFFFu, "Light Yellow"},
    {0xFF00FF00u, "Lime"},
    {0xFF32CD32u, "Lime Green"},
    {0xFFE6F0FAu, "Linen"},
    {0xFFFF00FFu, "Magenta"},
    {0xFF000080u, "Maroon"},
    {0xFFAACD66u, "Medium Aquamarine"},
    {0xFFCD0000u, "Medium Blue"},
    {0xFFD355BAu, "Medium Orchid"},
    {0xFFDB7093u, "Medium Purple"},
    {0xFF71B33Cu, "Medium Sea Green"},
    {0xFFEE687Bu, "Medium Slate Blue"},
    {0xFF9AFA00u, "Medium Spring Green"},
    {0xFFCCD148u, "Medium Turquoise"},
    {0xFF8515C7u, "Medium Violet Red"},
    {0xFF701919u, "Midnight Blue"},
    {0xFFFAFFF5u, "Mint Cream"},
    {0xFFE1E4FFu, "Misty Rose"},
    {0xFFB5E4FFu, "Moccasin"},
    {0xFFADDEFFu, "Navajo White"},
    {0xFF800000u, "Navy"},
    {0xFFE6F5FDu, "Old Lace"},
    {0xFF008080u, "Olive"},
    {0xFF238E6Bu, "Olive Drab"},
    {0xFF00A5FFu, "Orange"},
    {0xFF0045FFu, "Orange Red"},
    {0xFFD670DAu, "Orchid"},
    {0xFFAAE8EEu, "Pale Goldenrod"},
    {0xFF98FB98u, "Pale Green"},
    {0xFFEEEEAFu, "Pale Turquoise"},
    {0xFF9370DBu, "Pale Violet Red"},
    {0xFFD5EFFFu, "Papaya Whip"},
    {0xFFB9DAFFu, "Peach Puff"},
    {0xFF3F85CDu, "Peru"},
    {0xFFCBC0FFu, "Pink"},
    {0xFFDDA0DDu, "Plum"},
    {0xFFE6E0B0u, "Powder Blue"},
    {0xFF800080u, "Purple"},
    {0xFF0000FFu, "Red"},
    {0xFF8F8FBCu, "Rosy Brown"},
    {0xFFE16941u, "Royal Blue"},
    {0xFF13458Bu, "Saddle Brown"},
    {0xFF7280FAu, "Salmon"},
    {0xFF60A4F4u, "Sandy Brown"},
    {0xFF578B2Eu, "Sea Green"},
    {0xFFEEF5FFu, "Sea Shell"},
    {0xFF2D52A0u, "Sienna"},
    {0xFFC0C0C0u, "Silver"},
    {0xFFEBCE87u, "Sky Blue"},
    {0xFFCD5A6Au, "Slate Blue"},
    {0xFF908070u, "Slate Gray"},
    {0xFFFAFAFFu, "Snow"},
    {0xFF7FFF00u, "Spring Green"},
    {0xFFB48246u, "Steel Blue"},
    {0xFF8CB4D2u, "Tan"},
    {0xFF808000u, "Teal"},
    {0xFFD8BFD8u, "Thistle"},
    {0xFF4763FFu, "Tomato"},
    {0x00FFFFFFu, "Transparent"},  // white with opacity 0
    {0xFFD0E040u, "Turquoise"},
    {0xFFEE82EEu, "Violet"},
    {0xFFB3DEF5u, "Wheat"},
    {0xFFFFFFFFu, "White"},
    {0xFFF5F5F5u, "White Smoke"},
    {0xFF00FFFFu, "Yellow"},
    {0xFF32CD9Au, "Yellow Green"},
};

// The display name in lower case with every blank (character 32) removed.
CString Fold(const CString& name) {
  // Works on a copy because the caller's text is const and the next two calls change the string in
  // place.
  CString folded(name);
  folded.MakeLower();
  // Blanks go wherever they stand, so "Dark Sea Green" and " darksea green" both become
  // "darkseagreen". Other separators stay: "dark-blue" matches nothing.
  folded.Remove(' ');
  return folded;
}

}  // namespace

// The constructor is private and copying is deleted, so this is the one table. Being a
// function-local static, it is destroyed during exit; code that runs after that must not use a
// reference it has kept.
CTqColorNameTable& CTqColorNameTable::Instance() {
  static CTqColorNameTable table;
  return table;
}

CTqColorNameTable::CTqColorNameTable() {
  // The map sorts by key, so the order of the table is lost here; Transparent, the only entry with
  // opacity 0, comes first.
  for (const SNamedColor& c : kNamedColors) m_colorToName.emplace(c.key, CString(c.name));
  // Must follow the loop above, which fills the map read here. Two names that fold to the same
  // text would leave only the one with the lower key reachable.
  for (const auto& [key, name] : m_colorToName) m_nameToColor.emplace(Fold(name), key);
}

CTqColorNameTable::~CTqColorNameTable() = default;

// The match is exact, with no search for a near colour, and opacity counts. Opaque red,
// 0xFF0000FF, gives "Red", but the plain COLORREF 0x000000FF gives an empty string, and 0x00FFFFFF
// gives "Transparent" rather than "White".
CString CTqColorNameTable::Color2Name(DWORD key) const {
  const auto it = m_colorToName.find(key);
  return it == m_colorToName.end() ? CString() : it->second;
}

CString CTqColorNameTable::Color2Name(unsigned char red, unsigned char green, unsigned char blue) const {
  // Opacity 255 goes in front because the four-argument overload takes it first.
  return Color2Name(static_cast<unsigned char>(255), red, green, blue);
}

CString CTqColorNameTable::Color2Name(unsigned char opacity, unsigned char red, unsigned char green,
                                      unsigned char blue) const {
  // The bytes are widened to DWORD before shifting: an unsigned char would be promoted to int,
  // where 255 << 24 doesn't fit. For 255, 255, 165, 0 the result is 0xFF00A5FF, the key of Orange.
  return Color2Name(static_cast<DWORD>(opacity) << 24 | static_cast<DWORD>(blue) << 16 |
                    static_cast<DWORD>(green) << 8 | red);
}

DWORD CTqColorNameTable::Name2Color(const CString& name) const {
  const auto it = m_nameToColor.find(Fold(name));
  // 0 can stand for "not found" because no entry has that key: Black is 0xFF000000 and Transparent
  // is 0x00FFFFFF.
  return it == m_nameToColor.end() ? 0 : it->second;
}
