/*
 * Draws a downloaded map picture beneath a chart's other layers, with its attribution in the lower
 * right corner. Draw asks GetImage for a picture when the view changes, reprojects it into
 * m_drawnImage through m_tileToReference, and repaints that copy when nothing moved. GetImage
 * turns the view into rounded geographic bounds, whose text is both cache key and request, and
 * hands a downloaded body to DecodeImage, which places it with GeoReferenceImage.
 * SetReferenceProjection and SetMapProvider have to be called before a picture can appear.
 * m_sourceImage points into m_imageCache, so the two are emptied together.
 */
#include "TqChart/geo/TqBackgroundOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "TqChart/frame/TqChart.h"
#include "TqChart/mapbase/TqAreaConverter.h"
#include "TqChart/mapbase/TqImageReprojector.h"
#include "TqChart/mapbase/TqRasterBands.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TqNumericLocale.h"
#include "platform/image/PLAnyPicDecoder.h"
#include "platform/image/PLTextException.h"
#include "platform/net/Internet.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

constexpr double kMaxLatitude = 85.051129;

// Every request asks for 2048 x 2048 pixels (1024 x 1024 at scale 2); a
// picture declaring more than four times that is not what was asked for, and
// the time-outs bound only its transfer, not its decoding.
constexpr uint64_t kMaxPicturePixels = 4096ull * 4096ull;

CString Id(int id) { return CTqMapProjection::IDtoProjectionString(id); }

bool IsFinite(const CTqRectangle& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Only the two picture formats the tile services deliver are handed to the decoders.
bool IsPngOrJpeg(const std::vector<BYTE>& body) {
  static const BYTE png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const BYTE jpeg[3] = {0xFF, 0xD8, 0xFF};
  // Each length test stands before its memcmp, so a body shorter than the signature is never read
  // past its end.
  return (body.size() >= sizeof png && std::memcmp(body.data(), png, sizeof png) == 0) ||
         (body.size() >= sizeof jpeg && std::memcmp(body.data(), jpeg, sizeof jpeg) == 0);
}

}  // namespace

// The longitude limits start as an empty range and are filled by SetLongitudeBounds before each
// use; the latitude limits stay fixed. The converter's projections are replaced by
// SetReferenceProjection, and until then m_local is 1, which keeps Draw from using them.
CTqBackgroundOverlay::CTqBackgroundOverlay()
    : m_requestLimits(0.0, -kMaxLatitude, 0.0, kMaxLatitude),
      m_referenceProjection("UTM-30"),
      m_geoToTile("UTM-30", "UTM-30") {
  RequestDrawingIndex(-1);
}

CTqBackgroundOverlay::~CTqBackgroundOverlay() = default;

CString CTqBackgroundOverlay::GetOverlayType() { return "Background Tile Overlay"; }

void CTqBackgroundOverlay::SetMapProvider(CMapProvider* provider) {
  m_provider = provider;
  CString title;
  if (provider)
    title.Format("Provider: %s", provider->GetProviderName().GetString());
  else
    title = "Provider: Not available";
  SetOverlayTitle(title);
}

// Builds the conversion chains from two converters: web-map to geographic, then geographic to the
// chart's projection. A local projection sets m_local, which turns off drawing, attribution and
// link hits.
void CTqBackgroundOverlay::SetReferenceProjection(const CString& projection) {
  m_tileToReference.clear();
  m_referenceToGeo.clear();
  m_referenceProjection = projection;
  m_local = CTqMapProjection::IsLocal(projection) ? 1 : 0;
  CTqDatumConverter tileToGeo(Id(CTqMapProjection::E_PROJ_WEB_MERCATOR),
                              Id(CTqMapProjection::E_PROJ_LONG_LAT));
  tileToGeo.BypassXYZ();
  tileToGeo.SetConversionType(1);
  CTqDatumConverter geoToReference(Id(CTqMapProjection::E_PROJ_LONG_LAT), projection);
  geoToReference.SetConversionType(2);
  // The list order is the order of conversion: web-map coordinates must become longitude and
  // latitude before they can become chart coordinates.
  m_tileToReference.push_back(tileToGeo);
  m_tileToReference.push_back(geoToReference);
  // The list already holds its own copy, so inverting the local converter leaves m_tileToReference
  // as it is and yields the way back for m_referenceToGeo.
  geoToReference.InvertOrder();
  m_referenceToGeo.push_back(geoToReference);
  tileToGeo.InvertOrder();
  m_geoToTile = tileToGeo;
}

