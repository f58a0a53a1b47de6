// Shared fixtures of the axis tests: a white 32-bit bitmap DC that also
// records every text it writes, with the alignment and the turn of the
// selected font (its escapement, tenths of a degree) in force at the time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

struct TqWrittenText {
  int x;
  int y;
  std::string text;
  UINT align;
  int escapement;
};

class TqRecordingDC : public CDC {
 public:
  TqRecordingDC(int width, int height) {
    std::memset(&m_info, 0, sizeof m_info);
    m_info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_info.bmiHeader.biWidth = width;
    m_info.bmiHeader.biHeight = height;
    m_info.bmiHeader.biPlanes = 1;
    m_info.bmiHeader.biBitCount = 32;
    m_info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &m_info, DIB_RGB_COLORS, &bits, nullptr, 0);
    CreateCompatibleDC(nullptr);
    m_oldBitmap = SelectObject((HGDIOBJ)m_bitmap);
    FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    m_pen.CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    SelectObject(&m_pen);
  }
  ~TqRecordingDC() override {
    SelectObject(m_oldBitmap);
    DeleteDC();
    DeleteObject(m_bitmap);
  }
  BOOL TextOut(int x, int y, LPCSTR text, int count) override {
    m_texts.push_back({x, y, std::string(text, count), GetTextAlign(), Escapement()});
    return CDC::TextOut(x, y, text, count);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, INT* dx) override {
    m_texts.push_back({x, y, std::string(text, count), GetTextAlign(), Escapement()});
    return CDC::ExtTextOut(x, y, options, rect, text, count, dx);
  }
  bool IsInk(int x, int y) const { return GetPixel(x, y) != RGB(255, 255, 255); }
  // The recorded text with this content, or null.
  const TqWrittenText* Find(const std::string& text) const {
    for (const auto& t : m_texts)
      if (t.text == text) return &t;
    return nullptr;
  }

  std::vector<TqWrittenText> m_texts;

 private:
  int Escapement() const {
    LOGFONTA lf{};
    const CFont* font = GetCurrentFont();
    return font && font->GetLogFont(&lf) ? lf.lfEscapement : 0;
  }
  BITMAPINFO m_info;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  CPen m_pen;
};

inline LOGFONTA TqAxisTestFont() {
  LOGFONTA lf{};
  lf.lfHeight = 100;  // 10 points
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  return lf;
}
