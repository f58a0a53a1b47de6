/*
 * Turns a 24-bit world image into one in another projection. The public Reproject overloads build
 * an area reprojector over the source's world rectangle and pass it to _Run, which checks the
 * reprojector, the source and the settings before the target is touched. _Resample then creates
 * the target bitmap and works backwards, from target pixel to source position, so that every
 * target pixel gets either a sampled or the out-of-bounds colour. The object itself holds only
 * settings, which a reprojection reads but does not change.
 */
#include "TqChart/mapbase/TqImageReprojector.h"

#include <algorithm>
#include <cmath>

CTqImageReprojector::CTqImageReprojector() = default;
CTqImageReprojector::~CTqImageReprojector() = default;
CTqImageReprojector& CTqImageReprojector::operator=(const CTqImageReprojector& other) = default;

void CTqImageReprojector::SetTargetImageScale(EScaleType type, const CTqRectangle& rectangle) {
  m_scaleType = type;
  m_targetRectangle = rectangle;
}

void CTqImageReprojector::GetTargetImageScale(EScaleType& type, CTqRectangle& rectangle) const {
  type = (EScaleType)m_scaleType;
  rectangle = m_targetRectangle;
}

// The values are stored unchecked. A size type that uses a width or height below 1 makes Reproject
// return false later; the other types ignore them.
void CTqImageReprojector::SetTargetImageSize(ESizeType type, int width, int height) {
  m_sizeType = type;
  m_width = width;
  m_height = height;
}

void CTqImageReprojector::GetTargetImageSize(ESizeType& type, int& width, int& height) const {
  type = (ESizeType)m_sizeType;
  width = m_width;
  height = m_height;
}

bool CTqImageReprojector::Reproject(const CTqWorldImage& source, CTqWorldImage& target, const CString& from,
                                    const CString& to) const {
  return Reproject(source, target, CTqDatumConverter(from, to));
}

bool CTqImageReprojector::Reproject(const CTqWorldImage& source, CTqWorldImage& target,
                                    const std::list<CTqDatumConverter>& converters) const {
  CTqRectangle area;
  source.GetWorldCoords(area);
  const CTqAreaReprojector reprojector(area, converters, m_accuracy, m_maxSubdivisions);
  return _Run(source, target, reprojector);
}

bool CTqImageReprojector::Reproject(const CTqWorldImage& source, CTqWorldImage& target,
                                    const CTqDatumConverter& converter) const {
  CTqRectangle area;
  source.GetWorldCoords(area);
  const CTqAreaReprojector reprojector(area, converter, m_accuracy, m_maxSubdivisions);
  return _Run(source, target, reprojector);
}

bool CTqImageReprojector::_Run(const CTqWorldImage& source, CTqWorldImage& target,
                               const CTqAreaReprojector& reprojector) const {
  if (!reprojector.IsValid()) return false;
  // Only whole 24-bit sources are sampled: a freed or palette image would be read past its bits.
  if (!source.GetBits() || source.GetBPP() != 24) return false;
  if (m_interpolationType != E_NEAREST_NEIGHBOUR && m_interpolationType != E_BILINEAR) return false;
  CTqRectangle area;
  int width = 0, height = 0;
  // Called here only as a check, and the results are dropped: _Resample works them out again from
  // the same arguments.
  if (!_TargetSize(source, reprojector, area, width, height)) return false;
  _Resample(source, target, reprojector, m_interpolationType == E_BILINEAR);
  return true;
}