// Out-of-range values are moved to the nearest limit, so 25 subdivisions become 10 and an accuracy
// of 0 becomes 0.0001. The new values take effect at the next reprojection.
void CTqBackgroundOverlay::SetProperties(double accuracy, int subdivisions) {
  m_accuracy = std::min(m_maxAccuracy, std::max(m_minAccuracy, accuracy));
  m_subdivisions = std::min(m_maxSubdivisions, std::max(m_minSubdivisions, subdivisions));
}

void CTqBackgroundOverlay::GetProperties(double& accuracy, int& subdivisions) const {
  accuracy = m_accuracy;
  subdivisions = m_subdivisions;
}

void CTqBackgroundOverlay::GetPropertiesEx(double& accuracy, double& minAccuracy, double& maxAccuracy,
                                           int& subdivisions, int& minSubdivisions,
                                           int& maxSubdivisions) const {
  accuracy = m_accuracy;
  minAccuracy = m_minAccuracy;
  maxAccuracy = m_maxAccuracy;
  subdivisions = m_subdivisions;
  minSubdivisions = m_minSubdivisions;
  maxSubdivisions = m_maxSubdivisions;
}

// Goes further than EmptyBuffer: forgetting the view and the pixel rectangle makes Draw see a
// change and call GetImage. Cache keys hold bounds only, so this is also the call that drops
// pictures of an earlier provider or theme.
void CTqBackgroundOverlay::Reset() {
  EmptyBuffer();
  m_lastView = CTqRectangle();
  m_lastPixelRect = RECT{0, 0, 0, 0};
}

void CTqBackgroundOverlay::EmptyBuffer() {
  m_imageCache.Empty();
  // The cache deleted the source image: it is fetched again before the next reprojection.
  m_sourceImage = nullptr;
}

// A failed Draw is tried again at the next repaint, so without the comparison the same message
// would come up each time. The text is stored before the box opens, so a repaint arriving
// meanwhile stays silent too.
void CTqBackgroundOverlay::_Report(const CString& why) {
  if (why == m_lastReport) return;
  m_lastReport = why;
  AfxMessageBox("Background map: " + why, MB_OK | MB_ICONWARNING);
}

void CTqBackgroundOverlay::Draw(CDC* dc) {
  if (!m_active || m_local) return;
  CTqRectangle view;
  GetView(&view);
  int left = 0, top = 0, right = 0, bottom = 0;
  // World y grows upwards and device y downwards, so the top left pixel comes from x0 and y1, the
  // bottom right one from x1 and y0.
  GetPixels(view.x0, view.y1, &left, &top);
  GetPixels(view.x1, view.y0, &right, &bottom);
  const RECT device{left, top, right, bottom};
  const bool viewChanged = view != m_lastView;
  const bool deviceChanged = device.left != m_lastPixelRect.left || device.top != m_lastPixelRect.top ||
                             device.right != m_lastPixelRect.right || device.bottom != m_lastPixelRect.bottom;
  // The source picture depends on the view alone, so a changed pixel rectangle reuses it unless
  // EmptyBuffer or a failed request left it null. After this block the pointer is not null
  // whenever the reprojection below runs.
  if (viewChanged || (deviceChanged && !m_sourceImage)) {
    m_sourceImage = GetImage(view);
    if (!m_sourceImage) return;
  }
  if (viewChanged || deviceChanged) {
    CTqImageReprojector reprojector;
    reprojector.SetAccuracy(m_accuracy);
    reprojector.SetMaxNoOfSubdivisions(m_subdivisions);
    reprojector.SetInterpolationType(m_bilinear ? CTqImageReprojector::E_BILINEAR
                                                : CTqImageReprojector::E_NEAREST_NEIGHBOUR);
    int width = right - left, height = bottom - top;
    TqFitRasterSize(width, height);
    reprojector.SetTargetImageSize(CTqImageReprojector::E_SIZE_WIDTH_HEIGHT, width, height);
    reprojector.SetTargetImageScale(CTqImageReprojector::E_SCALE_RECTANGLE, view);
    if (!reprojector.Reproject(*m_sourceImage, m_drawnImage, m_tileToReference)) return;
  }
  if (!m_drawnImage.GetBits()) return;
  // A page larger than a bitmap gets the map at a lower resolution, stretched over it.
  const bool fitted = m_drawnImage.GetWidth() != right - left || m_drawnImage.GetHeight() != bottom - top;
  TqDrawRaster(dc, m_drawnImage, left, top, fitted ? right - left : 0, fitted ? bottom - top : 0);
  // Reached only after drawing. The early returns above leave the old values, so a view whose
  // picture failed still counts as changed and is requested again at the next Draw.
  m_lastView = view;
  m_lastPixelRect = device;
}

