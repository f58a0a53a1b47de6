/*
 * Maps data values to colours for overlays drawn by value. A palette is built from colour stops or
 * handed in; it holds one upper limit and one colour per class, and m_nColors, m_pValues, the
 * brushes and the pens mirror it and must be renewed with it. Drawing goes through _DrawInView,
 * which first caches the value range that the colour lookup of self-scaling palettes reads. The
 * lookup gives either one class index or two neighbouring classes with weights for blending. Index
 * n, the class count, stands for land and n + 1 for missing data throughout.
 */
#include "TqChart/mapbase/TqZOverlay.h"

#include "TqChart/mapbase/TqColorBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "TqChart/frame/TqChart.h"
#include "TqChart/frame/TqChartPrintingHook.h"
#include "TqChart/frame/TqChartProcess.h"
#include "TqChart/mapbase/TqActiveSystemScope.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace {

// Marks a range that was not given. It is compared exactly, and both ends must carry it for a
// palette to scale itself.
const double kUnset = -1e-35;

// Stops run from the highest class down: unless reversed, the first stop colours the top class.
CTqZOverlay::s_Color kPalette[] = {{255, 255, 255}, {255, 255, 0},   {255, 0, 0},
                                   {0, 255, 0},     {100, 170, 255}, {50, 50, 180}};
CTqZOverlay::s_Color kRainbow[] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                   {0, 166, 166}, {0, 0, 255},   {128, 0, 128}};
CTqZOverlay::s_Color kTopographic[] = {{176, 45, 0}, {255, 255, 0}, {128, 255, 0}, {0, 128, 0}};
CTqZOverlay::s_Color kSeismic[] = {{255, 0, 255}, {255, 0, 0},   {255, 255, 0},
                                   {0, 255, 0},   {0, 255, 255}, {0, 0, 255}};
CTqZOverlay::s_Color kGrayscale[] = {{255, 255, 255}, {64, 64, 64}};
CTqZOverlay::s_Color kLight2DarkBlue[] = {{176, 226, 255}, {50, 50, 180}};
CTqZOverlay::s_Color kDark2LightBlue[] = {{50, 50, 180}, {176, 226, 255}};
CTqZOverlay::s_Color kMudSpectrum[] = {{184, 208, 161}, {164, 187, 108}, {148, 156, 66},
                                       {107, 99, 42},   {55, 43, 20},    {15, 10, 5}};
// With up to 15 classes the stops are taken unblended, so neighbouring codes keep distinct
// colours.
CTqZOverlay::s_Color kCodeValue[] = {{255, 0, 0},     {0, 255, 0},     {0, 0, 255},    {255, 255, 0},
                                     {0, 255, 255},   {255, 0, 255},   {128, 0, 0},    {0, 128, 0},
                                     {0, 0, 128},     {128, 128, 0},   {0, 128, 128},  {128, 0, 128},
                                     {255, 192, 192}, {192, 255, 192}, {192, 192, 255}};
// The first and last stops are equal, so the two ends of the range meet in one colour.
CTqZOverlay::s_Color kRainbowCyclic[] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 166, 166},
                                         {0, 0, 255}, {128, 0, 128}, {255, 0, 0}};

const COLORREF kLandWaterColours[10] = {
    RGB(50, 50, 204),   RGB(64, 69, 209),   RGB(78, 89, 215),   RGB(92, 108, 220),  RGB(106, 128, 226),
    RGB(120, 147, 232), RGB(134, 167, 237), RGB(148, 186, 243), RGB(162, 206, 249), RGB(176, 225, 254)};

// Clamped truncation of a ratio to a class index; NaN gives 0.
int _ClampIndex(double r, int n) {
  if (!(r > 0)) return 0;
  // Tested before the conversion, since turning a double beyond the int range into an int is
  // undefined.
  if (r > n - 1) return n - 1;
  return int(r);
}

// The chart switches printing on its value-coloured overlays through this hook,
// since the chart's own code comes before this class in the library.
void HookSetPrinting(CTqOverlay* overlay, int printing, int scaling) {
  // Overlays of another kind fail the cast and are passed over.
  if (auto* z = dynamic_cast<CTqZOverlay*>(overlay)) z->SetPrinting(printing, scaling);
}
void HookSetPrintingToMetafile(CTqOverlay* overlay, int toMetafile) {
  if (auto* z = dynamic_cast<CTqZOverlay*>(overlay)) z->SetPrintingToMetafile(toMetafile);
}
// Runs when the library (or a program holding this file) is loaded; the hook
// record is a function-local static, so the order of static objects does not matter.
const bool kPrintingHookInstalled = [] {
  STqChartPrintingHook& hook = TqChartPrintingHook();
  hook.setPrinting = &HookSetPrinting;
  hook.setPrintingToMetafile = &HookSetPrintingToMetafile;
  return true;
}();

}  // namespace