bool CTqImageReprojector::_TargetSize(const CTqWorldImage& source, const CTqAreaReprojector& reprojector,
                                      CTqRectangle& area, int& width, int& height) const {
  // GetArea(true) is the area in the target projection; _Resample uses GetArea(false) for the
  // source side.
  area = m_scaleType == E_SCALE_RECTANGLE ? m_targetRectangle : reprojector.GetArea(true);
  if (m_scaleType != E_SCALE_RECTANGLE && m_scaleType != E_SCALE_REPROJECTED_AREA) return false;
  const double tw = std::fabs(area.x1 - area.x0), th = std::fabs(area.y1 - area.y0);
  const int sw = source.GetWidth(), sh = source.GetHeight();
  // The other side in proportion; a degenerate area gives no pixels rather than a division by zero.
  auto proportion = [](double side, int pixels, double chosen) -> double {
    return chosen > 0 ? side * pixels / chosen : 0.0;
  };
  double w = 0, h = 0;
  switch (m_sizeType) {
    case E_SIZE_LONGER_SIDE:
    case E_SIZE_SHORTER_SIDE: {
      // On a square area both types choose the height. For an area of 200 by 100 and a source of
      // 400 x 300, the longer side gives w = 400 and h = 100 * 400 / 200 = 200, the shorter side h
      // = 300 and w = 200 * 300 / 100 = 600.
      const bool widthChosen = m_sizeType == E_SIZE_LONGER_SIDE ? tw > th : !(th <= tw);
      const int pixels = m_sizeType == E_SIZE_LONGER_SIDE ? std::max(sw, sh) : std::min(sw, sh);
      if (widthChosen) {
        w = pixels;
        h = proportion(th, pixels, tw);
      } else {
        h = pixels;
        w = proportion(tw, pixels, th);
      }
      break;
    }
    case E_SIZE_SOURCE_WIDTH:
      w = sw;
      h = proportion(th, sw, tw);
      break;
    case E_SIZE_SOURCE_HEIGHT:
      h = sh;
      w = proportion(tw, sh, th);
      break;
    case E_SIZE_SOURCE_SIZE:
      w = sw;
      h = sh;
      break;
    case E_SIZE_WIDTH:
      w = m_width;
      h = proportion(th, m_width, tw);
      break;
    case E_SIZE_HEIGHT:
      h = m_height;
      w = proportion(tw, m_height, th);
      break;
    case E_SIZE_WIDTH_HEIGHT:
      w = m_width;
      h = m_height;
      break;
    default:
      return false;
  }
  // A bitmap of more than 2^28 pixels is refused as well: no view needs one.
  if (!(w >= 1 && h >= 1 && w * h <= double(1 << 28))) return false;
  // The negated test above refuses NaN as well, and what passes it fits an int. The fraction is
  // dropped, so 200.9 becomes 200.
  width = (int)w;
  height = (int)h;
  return true;
}

void CTqImageReprojector::ReprojectNearestNeighbour(const CTqWorldImage& source, CTqWorldImage& target,
                                                    const CTqAreaReprojector& reprojector) const {
  CTqRectangle area;
  int width = 0, height = 0;
  // Repeats the source and size checks of _Run, as a derived class can call this directly. Whether
  // the reprojector is valid is left to the caller.
  if (source.GetBits() && source.GetBPP() == 24 && _TargetSize(source, reprojector, area, width, height))
    _Resample(source, target, reprojector, false);
}

void CTqImageReprojector::ReprojectBilinear(const CTqWorldImage& source, CTqWorldImage& target,
                                            const CTqAreaReprojector& reprojector) const {
  CTqRectangle area;
  int width = 0, height = 0;
  if (source.GetBits() && source.GetBPP() == 24 && _TargetSize(source, reprojector, area, width, height))
    _Resample(source, target, reprojector, true);
}

