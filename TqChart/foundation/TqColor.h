// CTqColor: red, green and blue bytes with an opacity byte.
//
// Read as one 32-bit value with red lowest, the four bytes form the key
// 0xAABBGGRR (AA = opacity); a plain COLORREF is that value with AA = 0.
// Converts to grey and to and from the hue-lightness-saturation model.
#pragma once

#include "platform/core/WinTypes.h"

class CTqColor {
 public:
  // White, opaque.
  CTqColor();
  CTqColor(unsigned char red, unsigned char green, unsigned char blue);
  // The four bytes of a key 0xAABBGGRR, opacity from the top byte.
  explicit CTqColor(DWORD key);
  // From hue, lightness and saturation, each in [0, 1]; opaque.
  CTqColor(float hue, float lightness, float saturation);
  CTqColor(const CTqColor& other) = default;
  CTqColor& operator=(const CTqColor& other) = default;
  virtual ~CTqColor();

  DWORD GetColorRef() const;   // 0x00BBGGRR
  DWORD GetColorRefA() const;  // 0xAABBGGRR
  void SetColorRef(DWORD key);
  void GetRGB(unsigned char& red, unsigned char& green, unsigned char& blue) const;
  void SetRGB(unsigned char red, unsigned char green, unsigned char blue);
  unsigned char GetOpacity() const { return opacity; }
  void SetOpacity(unsigned char value) { opacity = value; }
  int GetGrayScale() const;
  void GetHLS(float& hue, float& lightness, float& saturation) const;
  void SetHLS(float hue, float lightness, float saturation);

  unsigned char red;
  unsigned char green;
  unsigned char blue;
  unsigned char opacity;  // 255 opaque, 0 fully transparent

 private:
  void _rgb2hls(unsigned char r, unsigned char g, unsigned char b, float& h, float& l, float& s) const;
  void _rgb2hls(float r, float g, float b, float& h, float& l, float& s) const;
  void _hls2rgb(float h, float l, float s, float& r, float& g, float& b) const;
  void _hls2rgb(float h, float l, float s, unsigned char& r, unsigned char& g, unsigned char& b) const;
  float _colorwheel(float m1, float m2, float hue) const;
};
