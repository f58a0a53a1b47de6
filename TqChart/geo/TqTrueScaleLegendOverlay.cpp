/*
 * Computes the scale denominator of the current view and writes it as text, and works out the plot
 * size that a requested scale needs. Drawing and measuring both pass the result of GetScale
 * through ScaleToString, so the measured text is made the same way as the drawn one. GetScale
 * remembers its last result for printing, while OverrideScale stores a requested scale that
 * ScaleToString then prefers. The last device handle and the default printer are shared by the
 * legends.
 */
#include "TqChart/geo/TqTrueScaleLegendOverlay.h"

#include <climits>
#include <cmath>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/frame/TqCoordinateSystem.h"
#include "platform/core/MessageBox.h"
#include "platform/gdi/DC.h"
#include "suite/qty/qty.h"

namespace {
constexpr int kMetre = 1000;
constexpr int kMillimetre = 1002;
// Shared between legends: a handle that one legend has passed to IsNewDevice is no longer new to
// another. The handle is only compared.
HDC g_lastDevice = nullptr;
CDC* g_defaultPrinter = nullptr;

// A rounded int, or -1 for values outside the int range.
int ScaleOrNone(double value) {
  // The range is tested before the cast, since converting a double that does not fit an int is
  // undefined. 24999.6 becomes 25000.
  return std::isfinite(value) && value >= 0 && value < INT_MAX ? static_cast<int>(value + 0.5) : -1;
}
}  // namespace

CTqTrueScaleLegendOverlay::CTqTrueScaleLegendOverlay(ERectanglePosition position) {
  SetPosition(position);
}
CTqTrueScaleLegendOverlay::CTqTrueScaleLegendOverlay(const CTqTrueScaleLegendOverlay& other) = default;
CTqTrueScaleLegendOverlay& CTqTrueScaleLegendOverlay::operator=(const CTqTrueScaleLegendOverlay& other) = default;
CTqTrueScaleLegendOverlay::~CTqTrueScaleLegendOverlay() = default;

CString CTqTrueScaleLegendOverlay::GetOverlayType() { return "True Scale Legend Overlay"; }

void CTqTrueScaleLegendOverlay::SetDefaultPrinterDC(CDC* printer) { g_defaultPrinter = printer; }

int CTqTrueScaleLegendOverlay::IsNewDevice(CDC* dc) {
  const HDC handle = dc ? dc->GetSafeHdc() : nullptr;
  if (handle == g_lastDevice) return 0;
  g_lastDevice = handle;
  return 1;
}

// Needs a fixed aspect ratio and a length unit equivalent to the metre, otherwise there is no
// scale. The early returns leave m_lastScale alone; a completed calculation stores its result,
// including -1.
int CTqTrueScaleLegendOverlay::GetScale(CDC* dc) {
  if (!dc) return -1;
  double scaling = CTqChart::GetDeviceScaling();
  if (dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
    // A raster printer takes no device scaling. With a consistent scale it repeats the value
    // computed last, for instance on the screen, instead of deriving a slightly different one from
    // its own pixels.
    scaling = 1;
    if (m_consistentScale) return m_lastScale;
  }
  CTqChart* chart = GetParent();
  const CTqCoordinateSystem* system = chart ? chart->GetActiveCoordinateSystem() : nullptr;
  if (!system || !IsFixedAspectRatio()) return -1;
  const int unit = system->GetQtyLengthUnit();
  int result = -1;
  if (qtyUnitsEqv(kMetre, unit)) {
    CTqRectangle view;
    GetView(&view);
    const double worldHeight =
        qtyConvertUnit(unit, (view.y1 - view.y0) * GetAxisLengthConvFactor(E_AXIS_VALUE_AXIS_Y), kMillimetre);
    double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    GetPixels(view.x0, view.y0, &px0, &py0);
    GetPixels(view.x1, view.y1, &px1, &py1);
    // Pixel rows grow downwards, so the lower edge y0 has the larger number and the difference is
    // positive.
    CSize paper(0, static_cast<int>(py0 - py1));
    // A separate memory context is put into the metric mode, so the caller's mapping mode stays as
    // it is.
    CDC memory;
    memory.CreateCompatibleDC(dc);
    memory.SetMapMode(MM_HIMETRIC);
    // The height is now in hundredths of a millimetre, which the factor 100 below makes up for. A
    // view 5 km high is 5,000,000 mm; shown 200 mm high, or 20000 units, it gives 5,000,000 * 100
    // / 20000 = 25000 at magnification and scaling 1.
    memory.DPtoHIMETRIC(&paper);
    // A view without height on the device has no scale.
    if (paper.cy != 0)
      result = ScaleOrNone(GetMagnification() * scaling * worldHeight * 100 / paper.cy);
  }
  m_lastScale = result;
  return result;
}

