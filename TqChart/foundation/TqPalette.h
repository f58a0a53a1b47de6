// CTqPalette: maps values to colours.
//
// n colour classes, each with a colour and a class value (the upper limit of
// the class), plus a colour for delete (missing) values and, for land/water
// palettes, a land colour used beyond a land level. A palette is stored as the
// parameter-file section "Velmora_Palette_Definition".
#pragma once

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CTqPalette {
 public:
  enum EPaletteType : int {
    LinearAuto = 0,      // class values spread evenly over the data range
    Fixed = 1,           // class values given
    LandWaterAuto = 2,   // class values spread evenly over the water side of the land level
    LandWaterFixed = 3,  // class values given, with land
    AngleFixed = 4       // class values given, for directions
  };

  CTqPalette();
  CTqPalette(const CTqPalette& other);
  CTqPalette& operator=(const CTqPalette& other);
  virtual ~CTqPalette();

  // Fresh arrays for n classes (zeroed); with n <= 0 there are no arrays.
  void SetColorCount(int n);
  int GetColorCount() const { return count; }
  COLORREF* GetRgbData() { return colors; }
  const COLORREF* GetRgbData() const { return colors; }
  float* GetValues() { return values; }
  const float* GetValues() const { return values; }
  COLORREF& operator[](LONG i) { return colors[i]; }
  void DeleteContents() { _dealloc(); }

  CString GetTitle() const { return title; }
  void SetTitle(const CString& text) { title = text; }
  EPaletteType GetPaletteType() const { return type; }
  void SetPaletteType(EPaletteType t) { type = t; }
  COLORREF GetDeleteColor() const { return deleteColor; }
  void SetDeleteColor(COLORREF c) { deleteColor = c; }
  COLORREF GetLandColor() const { return landColor; }
  void SetLandColor(COLORREF c) { landColor = c; }
  float GetLandValue() const { return landValue; }
  void SetLandValue(float v) { landValue = v; }
  int GetLandAbove() const { return landAbove; }
  void SetLandAbove(int above) { landAbove = above; }
  int IsLocked() const { return locked; }
  void LockPalette(int lock) { locked = lock; }
  int IsTopmostValueShown() const { return topmostValueShown; }
  void ShowTopmostValue(int show) { topmostValueShown = show; }
  int IsNiceAutoScaleValues() const { return niceValues; }
  void EnableNiceAutoScaleValues(int enable) { niceValues = enable; }

  int IsAutoScaled() const;
  int IsLandIncluded() const;
  // The land level itself counts as land whichever side land lies on.
  int IsLandValue(float v) const;
  // Spreads the class values over the range when auto-scaled and not locked.
  void GenerateValuesIfAutoScaled(double max, double min);

  // 1 when the palette section was found under node, else 0 with the palette unchanged.
  int ReadPaletteFromPset(void* node);
  void WritePaletteToPset(void* builder) const;

  static const CString ID_DEF_TARGET;
  static const CString ID_TITLE;
  static const CString ID_TYPE;
  static const CString ID_LOCKED;
  static const CString ID_TOPMOST_VALUE;
  static const CString ID_NICE_VALUE;
  static const CString ID_RGB_DELETE_COLOR;
  static const CString ID_RGB_LAND_COLOR_VALUE;
  static const CString ID_RGB_LAND_ABOVE;
  static const CString ID_RGB_COLOR_VALUE;

  CString title;
  EPaletteType type;
  int count;
  COLORREF* colors;  // owned, `count` entries; red in the low byte
  float* values;     // owned, `count` class values
  COLORREF landColor;
  float landValue;
  int landAbove;
  COLORREF deleteColor;
  int locked;
  int topmostValueShown;
  int niceValues;

 protected:
  void _copy(const CTqPalette& other);
  void _dealloc();

 private:
  bool _hasClassValues() const;
};