// There is no palette yet, so GetColorIndex answers 0 and GetColor black until one is created or
// swapped in.
CTqZOverlay::CTqZOverlay()
    : m_printing(0),
      m_printingToMetafile(0),
      m_niceValues(0),
      m_fillFromTop(1),
      m_extendedNiceScale(1),
      m_printerScaling(1),
      m_forcedPrinterScaling(0),
      m_shadingColorType(CTqImage::CopyColors),
      m_transparencyIntensity(0.5f),
      m_outlinePenStyle(PS_NULL),
      m_nColors(0),
      m_pValues(nullptr),
      m_pPalette(nullptr),
      m_pBrushes(nullptr),
      m_pPens(nullptr),
      m_cachedMinimum(0.0),
      m_cachedMaximum(1.0) {}

// The pointers must be null before _CopyFrom: it leaves the palette pointer alone when the source
// has none, and _CreateBrushesAndPens deletes whatever arrays it finds.
CTqZOverlay::CTqZOverlay(const CTqZOverlay& other)
    : CTqOverlay(other),
      m_nColors(0),
      m_pValues(nullptr),
      m_pPalette(nullptr),
      m_pBrushes(nullptr),
      m_pPens(nullptr) {
  _CopyFrom(other);
}

CTqZOverlay& CTqZOverlay::operator=(const CTqZOverlay& other) {
  // Without this test _dealloc would destroy the palette that is about to be copied.
  if (this == &other) return *this;
  CTqOverlay::operator=(other);
  _dealloc();
  _CopyFrom(other);
  return *this;
}

void CTqZOverlay::_CopyFrom(const CTqZOverlay& other) {
  m_printing = other.m_printing;
  m_printingToMetafile = other.m_printingToMetafile;
  m_niceValues = other.m_niceValues;
  m_fillFromTop = other.m_fillFromTop;
  m_extendedNiceScale = other.m_extendedNiceScale;
  m_printerScaling = other.m_printerScaling;
  m_forcedPrinterScaling = other.m_forcedPrinterScaling;
  m_shadingColorType = other.m_shadingColorType;
  m_transparencyIntensity = other.m_transparencyIntensity;
  m_outlinePenStyle = other.m_outlinePenStyle;
  m_cachedMinimum = other.m_cachedMinimum;
  m_cachedMaximum = other.m_cachedMaximum;
  m_nColors = 0;
  m_pValues = nullptr;
  if (other.m_pPalette) {
    // The palette is cloned, and m_pValues then points into the clone, so that two overlays never
    // share limits or delete the same palette.
    m_pPalette = new CTqPalette(*other.m_pPalette);
    m_nColors = m_pPalette->GetColorCount();
    m_pValues = m_pPalette->GetValues();
    _CreateBrushesAndPens();
  }
}

CTqZOverlay::~CTqZOverlay() { _dealloc(); }

void CTqZOverlay::_dealloc() {
  delete[] m_pBrushes;
  m_pBrushes = nullptr;
  delete[] m_pPens;
  m_pPens = nullptr;
  delete m_pPalette;
  m_pPalette = nullptr;
  m_nColors = 0;
  // The limits belong to the palette deleted above, so the pointer is cleared and not freed.
  m_pValues = nullptr;
}

double CTqZOverlay::GetZMin() { return kUnset; }

double CTqZOverlay::GetZMax() { return kUnset; }

CTqZOverlay::s_Color* CTqZOverlay::_GetColorArray(EColorRamp ramp, int& count) {
  switch (ramp) {
    case Palette:
      count = 6;
      return kPalette;
    case Rainbow:
      count = 6;
      return kRainbow;
    case Topographic:
      count = 4;
      return kTopographic;
    case Seismic:
      count = 6;
      return kSeismic;
    case Grayscale:
      count = 2;
      return kGrayscale;
    case Light2DarkBlue:
      count = 2;
      return kLight2DarkBlue;
    case Dark2LightBlue:
      count = 2;
      return kDark2LightBlue;
    case MudSpectrum:
      count = 6;
      return kMudSpectrum;
    case CodeValue:
      count = 15;
      return kCodeValue;
    case RainbowCyclic:
      count = 7;
      return kRainbowCyclic;
    default:
      count = 0;
      return nullptr;
  }
}