// Keeps m_roundOffDigit + 1 leading digits. With digit 3, 123456 is divided twice to 1234.56,
// rounded to 1235 and scaled back to 123500; 25 is multiplied up to 2500 and comes back as 25.
double CTqTrueScaleLegendOverlay::RoundOffScale(double x) {
  // Zero or a negative value would never climb to a in the second loop, and infinity would never
  // leave the first, so these and NaN are returned unchanged.
  if (!(x > 0) || !std::isfinite(x)) return x;
  const double a = std::pow(10.0, m_roundOffDigit);
  if (!(a > 0)) return x;  // a digit so negative that a is 0 would divide x for ever
  int b = 0;
  while (a * 10 <= x) {
    ++b;
    x /= 10;
  }
  while (a > x) {
    --b;
    x *= 10;
  }
  // x holds round-off digit + 1 digits before the point: with 10 or more it
  // passes an int, so it is rounded in floating point. Scaling back divides by
  // a whole power of ten, so a whole result comes out exact: a factor 10^b
  // below 1 (and the nudge that would make up for its rounding) would grow
  // with the digits kept.
  const double units = std::floor(x + 0.5);
  return b >= 0 ? units * std::pow(10.0, b) : units / std::pow(10.0, -b);
}

CString CTqTrueScaleLegendOverlay::ScaleToString(int scale) {
  CString text;
  // A requested scale wins even where none can be computed, and it is shown as given, without
  // rounding off.
  if (m_scaleOverridden && m_overriddenScale != -1) {
    text.Format(TqChartLoadString(2478, "Scale 1:%d"), m_overriddenScale);
  } else if (scale != -1 && scale != 0) {
    if (m_roundOff) {
      const double rounded = RoundOffScale(scale);
      // Rounding up can pass the int range: with digit 4, 2147483000 becomes 2147500000. The
      // unrounded scale is then kept.
      if (rounded < INT_MAX) scale = static_cast<int>(rounded);
    }
    text.Format(TqChartLoadString(2478, "Scale 1:%d"), scale);
  } else {
    text = TqChartLoadString(2479, "Scale not available");
  }
  return text;
}

void CTqTrueScaleLegendOverlay::Draw(CDC* dc) {
  if (!dc) return;
  if (m_drawVertical)
    DrawVertical(dc);
  else
    DrawHorizontal(dc);
}

void CTqTrueScaleLegendOverlay::DrawHorizontal(CDC* dc) {
  const UINT oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  DrawTextA(dc, 0, 0, ScaleToString(GetScale(dc)));
  dc->SetBkMode(oldBk);
  dc->SetTextAlign(oldAlign);
}

void CTqTrueScaleLegendOverlay::DrawVertical(CDC* dc) {
  const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_TOP);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  DrawTextVertical(dc, 0, 0, 0, ScaleToString(GetScale(dc)));
  dc->SetBkMode(oldBk);
  dc->SetTextAlign(oldAlign);
}

CSize CTqTrueScaleLegendOverlay::_TextSize(CDC* dc) {
  if (!dc) return CSize(0, 0);
  // Measuring runs the full calculation, so it also updates the scale remembered for printing.
  const CString text = ScaleToString(GetScale(dc));
  SelectCurrentFontIntoDC(dc);
  const CSize size = dc->GetTextExtent(text);
  SelectCurrentFontOutOfDC(dc);
  return size;
}

int CTqTrueScaleLegendOverlay::GetOverlayWidth(CDC* dc) {
  const CSize size = _TextSize(dc);
  // A turned line swaps the sides of its extent.
  return m_drawVertical ? size.cy : size.cx;
}

int CTqTrueScaleLegendOverlay::GetOverlayHeight(CDC* dc) {
  const CSize size = _TextSize(dc);
  return m_drawVertical ? size.cx : size.cy;
}