void CTqImageReprojector::_Resample(const CTqWorldImage& source, CTqWorldImage& target,
                                    const CTqAreaReprojector& reprojector, bool bilinear) const {
  CTqRectangle T;
  int W = 0, H = 0;
  _TargetSize(source, reprojector, T, W, H);
  const CTqRectangle S = reprojector.GetArea(false);
  const int sw = source.GetWidth(), sh = source.GetHeight();
  const int sourceScan = source.GetScanLineWidth();
  const BYTE* sourceBits = source.GetBits();

  // Source and target must be different images, since sourceBits is already held when the target
  // gets its new bitmap.
  if (!target.CreateNewBitmap(W, H, 24, 1)) return;
  target.CopyProperties(source);
  // Set after CopyProperties, so that the target's own rectangle is the one that stands.
  target.SetWorldCoords(T);
  BYTE* targetBits = target.GetBits();
  const int targetScan = target.GetScanLineWidth();

  // The sorted bounds serve the range test only. The widths below keep their sign, so an area
  // whose edges run downwards still maps its first edge to column or row 0.
  const double sx0 = std::min(S.x0, S.x1), sx1 = std::max(S.x0, S.x1);
  const double sy0 = std::min(S.y0, S.y1), sy1 = std::max(S.y0, S.y1);
  const double sWidth = S.x1 - S.x0, sHeight = S.y1 - S.y0;
  // One pixel across puts its only column (row) on the area's first edge.
  const double dx = W > 1 ? (T.x1 - T.x0) / (W - 1) : 0.0;
  // Dividing by the count less one puts the first and last pixels exactly on the edges: 5 rows
  // over 0 to 100 lie at 0, 25, 50, 75 and 100.
  const double dy = H > 1 ? (T.y1 - T.y0) / (H - 1) : 0.0;
  const BYTE oob[3] = {GetBValue(m_outOfBoundsColor), GetGValue(m_outOfBoundsColor),
                       GetRValue(m_outOfBoundsColor)};

#pragma omp parallel for schedule(static)
  // Each pass writes only its own target row and shares the rest read-only, so InvConvert must
  // bear being called from several threads at once.
  for (int i = 0; i < H; ++i) {
    BYTE* row = targetBits + (size_t)i * targetScan;
    for (int j = 0; j < W; ++j) {
      BYTE* pixel = row + 3 * (size_t)j;
      double x = T.x0 + j * dx, y = T.y0 + i * dy;
      const bool found = reprojector.InvConvert(x, y);
      // InvConvert has replaced x and y by the source position. The negated range test also sends
      // NaN to the out-of-bounds colour, and the zero checks protect the divisions below.
      if (!found || !(x >= sx0 && x <= sx1 && y >= sy0 && y <= sy1) || sWidth == 0 || sHeight == 0) {
        pixel[0] = oob[0];
        pixel[1] = oob[1];
        pixel[2] = oob[2];
        continue;
      }
      // Rounding may carry a border point a hair past the last column or row.
      const double u = std::clamp((sw - 1) * (x - S.x0) / sWidth, 0.0, double(sw - 1));
      // With 101 rows over 0 to 50, y = 12.5 gives v = 12.5 * 100 / 50 = 25.
      const double v = std::clamp((y - S.y0) * (sh - 1) / sHeight, 0.0, double(sh - 1));
      if (!bilinear) {
        const BYTE* p = sourceBits + (size_t) int(v + 0.5) * sourceScan + 3 * (size_t) int(u + 0.5);
        pixel[0] = p[0];
        pixel[1] = p[1];
        pixel[2] = p[2];
        continue;
      }
      // The clamp keeps the ceiling inside the image, even on the last column or row. For u =
      // 2.25, columns 2 and 3 get the weights 0.75 and 0.25; for a whole u both are the same
      // column and fx is 0.
      const int ca = (int)std::floor(u), cb = (int)std::ceil(u);
      const int ra = (int)std::floor(v), rb = (int)std::ceil(v);
      const double fx = u - ca, fy = v - ra;
      const BYTE* rowA = sourceBits + (size_t)ra * sourceScan;
      const BYTE* rowB = sourceBits + (size_t)rb * sourceScan;
      for (int c = 0; c < 3; ++c) {
        const double value = (1 - fx) * (1 - fy) * rowA[3 * ca + c] + fx * (1 - fy) * rowA[3 * cb + c] +
                             (1 - fx) * fy * rowB[3 * ca + c] + fx * fy * rowB[3 * cb + c];
        // The weights add up to 1, so the value stays in byte range; the cast drops the fraction.
        pixel[c] = (BYTE)value;
      }
    }
  }
}