// Needs a palette whose class count equals m_nColors. The arrays have two entries beyond the
// classes, for land and missing data, in the index order that GetColor uses.
void CTqZOverlay::_CreateBrushesAndPens() {
  delete[] m_pBrushes;
  delete[] m_pPens;
  const int n = m_nColors;
  m_pBrushes = new CBrush[n + 2];
  m_pPens = new CPen[n + 2];
  for (int i = 0; i < n + 2; ++i) {
    const COLORREF colour = i < n    ? m_pPalette->GetRgbData()[i]
                            : i == n ? m_pPalette->GetLandColor()
                                     : m_pPalette->GetDeleteColor();
    m_pBrushes[i].Attach(::CreateSolidBrush(colour));
    // Width 0 gives a line one pixel wide whatever the mapping; with the default style PS_NULL no
    // outline appears.
    m_pPens[i].Attach(::CreatePen(m_outlinePenStyle, 0, colour));
  }
}

// Spreads the stops evenly over the classes and blends between them. With 16 classes and 6 stops
// they land on entries 0, 3, 6, 9, 12 and 15; between red (255,0,0) and yellow (255,255,0) the
// green part becomes 85 and 170. When there are at least as many stops as classes, the first n are
// taken as they are.
void CTqZOverlay::_FillColors(const s_Color* stops, int rampCount, int reverse) {
  const int n = m_nColors;
  std::vector<s_Color> entries(n);
  if (rampCount >= n) {
    std::copy_n(stops, n, entries.begin());
  } else if (rampCount < 2) {
    // A single stop has no placement among several classes: it colours them all.
    std::fill(entries.begin(), entries.end(), stops[0]);
  } else {
    int previous = 0;
    for (int j = 0; j < rampCount; ++j) {
      // The small addend keeps a product that falls just short of a whole number from being
      // truncated to the entry below.
      const int k = std::min(int(double(n - 1) / (rampCount - 1) * j + 1e-8), n - 1);
      entries[k] = stops[j];
      if (j > 0) {
        const int a = previous, b = k;
        for (int t = 1; t < b - a; ++t) {
          entries[a + t].red =
              (unsigned char)(entries[a].red + (t * (entries[b].red - entries[a].red)) / (b - a));
          entries[a + t].green =
              (unsigned char)(entries[a].green + (t * (entries[b].green - entries[a].green)) / (b - a));
          entries[a + t].blue =
              (unsigned char)(entries[a].blue + (t * (entries[b].blue - entries[a].blue)) / (b - a));
        }
      }
      previous = k;
    }
  }
  COLORREF* colours = m_pPalette->GetRgbData();
  for (int i = 0; i < n; ++i) {
    // Entries run from the top class down, limits from the bottom up, hence the turned index when
    // reverse is 0.
    const s_Color& c = entries[reverse ? i : n - 1 - i];
    colours[i] = RGB(c.red, c.green, c.blue);
  }
}

// Class i gets the upper limit minimum + (i + 1) * step: a range of 0 to 10 in 5 classes gives 2,
// 4, 6, 8 and 10. The lowest bound itself is not stored.
int CTqZOverlay::_CreatePaletteFromStops(const s_Color* stops, int rampCount, int colourCount, int reverse,
                                         double minimum, double maximum) {
  // A palette without classes would colour every value as land: keep the current one.
  if (colourCount <= 0) return 0;
  // Resets the class count as well, which is why the count is set again before NiceValue.
  _dealloc();
  CTqPalette::EPaletteType type = CTqPalette::Fixed;
  if (minimum == kUnset && maximum == kUnset) {
    minimum = GetZMin();
    maximum = GetZMax();
    type = CTqPalette::LinearAuto;
  }
  // A constant range is widened by half a unit each way, 5 becoming 4.5 to 5.5, so the step is not
  // zero.
  if (minimum == maximum) {
    minimum -= 0.5;
    maximum += 0.5;
  }
  const int n = colourCount;
  if (m_niceValues) {
    // NiceValue reads the class count.
    m_nColors = n;
    NiceValue(minimum, maximum, &minimum, &maximum, 0);
  }
  m_pPalette = new CTqPalette();
  m_pPalette->SetPaletteType(type);
  m_pPalette->SetColorCount(n);
  m_nColors = m_pPalette->GetColorCount();
  m_pValues = m_pPalette->GetValues();
  const double step = (maximum - minimum) / n;
  for (int i = 0; i < m_nColors; ++i) {
    double v = minimum + (i + 1) * step;
    // Rounding can leave a tiny residue where a limit falls on zero; measured against the step, it
    // is replaced by a true zero.
    if (std::fabs(v / step) < 1e-15) v = 0.0;
    m_pValues[i] = float(v);
  }
  if (m_nColors > 0 && stops && rampCount > 0) _FillColors(stops, rampCount, reverse);
  _CreateBrushesAndPens();
  return 1;
}

