// Text primitives of the chart. Each call creates the chart font at the
// chart's magnification for itself; colour, background mode and alignment
// are the DC's, set by the caller.
#include <cmath>

#include "TqChart.h"
#include "TqChartRounding.h"
#include "TqCoordinateSystem.h"
#include "platform/gdi/DC.h"

// Works on a copy of the chart's font, so the stored height is not magnified again on the next
// call: 90 at magnification 1.5 gives 135, or 13.5 points, each time. The escapement is in tenths
// of a degree, and the orientation is set to the same value so that the glyphs turn with the
// baseline. Returns 0 when the font cannot be created.
int CTqChart::_CreateTextFont(CDC* dc, CFont& font, int escapement) const {
  LOGFONTA lf;
  GetLogFontCopy(&lf);
  lf.lfHeight = static_cast<LONG>(lf.lfHeight * m_magnification);  // tenths of a point
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  return font.CreatePointFontIndirect(&lf, dc) ? 1 : 0;
}

namespace {
// Writes the text at (px, py), cut at the pixel area with clip.
void WriteText(CDC* dc, int px, int py, const CString& text, int clip, const CTqRectangle& area) {
  if (clip) {
    const RECT r{static_cast<LONG>(area.x0), static_cast<LONG>(area.y0), static_cast<LONG>(area.x1),
                 static_cast<LONG>(area.y1)};
    dc->ExtTextOut(px, py, ETO_CLIPPED, &r, text, nullptr);
  } else {
    dc->ExtTextOut(px, py, 0, nullptr, text, nullptr);
  }
}
}  // namespace

// Shared body of the horizontal and vertical text calls. The primitive is counted before the
// visibility test, so text outside the view counts too. With clip set, the anchor point alone
// decides: if it is outside the view nothing is drawn, even where the text would reach into it. dx
// is in pixels and is added after the mapping, so it does not change with the zoom.
int CTqChart::_DrawTextAt(CDC* dc, double x, double y, int dx, int escapement, const CString& text,
                          int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  CFont font;
  if (!_CreateTextFont(dc, font, escapement)) return 0;
  CFont* previous = dc->SelectObject(&font);
  int px, py;
  GetPixels(x, y, &px, &py);
  WriteText(dc, px + dx, py, text, clip, _PixelArea());
  // The previous font goes back first, since GDI does not delete a font properly while it is
  // selected into a DC.
  dc->SelectObject(previous);
  font.DeleteObject();
  return 1;
}

int CTqChart::DrawTextA(CDC* dc, double x, double y, const CString& text, int clip) {
  return _DrawTextAt(dc, x, y, 0, 0, text, clip);
}

// Takes a pixel position but goes through world coordinates, so that the view test and the drawing
// are those of the world version. The check for an active system comes first because
// GetWorldCoords leaves wx and wy unset without one.
int CTqChart::DrawTextA(CDC* dc, int x, int y, const CString& text, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawTextA(dc, wx, wy, text, clip);
}

// 900 tenths of a degree turns the text to read upward.
int CTqChart::DrawTextVertical(CDC* dc, double x, double y, int dx, const CString& text, int clip) {
  return _DrawTextAt(dc, x, y, dx, 900, text, clip);
}

int CTqChart::DrawTextVertical(CDC* dc, int x, int y, int dx, const CString& text, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawTextVertical(dc, wx, wy, dx, text, clip);
}

// The angle (degrees, counter-clockwise on screen) follows a world direction
// on unequally scaled axes; it does not pass through the angle mapping.
int CTqChart::DrawTextAngled(CDC* dc, double x, double y, double angle, const CString& text, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  constexpr double kDegree = tq_primitives::kPi / 180.0;
  // Scales the vertical part of the direction by the aspect ratio: 45 degrees at ratio 2 becomes
  // atan2(1.414, 0.707), about 63.4 degrees, and the font gets 634. Using atan2 keeps the
  // quadrant, so text pointing left stays that way.
  const double ratio = GetAspectRatio();
  if (ratio != 1.0)
    angle = std::atan2(std::sin(angle * kDegree) * ratio, std::cos(angle * kDegree)) / kDegree;
  CFont font;
  if (!_CreateTextFont(dc, font, static_cast<int>(angle * 10))) return 0;
  CFont* previous = dc->SelectObject(&font);
  int px, py;
  GetPixels(x, y, &px, &py);
  // Shifts the anchor at right angles to the text; py grows downward, hence the division by -3.
  // With a font height of 12, text at 0 degrees moves 4 pixels down and text at 90 degrees moves 4
  // pixels right. m_fontHeight is the value last stored by CalculateFontHeight, not a measure of
  // the font just selected.
  if (m_verticalTextCentering) {
    // A third of the text height across the text.
    const double h = m_fontHeight;
    px += static_cast<int>(std::cos((angle - 90.0) * kDegree) * h / 3);
    py += static_cast<int>(std::sin((angle - 90.0) * kDegree) * h / -3);
  }
  WriteText(dc, px, py, text, clip, _PixelArea());
  dc->SelectObject(previous);
  font.DeleteObject();
  return 1;
}

int CTqChart::DrawTextAngled(CDC* dc, int x, int y, double angle, const CString& text, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawTextAngled(dc, wx, wy, angle, text, clip);
}