// Returns the picture covering the view, from the cache or by a blocking download, or null on
// failure. The cache owns the result, so callers must not delete it.
CTqWorldImage* CTqBackgroundOverlay::GetImage(const CTqRectangle& view) {
  if (!m_provider) return nullptr;
  CTqRectangle bounds = CTqAreaConverter(view, m_referenceToGeo, 1.0, 8).GetArea();
  // A view without extent or outside the projection's domain asks for nothing.
  if (!IsFinite(bounds) || bounds.GetWidth() <= 0 || bounds.GetHeight() <= 0) return nullptr;
  // Must run before NiceValue, which clamps to the longitude limits chosen here.
  SetLongitudeBounds();
  NiceValue(bounds);
  // Clamping can collapse the bounds: latitudes 86 to 89 both become 85.051129, leaving no height
  // to request.
  if (!(bounds.x1 > bounds.x0 && bounds.y1 > bounds.y0)) return nullptr;
  CString key;
  {
    // The key is also the request's bounds: a decimal point whatever the host's locale.
    const CTqCNumericScope cNumbers;
    // The order is west, south, east, north, as FormatURL expects. With six decimals, bounds that
    // print alike share one cached picture.
    key.Format("%lf,%lf,%lf,%lf", bounds.x0, bounds.y0, bounds.x1, bounds.y1);
  }
  if (CTqWorldImage* cached = m_imageCache.FindImage(key)) return cached;

  CString url;
  m_provider->FormatURL(key, url);
  DWORD service = 0;
  CString server, object;
  WORD port = 0;
  // An address that does not parse or is not HTTPS is refused before a session is opened.
  if (!AfxParseURL(url, service, server, object, port) || service != AFX_INET_SERVICE_HTTPS) {
    _Report("the map provider gave no secure web address.");
    return nullptr;
  }
  CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // Session, connection and file are declared in this order so that an early return destroys them
  // in reverse, the file before its connection and the connection before its session.
  std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(server, port, nullptr, nullptr));
  std::unique_ptr<CHttpFile> file(
      connection ? connection->OpenRequest(HTTP_VERB_GET, object, nullptr, 1, nullptr, nullptr,
                                           INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_CACHE_WRITE)
                 : nullptr);
  if (!file) return nullptr;
  BOOL sent = FALSE;
  try {
    sent = file->SendRequest(nullptr, 0, nullptr, 0);
  } catch (CInternetException* e) {
    char text[512];
    e->GetErrorMessage(text, sizeof text);
    // MFC throws this exception as a heap object, so the handler has to release it with Delete
    // once its text is copied.
    e->Delete();
    _Report(text);
    return nullptr;
  }
  if (!sent) return nullptr;
  DWORD status = 0;
  file->QueryInfoStatusCode(status);
  // Stored for failures as well, because IsHotlinkPos offers no links unless the last status was
  // 200. A cache hit returns earlier and leaves it unchanged.
  m_provider->m_lastHttpStatus = (int)status;
  CTqWorldImage* image = nullptr;
  if (status == 200) {
    // The whole body; its size is bounded by the internet settings.
    std::vector<BYTE> body;
    BYTE piece[8192];
    for (UINT n; (n = file->Read(piece, sizeof piece)) > 0;) body.insert(body.end(), piece, piece + n);
    CString why;
    image = DecodeImage(body, bounds, m_provider->GetBoundsMargin(), why);
    if (image) {
      // Ownership passes to the cache here. Only decoded pictures get this far, so a failed body
      // is never found under this key later.
      m_imageCache.AddImage(key, image);
      // Forgetting the last message lets the same failure be shown again if it returns after this
      // success.
      m_lastReport.Empty();
    } else {
      _Report(why);
    }
  } else {
    CString why;
    why.Format("the server answered with HTTP status %u.", (unsigned)status);
    _Report(why);
  }
  file->Close();
  connection->Close();
  session.Close();
  return image;
}