int CTqZOverlay::CreatePalette(COLORREF* const colours, int rampCount, int colourCount, int reverse,
                               double minimum, double maximum) {
  // The stops are copied before the old palette is deleted, so colours may point into that
  // palette's own table.
  std::vector<s_Color> stops(std::max(rampCount, 0));
  for (int i = 0; i < rampCount; ++i) {
    stops[i] = s_Color{GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i])};
  }
  return _CreatePaletteFromStops(stops.data(), rampCount, colourCount, reverse, minimum, maximum);
}

int CTqZOverlay::CreatePalette(EColorRamp ramp, int colourCount, int reverse, double minimum,
                               double maximum) {
  int count = 0;
  // An unknown ramp yields no stops: the palette still gets its limits, but its colours stay as
  // the new palette has them.
  const s_Color* stops = _GetColorArray(ramp, count);
  return _CreatePaletteFromStops(stops, count, colourCount, reverse, minimum, maximum);
}

int CTqZOverlay::CreateAutoScaledRainbowPalette() { return CreatePalette(Rainbow, 16, 0, kUnset, kUnset); }

int CTqZOverlay::CreateAutoScaledBluePalette() {
  return CreatePalette(Light2DarkBlue, 10, 0, kUnset, kUnset);
}

int CTqZOverlay::CreateFixedScaledRainbowPalette(double minimum, double maximum) {
  return CreatePalette(Rainbow, 16, 0, minimum, maximum);
}

// The top limit is fixed at 10 and the data minimum sets the rest: a minimum of -40 gives -35, -30
// and so on up to 10.
int CTqZOverlay::CreateStandardLandWaterPalette() {
  double minimum = GetZMin(), maximum = GetZMax();
  if (minimum == maximum) {
    minimum -= 0.5;
    maximum += 0.5;
  }
  const int n = 10;
  _dealloc();
  if (m_niceValues) {
    m_nColors = n;
    NiceValue(minimum, maximum, &minimum, &maximum, 1);  // only the minimum is used
  }
  m_pPalette = new CTqPalette();
  m_pPalette->SetTitle(TqChartLoadString(2468, "Water Depth"));
  m_pPalette->SetPaletteType(CTqPalette::LandWaterAuto);
  m_pPalette->SetColorCount(n);
  m_nColors = n;
  m_pValues = m_pPalette->GetValues();
  for (int i = 0; i < n; ++i) {
    m_pValues[i] = float(minimum + (10.0 - minimum) * (i + 1) / float(n));
    m_pPalette->GetRgbData()[i] = kLandWaterColours[i];
  }
  _CreateBrushesAndPens();
  return 1;
}

// Moves the limits of an automatic land and water palette to the current minimum and leaves the
// colours alone, so brushes and pens remain valid. Returns 0 when nothing was changed.
int CTqZOverlay::RescaleLandWaterAutoPalette() {
  double minimum = 0, maximum = 0;
  GetExtremeValues(minimum, maximum);
  if (!m_pPalette || minimum == maximum || m_pPalette->GetPaletteType() != CTqPalette::LandWaterAuto)
    return 0;
  for (int i = 0; i < m_nColors; ++i) {
    m_pValues[i] = float(minimum + (10.0 - minimum) * (i + 1) / float(m_nColors));
  }
  return 1;
}