int CTqChart::DrawTextList(CDC* dc, double x, double y, const std::list<CString>& texts, int asLines,
                           int clip) {
  if (!m_activeCoordinateSystem) return 0;
  // The whole list counts as one primitive, however many texts it holds.
  _CountPrimitives(1);
  if (clip && !InsideView(x, y, nullptr)) return 0;
  CFont font;
  if (!_CreateTextFont(dc, font, 0)) return 0;
  CFont* previous = dc->SelectObject(&font);
  int px, py;
  GetPixels(x, y, &px, &py);
  const int h = m_fontHeight;
  const CTqRectangle area = _PixelArea();
  if (asLines) {
    const int n = static_cast<int>(texts.size());
    // With top-aligned text these shifts put the anchor at the middle of the first line, of the
    // block, or of the last line. For 3 lines of height 10, py moves up by 5, 15 or 25. Other
    // values leave the anchor at the top of the first line.
    switch (m_textListVAlign) {
      case E_TEXTLIST_TOP:
        py -= h / 2;
        break;
      case E_TEXTLIST_CENTER:
        py -= n * h / 2;
        break;
      case E_TEXTLIST_BOTTOM:
        py -= static_cast<int>((n - 0.5) * h);
        break;
      default:
        break;
    }
    for (const CString& text : texts) {
      WriteText(dc, px, py, text, clip, area);
      // Advances by the measured height of the text just written, while the shift above is based
      // on m_fontHeight.
      py += GetTextExtent(dc, text).cy;
    }
  } else if (!texts.empty()) {
    py -= h / 2;
    CString joined;
    for (const CString& text : texts) {
      // Empty texts at the start of the list vanish without a separator, since joined is still
      // empty after them. The first text kept is not trimmed, the later ones are: "", " a", " b "
      // gives " a; b".
      if (joined.IsEmpty()) {
        joined = text;
      } else {
        CString trimmed = text;
        trimmed.Trim();
        joined += "; ";
        joined += trimmed;
      }
    }
    WriteText(dc, px, py, joined, clip, area);
  }
  dc->SelectObject(previous);
  font.DeleteObject();
  return 1;
}

int CTqChart::DrawTextList(CDC* dc, int x, int y, const std::list<CString>& texts, int asLines, int clip) {
  if (!m_activeCoordinateSystem) return 0;
  double wx, wy;
  GetWorldCoords(x, y, &wx, &wy);
  return DrawTextList(dc, wx, wy, texts, asLines, clip);
}

// Measures with the same unrotated font as DrawTextA and returns the box in world coordinates. An
// empty rectangle means no active system or no font.
CTqRectangle CTqChart::GetTextBoundingRect(CDC* dc, double x, double y, const CString& text) const {
  if (!m_activeCoordinateSystem) return CTqRectangle();
  CFont font;
  if (!_CreateTextFont(dc, font, 0)) return CTqRectangle();
  CFont* previous = dc->SelectObject(&font);
  int px, py;
  GetPixels(x, y, &px, &py);
  const CSize extent = GetTextExtent(dc, text);
  // The alignment flags are bit fields, not single bits: TA_CENTER (6) contains TA_RIGHT (2), and
  // TA_BASELINE (24) contains TA_BOTTOM (8). Each field is therefore masked and compared as a
  // whole.
  const UINT align = dc->GetTextAlign();
  int left = px, right = px + extent.cx;
  if ((align & 6) == TA_CENTER) {
    // The same rounded half is taken from both sides, so the width survives odd extents: px = 100
    // and a width of 31 give 85 to 116.
    left -= extent.cx / 2;
    right -= extent.cx / 2;
  } else if ((align & 6) == TA_RIGHT) {
    left = px - extent.cx;
    right = px;
  }
  int top = py, bottom = py + extent.cy;
  if ((align & 24) == TA_BASELINE) {
    const int ascent = GetTMAscent(dc);
    top -= ascent;
    bottom -= ascent;
  } else if ((align & 24) == TA_BOTTOM) {
    top = py - extent.cy;
    bottom = py;
  }
  CTqRectangle box;
  // Pixel rows grow downward, so the bottom edge supplies y0 and the top edge y1.
  GetWorldCoords(left, bottom, &box.x0, &box.y0);
  GetWorldCoords(right, top, &box.x1, &box.y1);
  dc->SelectObject(previous);
  font.DeleteObject();
  return box;
}

// Measures the digit "1" in the chart font and stores the height for the text calls. Call it with
// no current font selected: the select does nothing when there already is one, and the deselect
// then deletes that font.
int CTqChart::CalculateFontHeight(CDC* dc) {
  SelectCurrentFontIntoDC(dc);
  m_fontHeight = static_cast<int>(dc->GetTextExtent(CString("1")).cy);
  SelectCurrentFontOutOfDC(dc);
  return m_fontHeight;
}

int CTqChart::GetTMAscent(const CDC* dc) {
  TEXTMETRICA tm{};
  dc->GetTextMetrics(&tm);
  return tm.tmAscent;
}

CSize CTqChart::GetTextExtent(const CDC* dc, const CString& text) { return dc->GetTextExtent(text); }