// Checks run from cheap to costly: signature, declared size, then the decoder. Each failure sets
// why and returns null; on success why is untouched.
CTqWorldImage* CTqBackgroundOverlay::DecodeImage(const std::vector<BYTE>& body, const CTqRectangle& bounds,
                                                 double margin, CString& why) const {
  if (!IsPngOrJpeg(body)) {
    why = "the server's answer is not a PNG or JPEG picture.";
    return nullptr;
  }
  uint32_t width = 0, height = 0;
  if (PLAnyPicDecoder::ReadDeclaredSize(body.data(), body.size(), width, height) &&
      (uint64_t)width * height > kMaxPicturePixels) {
    why.Format("the server's picture declares %u x %u pixels, more than the %llu a background map decodes.",
               (unsigned)width, (unsigned)height, (unsigned long long)kMaxPicturePixels);
    return nullptr;
  }
  auto image = std::make_unique<CTqWorldImage>();
  int loaded = 0;
  try {
    loaded = image->LoadFromMemory(const_cast<BYTE*>(body.data()), (int)body.size());
  } catch (const PLTextException&) {
    // A decoder exception is turned into the same result as a refused load, so both leave through
    // the one check below.
    loaded = 0;
  }
  if (!loaded || !image->GetBits()) {
    why = "the server's picture could not be decoded.";
    return nullptr;
  }
  GeoReferenceImage(bounds, margin, *image);
  return image.release();
}

// Works out the square the picture covers in web-map coordinates: the longer side grows by the
// margin at both ends, and the shorter is widened evenly to match. With w 100, h 200 and margin
// 0.1, y gains 20 at each end to reach 240, and x gains (240 - 100) / 2 = 70 at each end, also
// 240. The bounds must be those sent in the request, not the raw view.
void CTqBackgroundOverlay::GeoReferenceImage(const CTqRectangle& bounds, double margin,
                                             CTqWorldImage& image) const {
  CTqRectangle r = bounds;
  m_geoToTile.Convert(r.x0, r.y0);
  m_geoToTile.Convert(r.x1, r.y1);
  const double h = r.y1 - r.y0, w = r.x1 - r.x0;
  if (h >= w) {
    r.y0 -= h * margin;
    r.y1 += h * margin;
    const double H = h * (1 + 2 * margin);
    r.x0 -= (H - w) / 2;
    r.x1 += (H - w) / 2;
  } else {
    r.x0 -= w * margin;
    r.x1 += w * margin;
    const double W = w * (1 + 2 * margin);
    r.y0 -= (W - h) / 2;
    r.y1 += (W - h) / 2;
  }
  image.SetWorldCoords(r);
}

// Rounds a step down to one leading digit, except from 1 up to 10, where it is returned unchanged.
// So 0.037 gives 0.03 (b reaches 100, floor of 3.7 is 3) and 347 gives 300. Zero, negative, NaN
// and infinite input give 0, which NiceValue takes as no rounding.
double CTqBackgroundOverlay::SnapToGrid(double a) const {
  if (!(a > 0) || !std::isfinite(a)) return 0.0;
  if (a < 1) {
    double b = 10;
    while (b * a < 1) b *= 10;
    return std::floor(b * a) / b;
  }
  if (a < 10) return a;
  double b = 10;
  while (a / b >= 10) b *= 10;
  return std::floor(a / b) * b;
}

void CTqBackgroundOverlay::NiceValue(CTqRectangle& bounds) const {
  const double stepX = SnapToGrid(bounds.GetHeight() / 10);
  const double stepY = SnapToGrid(bounds.GetWidth() / 10);
  // A zero step (bounds without extent) leaves that axis unrounded instead of dividing by zero.
  if (stepX > 0) {
    bounds.x0 = std::floor(bounds.x0 / stepX) * stepX;
    bounds.x1 = std::ceil(bounds.x1 / stepX) * stepX;
  }
  if (stepY > 0) {
    bounds.y0 = std::floor(bounds.y0 / stepY) * stepY;
    bounds.y1 = std::ceil(bounds.y1 / stepY) * stepY;
  }
  // Clamping comes last because rounding outwards can pass a limit: a north edge of 85 with step
  // 0.3 becomes 85.2 and is cut back to 85.051129.
  bounds.x0 = std::min(std::max(bounds.x0, m_requestLimits.x0), m_requestLimits.x1);
  bounds.x1 = std::min(std::max(bounds.x1, m_requestLimits.x0), m_requestLimits.x1);
  bounds.y0 = std::min(std::max(bounds.y0, m_requestLimits.y0), m_requestLimits.y1);
  bounds.y1 = std::min(std::max(bounds.y1, m_requestLimits.y0), m_requestLimits.y1);
}