// The overlay takes over the palette passed in and the caller receives the former one. Passing the
// current palette is allowed and returns that same pointer, so it must not be deleted then;
// UpdatePalette relies on this for a full refresh.
CTqPalette* CTqZOverlay::SwapCurrentPalette(CTqPalette* palette) {
  CTqPalette* previous = m_pPalette;
  m_pPalette = palette;
  if (!palette) {
    // The caller owns the old palette now: nothing may colour through its values.
    m_nColors = 0;
    m_pValues = nullptr;
    return previous;
  }
  m_nColors = palette->GetColorCount();
  m_pValues = palette->GetValues();
  // Must precede GetExtremeValues, which rounds the range according to this flag and, through
  // NiceValue, to the class count set just above.
  if (palette->IsAutoScaled()) m_niceValues = palette->IsNiceAutoScaleValues();
  double minimum = 0, maximum = 0;
  GetExtremeValues(minimum, maximum);
  if (minimum != maximum) palette->GenerateValuesIfAutoScaled(maximum, minimum);
  _CreateBrushesAndPens();
  return previous;
}

CTqPalette* CTqZOverlay::GetCurrentPalette() { return m_pPalette; }

void CTqZOverlay::UpdatePalette(int full) {
  if (!m_pPalette) return;
  if (full) {
    SwapCurrentPalette(m_pPalette);
    return;
  }
  // The short path renews the limits but keeps the brushes and pens, so it does not show colours
  // changed in the palette; that takes the full path.
  double minimum = 0, maximum = 0;
  GetExtremeValues(minimum, maximum);
  if (minimum != maximum) m_pPalette->GenerateValuesIfAutoScaled(maximum, minimum);
}

// Gives the range that the palette is scaled to, which can differ from the data's own: a constant
// field is widened, and a self-scaling palette with nice values gets rounded ends.
void CTqZOverlay::GetExtremeValues(double& minimum, double& maximum) {
  minimum = GetZMin();
  maximum = GetZMax();
  if (minimum == maximum) {
    minimum -= 0.5;
    maximum += 0.5;
  }
  if (m_niceValues && m_pPalette && m_pPalette->IsAutoScaled()) {
    NiceValue(minimum, maximum, &minimum, &maximum, m_pPalette->IsLandIncluded());
  }
}

// Has to run again after the data range changes and before colours are looked up, as GetColorIndex
// uses these two numbers for unlocked linear palettes.
void CTqZOverlay::PreRender() { GetExtremeValues(m_cachedMinimum, m_cachedMaximum); }

// Replaces the class width by a round step and lines one end up with a multiple of it. For 0 to
// 970 in 10 classes the raw step 97 is reduced to 9.7 with p = 10, the multiplier 10 makes s =
// 100, and filling from the top gives 1000 down to 0.
void CTqZOverlay::NiceValue(double minimum, double maximum, double* niceMinimum, double* niceMaximum,
                            int landIncluded) const {
  if (minimum > maximum) std::swap(minimum, maximum);
  const int n = std::max(m_nColors, 1);
  double step = (maximum - minimum) / n;
  if (step == 0.0) step = 1.0;
  // Limits are stored as floats with about seven digits; a step far smaller than the maximum would
  // make neighbouring limits equal, so it is replaced by a hundredth of the maximum.
  if (std::fabs(maximum) * 1e-7 > step) step = std::fabs(maximum) / 100;
  double p = 1.0;
  // The two loops bring the step above 1 and up to 10, with p holding the power of ten taken out.
  // A step of exactly 1 becomes 10 with p = 0.1.
  while (step > 10) {
    step /= 10;
    p *= 10;
  }
  while (step <= 1) {
    step *= 10;
    p /= 10;
  }
  double s = p;
  // Picks the smallest listed multiplier that is not below the step, so n classes span at least
  // the width of the range. The shorter list in the other branch gives coarser steps.
  if (m_extendedNiceScale) {
    s *= step > 8     ? 10
         : step > 6   ? 8
         : step > 5   ? 6
         : step > 4   ? 5
         : step > 2.5 ? 4
         : step > 2   ? 2.5
         : step > 1.5 ? 2
         : step > 1   ? 1.5
                      : 1;
  } else {
    s *= step > 5 ? 10 : step > 2.5 ? 5 : step > 2 ? 2.5 : step > 1 ? 2 : 1;
  }
  // With land included the top is pinned at 10 and n steps are counted down from it, whatever the
  // data maximum.
  if (landIncluded) {
    *niceMaximum = 10.0;
    *niceMinimum = 10.0 - n * s;
    return;
  }
  // Multiples of the step are counted by truncation towards zero, so a negative
  // end moves towards zero and the n classes need not cover the data: values
  // beyond them fall into the first and last classes.
  if (m_fillFromTop) {
    const double q = maximum / s;
    // The tolerance keeps a maximum that already is a multiple of s where it is instead of raising
    // it by a whole step.
    if (std::fabs(maximum - std::trunc(q + 1e-10) * s) >= 1e-10) maximum = (std::trunc(q) + 1) * s;
    *niceMaximum = maximum;
    *niceMinimum = maximum - n * s;
  } else {
    const double q = minimum / s;
    // Filling from the bottom moves the minimum instead: 13 with s = 5 becomes 10.
    if (std::fabs(minimum - std::trunc(q + 1e-10) * s) >= 1e-10) minimum = std::trunc(q) * s;
    *niceMinimum = minimum;
    *niceMaximum = minimum + n * s;
  }
}