void CTqTrueScaleLegendOverlay::Resize() {
  CDC* dc = GetDC();
  if (!dc) return;
  // Fits the rectangle to the text of the moment. Going from 1:5000 to 1:25000 adds a digit, so a
  // changed scale needs another call.
  CSize size(GetOverlayWidth(dc), GetOverlayHeight(dc));
  DPtoLOMETRIC(dc, size);
  SetAttachedRectangle(size);
  ReleaseDC(dc);
}

// Returns the plot size in device pixels, or 0 by 0 when the override is switched off, the scale
// is not positive, no size can be computed or the plot does not fit the paper.
CSize CTqTrueScaleLegendOverlay::OverrideScale(CDC* dc, int override, int scale, float paperWidth,
                                               float paperHeight) {
  CSize result(0, 0);
  m_scaleOverridden = override;
  CTqChart* chart = GetParent();
  if (!override) {
    if (chart) chart->SetTrueScalePrintSize(CSize(0, 0));
    return result;
  }
  // The scale is a divisor further down, so zero and negative values end the override here.
  if (scale <= 0) {
    m_scaleOverridden = 0;
    return result;
  }
  // Stored before the size is worked out, so the legend shows the requested scale even if the
  // chart has no usable coordinate system.
  m_overriddenScale = scale;
  const double scaling = CTqChart::GetDeviceScaling();
  CTqCoordinateSystem* system = chart ? chart->GetActiveCoordinateSystem() : nullptr;
  if (system && dc) {
    system->CalculateDeviceScaleFactor(dc);
    const int unit = system->GetQtyLengthUnit();
    if (qtyUnitsEqv(kMetre, unit)) {
      CTqRectangle view;
      GetView(&view);
      const double heightMm =
          qtyConvertUnit(unit, (view.y1 - view.y0) * GetAxisLengthConvFactor(E_AXIS_VALUE_AXIS_Y), kMillimetre);
      const double widthMm =
          qtyConvertUnit(unit, (view.x1 - view.x0) * GetAxisLengthConvFactor(E_AXIS_VALUE_AXIS_X), kMillimetre);
      const double horizontalSize = dc->GetDeviceCaps(HORZSIZE), verticalSize = dc->GetDeviceCaps(VERTSIZE);
      // Pixels per millimetre: 1920 pixels over 480 mm give 4. A height of 5,000,000 mm at 1:25000
      // takes 200 mm, hence 800 pixels at magnification and scaling 1. A device that reports no
      // size gives 0.
      const double perMmX = horizontalSize > 0 ? dc->GetDeviceCaps(HORZRES) / horizontalSize : 0;
      const double perMmY = verticalSize > 0 ? dc->GetDeviceCaps(VERTRES) / verticalSize : 0;
      const int w = ScaleOrNone(scaling * perMmX * widthMm * GetMagnification() / scale);
      const int h = ScaleOrNone(scaling * perMmY * heightMm * GetMagnification() / scale);
      const CRect rect = system->GetNewRectangle(CSize(w < 0 ? 0 : w, h < 0 ? 0 : h));
      // Both edges count as part of the plot: 0 to 799 are 800 pixels.
      result = CSize(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
      CSize print(0, 0);
      if (g_defaultPrinter) {
        // The printer size starts in hundredths of a millimetre, 5,000,000 * 100 / 25000 = 20000
        // for 200 mm, and is converted in place to the printer's pixels. Without a default printer
        // the chart receives 0 by 0.
        print = CSize(ScaleOrNone(widthMm * 100 / scale), ScaleOrNone(heightMm * 100 / scale));
        g_defaultPrinter->HIMETRICtoDP(&print);
      }
      chart->SetTrueScalePrintSize(print);
    }
  }
  // A paper side of zero or less skips the check. The paper is given in millimetres, so the plot's
  // hundredths are divided by 100; a copy is converted because result must stay in pixels.
  if (paperWidth > 0 && paperHeight > 0 && dc) {
    CSize size = result;
    dc->DPtoHIMETRIC(&size);
    if (size.cx / 100.0 > scaling * paperWidth || size.cy / 100.0 > scaling * paperHeight) {
      // A refused plot drops the override, and the legend returns to the computed scale.
      m_scaleOverridden = 0;
      AfxMessageBox("The size of the plot exceeds the size of the paper!\nPlease reduce the scale", MB_OK);
      result = CSize(0, 0);
    }
  }
  return result;
}