// Picks the 360-degree window that overlaps the data area's longitudes most, so that maps crossing
// the 180th meridian are not cut there. An area from 170 to 200 shares 10 degrees with -180 to 180
// but 30 with 0 to 360, which wins. It uses the data area, not the view, so panning does not
// switch windows.
void CTqBackgroundOverlay::SetLongitudeBounds() {
  CTqRectangle area;
  GetDataArea(&area);
  const CTqMapProjection projection(m_referenceProjection);
  double w = 0, e = 0, lat = 0;
  projection.Proj2Geo(area.x0, area.y0, &w, &lat);
  projection.Proj2Geo(area.x1, area.y1, &e, &lat);
  static const double windows[5][2] = {{-180, 180}, {0, 360}, {-360, 0}, {180, 540}, {-540, -180}};
  double lo = -180, hi = 180, best = 0;
  for (const auto& window : windows) {
    // Only the comparison matters: the overlap in degrees needs no division by the area's width.
    const double share =
        (e <= window[0] || w >= window[1]) ? 0.0 : std::min(window[1], e) - std::max(window[0], w);
    // The strict comparison keeps the earlier window on a tie, so an area from 5 to 10 stays in
    // -180 to 180. With no overlap at all, the same default remains.
    if (share > best) {
      best = share;
      lo = window[0];
      hi = window[1];
    }
  }
  m_requestLimits.x0 = lo;
  m_requestLimits.x1 = hi;
}

void CTqBackgroundOverlay::DrawWaterMark(CDC* dc) {
  if (!m_provider || !m_active || m_local) return;
  const COLORREF oldColour = dc->SetTextColor(0);
  // The text is anchored at its lower right corner, which is put on the view's corner below.
  // IsHotlinkPos measures leftwards from that same point, so the two must change together.
  const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  SelectCurrentFontIntoDC(dc);
  const CString text = m_provider->GetCopyrightNotice();
  const CSize size = dc->GetTextExtent(text);
  CTqRectangle view;
  GetView(&view);
  // The half-transparent white box is drawn first so that the text lies on top. If the notice is
  // empty or the bitmap cannot be created, only the box is left out.
  if (size.cx > 0 && size.cy > 0) {
    CTqImage box;
    if (box.CreateNewBitmap(size.cx, size.cy, 24, 0)) {
      box.Init(255, 255, 255);
      box.SetDrawColorType(CTqImage::blendColors);
      box.SetTransparentColor(0);
      box.SetTransparency(0.6f);
      int px = 0, py = 0;
      GetPixels(view.x1, view.y0, &px, &py);
      box.Draw(dc, px - size.cx, py - size.cy, 0, 0);
    }
  }
  DrawTextA(dc, view.x1, view.y0, text, 1);
  SelectCurrentFontOutOfDC(dc);
  dc->SetBkMode(oldMode);
  dc->SetTextAlign(oldAlign);
  dc->SetTextColor(oldColour);
}

// Rebuilds the place of the names instead of remembering it, so it must use the same font and
// corner as DrawWaterMark. It relies on the notice ending with the provider's name directly
// followed by the first other name.
int CTqBackgroundOverlay::IsHotlinkPos(const CPoint& point, CString& link) {
  if (!m_provider || !m_active || m_local || m_provider->m_lastHttpStatus != 200) return 0;
  CTqChart* chart = GetParent();
  if (!chart || !chart->GetParentWnd()) return 0;
  CClientDC dc(chart->GetParentWnd());
  SelectCurrentFontIntoDC(&dc);
  std::vector<CString> names;
  m_provider->GetOtherProviderNames(names);
  const CSize N = dc.GetTextExtent(m_provider->GetProviderName());
  const CSize O = names.empty() ? CSize(0, 0) : dc.GetTextExtent(names[0]);
  SelectCurrentFontOutOfDC(&dc);
  std::vector<CString> links;
  m_provider->GetCopyrightURLs(links);
  CTqRectangle view;
  GetView(&view);
  int px = 0, py = 0;
  GetPixels(view.x1, view.y0, &px, &py);
  // With the corner at (800, 600), N 60 x 12 and O 90 x 12, the provider spans x 650 to 710 and
  // the other name 710 to 800, both y 588 to 600. PtInRect excludes the right edge, so x 710
  // belongs to the second only. Without other names that rectangle is empty and never hit.
  const CRect provider(px - O.cx - N.cx, py - N.cy, px - O.cx, py);
  const CRect others(px - O.cx, py - N.cy, px, py);
  // A provider with fewer links than names gives no link for the missing ones.
  if (provider.PtInRect(point)) {
    if (links.size() < 1) return 0;
    link = links[0];
    return 1;
  }
  if (others.PtInRect(point)) {
    if (links.size() < 2) return 0;
    link = links[1];
    return 1;
  }
  return 0;
}