// The middle of a class lies half a class width below its upper limit. Class 0 has no stored lower
// limit and borrows the width of class 1, so limits 2, 4, 6 have centres 1, 3, 5. At least two
// classes are needed, since the second limit is read.
float CTqZOverlay::_GetCenterColorValue(int index) const {
  if (index >= 1) return m_pValues[index] - (m_pValues[index] - m_pValues[index - 1]) * 0.5f;
  return m_pValues[0] - (m_pValues[1] - m_pValues[0]) * 0.5f;
}

// Finds the first class whose upper limit is not below x; the limits must ascend. The proportional
// guess is exact for even classes and is corrected by walking for uneven ones. With limits 2, 4,
// 6, 8, 10 and x = 4.5 the guess is 1, and the walk moves on to 2. Values above the last limit
// stay in the last class.
int CTqZOverlay::_ValueToColorIndex(float x) const {
  const int n = m_nColors;
  if (n <= 1) return 0;
  const float* v = m_pValues;
  int g = _ClampIndex(double((x - v[0]) * n / (v[n - 1] - v[0])), n);
  if (v[g] >= x) {
    while (g > 0 && v[g - 1] >= x) --g;
  } else {
    while (g < n - 1 && x > v[g]) ++g;
  }
  return g;
}

// The same search over class centres: it returns the first centre not below x, which
// GetColorIndexBracket takes as its upper neighbour.
int CTqZOverlay::_ValueToColorIndexCentered(float x) const {
  const int n = m_nColors;
  const float c0 = _GetCenterColorValue(0), cn = _GetCenterColorValue(n - 1);
  int g = _ClampIndex(double((x - c0) * n / (cn - c0)), n);
  if (_GetCenterColorValue(g) >= x) {
    while (g > 0 && _GetCenterColorValue(g - 1) >= x) --g;
  } else {
    while (g < n - 1 && x > _GetCenterColorValue(g)) ++g;
  }
  return g;
}

int CTqZOverlay::GetColorIndex(float value) const {
  if (!m_pPalette || m_nColors <= 0) return 0;
  switch (m_pPalette->GetPaletteType()) {
    case CTqPalette::LinearAuto:
      if (!m_pPalette->IsLocked()) {
        // Computed from the range cached by PreRender, without reading the limits, so it assumes
        // classes of equal width. With 0 to 10 in 5 classes, 4.5 gives 2.25 and so class 2; values
        // outside the range go to the end classes.
        return _ClampIndex((value - m_cachedMinimum) * m_nColors / (m_cachedMaximum - m_cachedMinimum),
                           m_nColors);
      }
      return _ValueToColorIndex(value);
    case CTqPalette::LandWaterAuto:
    case CTqPalette::LandWaterFixed:
      // Land is tested first; otherwise a value above the top limit would be placed in the last
      // water class.
      if (m_pPalette->IsLandValue(value)) return m_nColors;
      return _ValueToColorIndex(value);
    default:
      return _ValueToColorIndex(value);
  }
}

