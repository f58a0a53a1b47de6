// Shared helpers of the drawing tests: an image DC over a 32-bit top-down
// DIB section cleared to white, and a temporary folder for files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/tests/TestScratch.h"
#include "platform/gdi/DC.h"

// A memory DC holding a white DIB section of w x h pixels (bitCount bits;
// bottom-up rows unless topDown).
class TqImageDC {
 public:
  TqImageDC(int w, int h, int bitCount = 32, bool topDown = false) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = topDown ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = (WORD)bitCount;
    info.bmiHeader.biCompression = BI_RGB;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    dc.CreateCompatibleDC(nullptr);
    m_old = dc.SelectObject((HGDIOBJ)m_bitmap);
    RECT all{0, 0, w, h};
    dc.FillRect(&all, CBrush::FromHandle((HBRUSH)GetStockObject(WHITE_BRUSH)));
  }
  ~TqImageDC() {
    dc.SelectObject(m_old);
    DeleteObject(m_bitmap);
  }
  COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
  HBITMAP Bitmap() const { return m_bitmap; }
  BYTE* Bits() const { return (BYTE*)m_bits; }

  CDC dc;

 private:
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

// The run's own folder (below TQ_TEST_TMP), for files named by the test.
inline std::string TqTestTempDir() { return tqtest::RunFolder().string(); }

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
