/*
 * Converts a colour between its four bytes, the packed key and the hue-lightness-saturation model.
 * The bytes are the only state: hue, lightness and saturation are computed from them on request
 * and written back as truncated bytes, so a round trip may shift a channel slightly. The HLS path
 * scales to floats in [0, 1], works there and scales back; opacity takes no part in it.
 */
#include "TqChart/foundation/TqColor.h"

CTqColor::CTqColor() : red(255), green(255), blue(255), opacity(255) {}

CTqColor::CTqColor(unsigned char red, unsigned char green, unsigned char blue)
    : red(red), green(green), blue(blue), opacity(255) {}

CTqColor::CTqColor(DWORD key) { SetColorRef(key); }

// Opacity is set here because SetHLS writes only the three colour bytes.
CTqColor::CTqColor(float hue, float lightness, float saturation) : opacity(255) {
  SetHLS(hue, lightness, saturation);
}

CTqColor::~CTqColor() = default;

DWORD CTqColor::GetColorRef() const { return GetColorRefA() & 0x00FFFFFFu; }

DWORD CTqColor::GetColorRefA() const {
  return static_cast<DWORD>(red) | static_cast<DWORD>(green) << 8 | static_cast<DWORD>(blue) << 16 |
         static_cast<DWORD>(opacity) << 24;
}

// Opacity is overwritten as well: a plain COLORREF, whose top byte is 0, makes the colour fully
// transparent.
void CTqColor::SetColorRef(DWORD key) {
  red = static_cast<unsigned char>(key & 0xFF);
  green = static_cast<unsigned char>((key >> 8) & 0xFF);
  blue = static_cast<unsigned char>((key >> 16) & 0xFF);
  opacity = static_cast<unsigned char>((key >> 24) & 0xFF);
}

void CTqColor::GetRGB(unsigned char& r, unsigned char& g, unsigned char& b) const {
  r = red;
  g = green;
  b = blue;
}

void CTqColor::SetRGB(unsigned char r, unsigned char g, unsigned char b) {
  red = r;
  green = g;
  blue = b;
}

// A weighted sum cut to a whole number, not rounded: pure green gives 0.587 * 255 = 149.685, so
// 149.
int CTqColor::GetGrayScale() const { return static_cast<int>(0.587 * green + 0.299 * red + 0.114 * blue); }

void CTqColor::GetHLS(float& hue, float& lightness, float& saturation) const {
  _rgb2hls(red, green, blue, hue, lightness, saturation);
}

void CTqColor::SetHLS(float hue, float lightness, float saturation) {
  _hls2rgb(hue, lightness, saturation, red, green, blue);
}

void CTqColor::_rgb2hls(unsigned char r, unsigned char g, unsigned char b, float& h, float& l,
                        float& s) const {
  _rgb2hls(r / 255.0f, g / 255.0f, b / 255.0f, h, l, s);
}

void CTqColor::_rgb2hls(float r, float g, float b, float& h, float& l, float& s) const {
  const float maxc = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const float minc = r < g ? (r < b ? r : b) : (g < b ? g : b);
  l = (maxc + minc) * 0.5f;
  // Greys have no hue; leaving here also keeps the divisions by d below from dividing by zero.
  if (maxc == minc) {
    h = 0.0f;
    s = 0.0f;
    return;
  }
  const float d = maxc - minc;
  s = l <= 0.5f ? d / (maxc + minc) : d / (2.0f - maxc - minc);
  const float rc = (maxc - r) / d;
  const float gc = (maxc - g) / d;
  const float bc = (maxc - b) / d;
  float hue;
  // The largest channel picks the sector and the other two the offset in it. For (1, 0, 0.5), gc
  // is 1 and bc 0.5, so hue is -0.5, then -30 degrees, wrapped to 330 and returned as about 0.917.
  if (r == maxc) {
    hue = bc - gc;
  } else if (g == maxc) {
    hue = 2.0f + rc - bc;
  } else {
    hue = 4.0f + gc - rc;
  }
  hue *= 60.0f;
  if (hue < 0.0f) hue += 360.0f;
  h = hue / 360.0f;
}

// Value of one channel at an angle: rises from m1 to m2 over 0 to 60 degrees, holds m2 to 180,
// falls back by 240 and stays at m1. One wrap is enough, as callers shift a hue of 0 to 360 by at
// most 120 either way.
float CTqColor::_colorwheel(float m1, float m2, float hue) const {
  if (hue > 360.0f) hue -= 360.0f;
  if (hue < 0.0f) hue += 360.0f;
  if (hue < 60.0f) return m1 + (m2 - m1) * hue / 60.0f;
  if (hue < 180.0f) return m2;
  if (hue < 240.0f) return m1 + (m2 - m1) * (240.0f - hue) / 60.0f;
  return m1;
}

void CTqColor::_hls2rgb(float h, float l, float s, float& r, float& g, float& b) const {
  const float hue = static_cast<float>(h * 360.0);
  // m2 is the largest channel and m1 the smallest. Hue 0, lightness 0.5 and saturation 1 give m2 =
  // 1 and m1 = 0; red is read at 120 degrees (1), green at 0 (0) and blue at 240 (0).
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  if (s == 0.0f) {
    r = g = b = l;
    return;
  }
  r = _colorwheel(m1, m2, hue + 120.0f);
  g = _colorwheel(m1, m2, hue);
  b = _colorwheel(m1, m2, hue - 120.0f);
}

void CTqColor::_hls2rgb(float h, float l, float s, unsigned char& r, unsigned char& g,
                        unsigned char& b) const {
  float fr, fg, fb;
  _hls2rgb(h, l, s, fr, fg, fb);
  // Truncated with a small lift against float residue; clamped at the top only.
  auto toByte = [](float v) {
    const int i = static_cast<int>(v * 255 + 0.00001);
    return static_cast<unsigned char>(i > 255 ? 255 : i);
  };
  r = toByte(fr);
  g = toByte(fg);
  b = toByte(fb);
}