// Gives two classes and weights that add up to 1. With limits 2, 4, 6, 8, 10 the centres are 1, 3,
// 5, 7, 9, so 4.5 lies between classes 1 and 2 with weights 0.25 and 0.75. Below the first centre
// and above the last one the end colour is used pure.
void CTqZOverlay::GetColorIndexBracket(float value, int& lower, double& lowerWeight, int& upper,
                                       double& upperWeight) const {
  const int n = m_nColors;
  // A centre cannot be formed from fewer than two limits, so a single class takes the full weight.
  if (!m_pPalette || n < 2) {
    lower = upper = 0;
    lowerWeight = 1.0;
    upperWeight = 0.0;
    return;
  }
  const CTqPalette::EPaletteType type = m_pPalette->GetPaletteType();
  if ((type == CTqPalette::LandWaterAuto || type == CTqPalette::LandWaterFixed) &&
      m_pPalette->IsLandValue(value)) {
    // Land is not blended with water: the land entry gets the full weight.
    lower = n - 1;
    lowerWeight = 0.0;
    upper = n;
    upperWeight = 1.0;
    return;
  }
  if (value <= _GetCenterColorValue(0)) {
    lower = 0;
    lowerWeight = 1.0;
    upper = 1;
    upperWeight = 0.0;
    return;
  }
  if (value >= _GetCenterColorValue(n - 1)) {
    lower = n - 2;
    lowerWeight = 0.0;
    upper = n - 1;
    upperWeight = 1.0;
    return;
  }
  upper = _ValueToColorIndexCentered(value);
  lower = std::clamp(upper - 1, 0, n - 1);
  const float weight =
      (value - _GetCenterColorValue(lower)) / (_GetCenterColorValue(upper) - _GetCenterColorValue(lower));
  upperWeight = weight;
  lowerWeight = 1.0f - weight;
}

// Mixes the two bracketing entries of the colour tables and writes them in the order blue, green,
// red. Returns false and leaves bgr untouched when the value or a weight is not finite or a table
// is empty.
bool TqBlendColorForValue(const CTqZOverlay& overlay, float value, const std::vector<unsigned char>& blue,
                          const std::vector<unsigned char>& green, const std::vector<unsigned char>& red,
                          unsigned char bgr[3]) {
  if (!std::isfinite(value)) return false;
  int i1 = 0, i2 = 0;
  double w1 = 0.0, w2 = 0.0;
  overlay.GetColorIndexBracket(value, i1, w1, i2, w2);
  if (!std::isfinite(w1) || !std::isfinite(w2)) return false;
  // The shortest table bounds both indices; a land index beyond it falls back to the last entry.
  const int last = static_cast<int>(std::min({blue.size(), green.size(), red.size()})) - 1;
  if (last < 0) return false;
  i1 = std::clamp(i1, 0, last);
  i2 = std::clamp(i2, 0, last);
  auto mix = [&](const std::vector<unsigned char>& t) {
    return static_cast<unsigned char>(std::clamp(t[static_cast<size_t>(i1)] * w1 + t[static_cast<size_t>(i2)] * w2, 0.0, 255.0));
  };
  bgr[0] = mix(blue);
  bgr[1] = mix(green);
  bgr[2] = mix(red);
  return true;
}

COLORREF CTqZOverlay::GetColor(LONG index) const {
  if (!m_pPalette || index < 0) return 0;
  if (index < m_nColors) return m_pPalette->GetRgbData()[index];
  if (index == m_nColors) return m_pPalette->GetLandColor();
  if (index == m_nColors + 1) return m_pPalette->GetDeleteColor();
  return 0;
}

void CTqZOverlay::SetPrinting(int printing, int scaling) {
  // A forced scaling counts only while printing; switching printing off clears it.
  m_forcedPrinterScaling = printing && scaling ? scaling : 0;
  m_printing = printing;
}

void CTqZOverlay::SetPrintingToMetafile(int toMetafile) { m_printingToMetafile = toMetafile; }

// Sets the divisor that MapPolygonToPixels applies to pixel coordinates.
void CTqZOverlay::CalculatePrinterScaling(CDC* dc) {
  if (!m_printing) {
    m_printerScaling = m_printingToMetafile ? 7 : 1;
    return;
  }
  // Dots per inch of the device; a device without a size in millimetres counts as 0.
  auto dpi = [dc](int pixels, int millimetres) {
    const int size = dc ? dc->GetDeviceCaps(millimetres) : 0;
    return size > 0 ? int(dc->GetDeviceCaps(pixels) * 25.4 / size) : 0;
  };
  // The finer axis decides. Adding 280 before the division by 300 rounds up once the resolution is
  // 20 or more above a multiple of 300: 600 dots per inch gives 2, and 620 gives 3. When the sum
  // is 300 or less, the former scaling stays unless one is forced.
  const int r = std::max(dpi(HORZRES, HORZSIZE), dpi(VERTRES, VERTSIZE)) + 280;
  if (r > 300) m_printerScaling = r / 300;
  if (m_forcedPrinterScaling > 0) m_printerScaling = m_forcedPrinterScaling;
}

// If the lowest and highest values share a class, the whole element can be filled with one colour.
// The index is written only when the answer is 1.
int CTqZOverlay::IsSolidColor(const CTqVertexElement* element, int& index) const {
  // Missing corners are ruled out first, because their delete value would count in the value
  // range.
  if (element->GetNoDeleteValues() > 0) return 0;
  const int low = GetColorIndex(float(element->GetZMin()));
  const int high = GetColorIndex(float(element->GetZMax()));
  if (low != high) return 0;
  index = low;
  return 1;
}

void CTqZOverlay::MapPolygonToPixels(CTqPoint* const points, POINT* const pixels, int count,
                                     const POINT& origin) const {
  for (int i = 0; i < count; ++i) {
    long px = 0, py = 0;
    GetPixels(points[i].x, points[i].y, &px, &py);
    // The origin is taken off before the division, so it must be given in unscaled pixels.
    pixels[i].x = LONG((px - origin.x) / m_printerScaling);
    pixels[i].y = LONG((py - origin.y) / m_printerScaling);
  }
}

// Builds a printf format for the class limits with just enough decimals, such as " %.2f " for
// steps of 0.25.
CString CTqZOverlay::GetAnnotationKey() {
  const int n = m_nColors;
  auto key = [](int digits, const char* conversion) {
    CString text;
    text.Format(" %s%d%s ", "%.", digits, conversion);
    return text;
  };
  if (n <= 0 || !m_pValues) return key(0, "f");
  const double a = std::max(std::fabs(double(m_pValues[0])), std::fabs(double(m_pValues[n - 1])));
  const char* conversion = "f";
  int digits = 0;
  // Very large or very small limits switch to the general notation with four significant digits.
  if (a > 100000 || a < 1e-5) {
    conversion = "g";
    digits = 4;
  } else {
    char buffer[64];
    for (int i = 0; i + 1 < n; ++i) {
      double x = 0;
      // Printing the difference with four digits and reading it back removes float noise that
      // would otherwise count as decimals.
      snprintf(buffer, sizeof(buffer), "%.4g", double(m_pValues[i + 1] - m_pValues[i]));
      sscanf(buffer, "%lg", &x);
      double tolerance = 1e-4;
      int j = 0;
      // Shifts the fraction one decimal place per turn until it is whole: 0.25 becomes 2.5, then
      // 5, so two digits are needed. The tolerance grows with the shifts, and four places are the
      // limit.
      while (std::fabs(x - int(x + 0.5)) > tolerance && j < 4) {
        x = std::fabs(x - int(x + 0.5)) * 10;
        snprintf(buffer, sizeof(buffer), "%.4lg", x);
        sscanf(buffer, "%lg", &x);
        tolerance *= 10;
        ++j;
      }
      digits = std::max(digits, j);
    }
  }
  CString result = key(digits, conversion);
  auto collides = [&]() {
    for (int i = 0; i + 1 < n; ++i) {
      char first[128], second[128];
      snprintf(first, sizeof(first), result, double(m_pValues[i]));
      snprintf(second, sizeof(second), result, double(m_pValues[i + 1]));
      if (strcmp(first, second) == 0) return true;
    }
    return false;
  };
  // Digits are added until neighbouring limits print differently. Equal limits can never do so,
  // hence the bound, which ends the loop at 11 digits.
  while (digits <= 10 && collides()) {
    ++digits;
    result = key(digits, conversion);
  }
  return result;
}

// Runs the drawing callback clipped to the overlay's view. The value range is cached first, since
// the layers look up colours; the scope object lasts to the end of the function and so covers the
// view query, the layers and the clip reset.
void CTqZOverlay::_DrawInView(const std::function<void()>& layers) {
  PreRender();
  CTqChart* chart = GetParent();
  const CTqActiveSystemScope scope(chart, GetCoordinateSystemNumber());
  CTqRectangle view;
  GetView(&view);
  const CTqRectangle previousClip = chart ? chart->UpdateClipRegion(&view) : CTqRectangle();
  layers();
  // Puts back the clip that was in force before. Without a chart the layers are still drawn, with
  // no clip set here.
  if (chart) chart->UpdateClipRegion(&previousClip);
}
