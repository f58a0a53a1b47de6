// PlayEnhMetaFile: replays a metafile's records as GDI calls on any DC.
//
// Coordinates in records are logical units of the recorded DC. A small state
// device follows the recorded mapping (map mode, window and viewport, world
// transform); before each drawing record the target gets, as its world
// transform, recorded logical -> recorded device -> the destination rectangle
// -> the target's own world transform. The target's window/viewport mapping
// is left alone, so the picture lands in the rectangle given in the target's
// logical units. Clip regions in records are in recorded device units and are
// mapped the same way; a region reset returns to the clip the target had when
// playing started. The target's state is saved before and restored after.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/core/TqTextCodec.h"
#include "platform/emf/EmfRecords.h"
#include "platform/emf/EmfText.h"
#include "platform/gdi/TqDibCodec.h"

namespace {

// Follows the recorded DC's mapping; draws nothing.
class StateDevice : public TqDevice {
 public:
  explicit StateDevice(const ENHMETAHEADER& h) : TqDevice(eMetafile), m_header(h) {
    TqDevice::SetGraphicsMode(GM_ADVANCED);  // world transform records imply it
  }
  // Answers with the recorded device's size from the header, not the target's. Dots per inch
  // follow from pixels and millimetres: 1920 pixels across 508 mm give 1920 * 25.4 / 508 = 96.
  // PlayEnhMetaFile has already refused sizes of zero, which would divide by zero here.
  int GetDeviceCaps(int index) const override {
    switch (index) {
      case HORZRES:
        return m_header.szlDevice.cx;
      case VERTRES:
        return m_header.szlDevice.cy;
      case HORZSIZE:
        return m_header.szlMillimeters.cx;
      case VERTSIZE:
        return m_header.szlMillimeters.cy;
      case LOGPIXELSX:
        return (int)std::lround(m_header.szlDevice.cx * 25.4 / m_header.szlMillimeters.cx);
      case LOGPIXELSY:
        return (int)std::lround(m_header.szlDevice.cy * 25.4 / m_header.szlMillimeters.cy);
      case TECHNOLOGY:
        return DT_RASDISPLAY;
      default:
        return 0;
    }
  }
  // The drawing calls fail by design: Player sends this device mapping changes, saves and
  // restores, and draws on the target.
  BOOL LineTo(int, int) override { return FALSE; }
  BOOL Polyline(const POINT*, int) override { return FALSE; }
  BOOL PolyPolyline(const POINT*, const DWORD*, DWORD) override { return FALSE; }
  BOOL Polygon(const POINT*, int) override { return FALSE; }
  BOOL PolyPolygon(const POINT*, const INT*, int) override { return FALSE; }
  BOOL Rectangle(int, int, int, int) override { return FALSE; }
  BOOL FillRect(const RECT*, HBRUSH) override { return FALSE; }
  BOOL Ellipse(int, int, int, int) override { return FALSE; }
  BOOL Arc(int, int, int, int, int, int, int, int) override { return FALSE; }
  BOOL Chord(int, int, int, int, int, int, int, int) override { return FALSE; }
  BOOL Pie(int, int, int, int, int, int, int, int) override { return FALSE; }
  BOOL PolyBezier(const POINT*, DWORD) override { return FALSE; }
  BOOL ExtTextOutA(int, int, UINT, const RECT*, LPCSTR, UINT, const INT*) override { return FALSE; }
  BOOL BitBlt(int, int, int, int, TqDevice*, int, int, DWORD) override { return FALSE; }
  BOOL StretchBlt(int, int, int, int, TqDevice*, int, int, int, int, DWORD) override { return FALSE; }
  int StretchDIBits(int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT,
                    DWORD) override {
    return 0;
  }
  COLORREF SetPixel(int, int, COLORREF) override { return CLR_INVALID; }

 private:
  ENHMETAHEADER m_header;
};

// For sums worked out in 64 bits that must go back into a 32-bit LONG.
bool FitsLong(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// One record: its bytes, with reads that fail (return false) instead of
// running past the record's end.
struct Record {
  // Points into the metafile's bytes, which the record does not own.
  const BYTE* p;
  DWORD size;
  // The offset is tested first so that size - offset cannot wrap; adding offset and bytes could
  // overflow with numbers taken from a record. With size 36, 8 bytes at 28 pass and 8 bytes at 32
  // fail.
  bool Has(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
  // Reads without a check, so the caller must have covered these four bytes with Has.
  DWORD U32(size_t at) const { return TqEmfU32(p + at); }
  LONG I32(size_t at) const { return TqEmfI32(p + at); }
};

class Player {
 public:
  // Works out m_play, the map from recorded device units to the destination rectangle. The bytes
  // are kept by reference and must outlive the player.
  Player(HDC dc, const std::vector<BYTE>& bytes, const RECT& rect, const ENHMETAHEADER& header)
      : m_dc(dc), m_bytes(bytes), m_rec(header) {
    // The frame, in recorded device units, fills the destination rectangle.
    const double kx = (double)header.szlDevice.cx / (100.0 * header.szlMillimeters.cx);
    // Pixels per 0.01 mm, the unit of the frame: 1200 pixels down 300 mm give 1200 / 30000 = 0.04,
    // so a frame edge at 2500 lies on pixel 100.
    const double ky = (double)header.szlDevice.cy / (100.0 * header.szlMillimeters.cy);
    // The frame describes whole pixels of the reference device; rounding to
    // them keeps a picture played at its own size free of a scale that a
    // frame in 0.01 mm cannot state exactly.
    double sx0 = std::round(header.rclFrame.left * kx), sx1 = std::round(header.rclFrame.right * kx);
    double sy0 = std::round(header.rclFrame.top * ky), sy1 = std::round(header.rclFrame.bottom * ky);
    // A frame without width or height would divide by zero below, so the bounds replace it on both
    // axes. Bounds include their last pixel, hence the added 1: 0 to 99 spans 100 pixels.
    if (!(std::fabs(sx1 - sx0) > 1e-9) || !(std::fabs(sy1 - sy0) > 1e-9)) {
      sx0 = header.rclBounds.left, sx1 = header.rclBounds.right + 1.0;
      sy0 = header.rclBounds.top, sy1 = header.rclBounds.bottom + 1.0;
    }
    // Scale first, then the offset that puts the source's left edge on the rectangle's. Source 10
    // to 110 into 0 to 200 gives scale 2 and offset -20, so 10 lands on 0 and 110 on 200. A
    // rectangle with right less than left gives a negative scale and a mirrored picture.
    m_play.xx = (rect.right - rect.left) / (sx1 - sx0);
    m_play.yy = (rect.bottom - rect.top) / (sy1 - sy0);
    m_play.x0 = rect.left - sx0 * m_play.xx;
    m_play.y0 = rect.top - sy0 * m_play.yy;
    m_objects.resize(std::max<size_t>(header.nHandles, 1));
  }

  // Plays the records in order up to the end record. A record that fails does not stop the rest;
  // it makes the result false.
  bool Play() {
    // The target's mapping, world transform and clip are read before any record is played, because
    // _ApplyWorld and the clip records change them on the target and later readings would include
    // those changes.
    m_targetToDevice = m_dc->LogicalToDevice();
    // Outside advanced mode no world transform is taken from the target and m_world0 keeps its
    // default.
    if (m_dc->State().graphicsMode == GM_ADVANCED) m_world0 = TqAffine::FromXform(m_dc->State().world);
    m_initialClip = m_dc->State().clip;
    // Without a saved state nothing could be put back, so playing stops before the target is
    // changed.
    const int level = m_dc->SaveDC();
    if (!level) return false;
    m_dc->SetGraphicsMode(GM_ADVANCED);
    size_t at = 0;
    // A record begins with its type and its size, four bytes each, so fewer than 8 remaining bytes
    // cannot hold another.
    while (at + 8 <= m_bytes.size()) {
      Record r{m_bytes.data() + at, TqEmfU32(m_bytes.data() + at + 4)};
      const DWORD type = TqEmfU32(r.p);
      if (type == EMR_EOF) break;
      if (!_Play(type, r)) m_ok = false;
      at += r.size;
    }
    // Restoring to the absolute level also drops saves that records made and never restored. It
    // comes before the deletions so that the target has its own objects selected again when the
    // metafile's are deleted.
    m_dc->RestoreDC(level);
    for (HGDIOBJ& o : m_objects)
      if (o) DeleteObject(o);
    return m_ok;
  }

 private:
  bool _Play(DWORD type, const Record& r);
  // False when the mapping is degenerate (nothing can be drawn).
  bool _ApplyWorld();
  bool _Points(const Record& r, size_t countAt, size_t pointsAt, bool small, std::vector<POINT>& out);
  bool _PolyPoly(const Record& r, bool small, std::vector<DWORD>& counts, std::vector<POINT>& points);
  bool _ClipRegion(const Record& r);
  void _ResetClip();
  bool _Dib(const Record& r, size_t bmiOffAt, DWORD usage, const BITMAPINFO*& info, const BYTE*& bits);
  bool _Text(const Record& r, bool wide);
  HGDIOBJ& _Slot(DWORD index);

  // The target. Drawing, colours and clipping go here, while mapping records go to m_rec.
  HDC m_dc;
  const std::vector<BYTE>& m_bytes;
  StateDevice m_rec;
  TqAffine m_play;            // recorded device units -> target logical units
  TqAffine m_world0;          // the target's world transform when playing started
  TqAffine m_targetToDevice;  // target logical -> target device when playing started
  std::vector<std::shared_ptr<const TqRegionObject>> m_initialClip;
  // Objects made by records, indexed by the number the metafile gives them; null where nothing
  // exists. The player owns them, and Play deletes what is left at the end.
  std::vector<HGDIOBJ> m_objects;
  // Lets _Slot return a reference even for an index outside the table's range.
  HGDIOBJ m_none = nullptr;
  // Keeps restore records from reaching the state that Play itself saved.
  int m_depth = 0;  // saves made by records
  // Current position in recorded logical units. It is kept here because the target's transform can
  // change between the record that sets it and the one that draws from it.
  POINT m_position{0, 0};
  bool m_ok = true;
};

// Run anew before a drawing record, since mapping records change m_rec alone and reach the target
// through this call.
bool Player::_ApplyWorld() {
  const TqAffine map = m_rec.LogicalToDevice().Then(m_play).Then(m_world0);
  // A determinant near zero means that the picture collapses to a line or a point. Values that are
  // not finite are refused as well.
  const double det = map.Determinant();
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  const XFORM xf = map.ToXform();
  const XFORM& now = m_dc->State().world;
  // Skips the call when the target already has this transform. Comparing bytes can at worst take 0
  // and -0 as different, which costs one needless call.
  return std::memcmp(&xf, &now, sizeof xf) == 0 || m_dc->SetWorldTransform(&xf);
}

// The reference holds until the next _Slot call, which may grow the vector and move its elements.
// Index 0 is refused because an enhanced metafile reserves it for itself.
HGDIOBJ& Player::_Slot(DWORD index) {
  // Indexes beyond the header's count grow the table up to the format's limit.
  if (index == 0 || index > 0xFFFF) {
    m_none = nullptr;
    return m_none;
  }
  if (index >= m_objects.size()) m_objects.resize(index + 1);
  return m_objects[index];
}

// Reads a count and then that many points, as pairs of 16-bit or 32-bit numbers. Three small
// points need 12 bytes from pointsAt.
bool Player::_Points(const Record& r, size_t countAt, size_t pointsAt, bool small, std::vector<POINT>& out) {
  if (!r.Has(countAt, 4)) return false;
  const DWORD n = r.U32(countAt);
  const size_t each = small ? 4 : 8;
  // Checked before the resize, so a huge count in a short record cannot ask for memory that the
  // record's data does not justify.
  if (!r.Has(pointsAt, (size_t)n * each)) return false;
  out.resize(n);
  for (DWORD i = 0; i < n; ++i) {
    const BYTE* q = r.p + pointsAt + i * each;
    out[i] = small ? POINT{TqEmfI16(q), TqEmfI16(q + 2)} : POINT{TqEmfI32(q), TqEmfI32(q + 4)};
  }
  return true;
}

// Number of polygons at 24, total points at 28, the counts from 32, then all the points in one
// run. For polygons of 3 and 4 points the total is 7 and the points start at 32 + 4 * 2 = 40.
bool Player::_PolyPoly(const Record& r, bool small, std::vector<DWORD>& counts, std::vector<POINT>& points) {
  if (!r.Has(24, 8)) return false;
  const DWORD polys = r.U32(24), total = r.U32(28);
  if (!r.Has(32, (size_t)polys * 4)) return false;
  counts.resize(polys);
  // Summed in 64 bits, because a 32-bit sum could wrap round and match the total by chance.
  uint64_t sum = 0;
  for (DWORD i = 0; i < polys; ++i) sum += counts[i] = r.U32(32 + 4 * (size_t)i);
  // The drawing calls step through the points by these counts, so a sum above the total would take
  // them past the end of the array.
  if (sum != total) return false;
  const size_t pointsAt = 32 + 4 * (size_t)polys;
  const size_t each = small ? 4 : 8;
  if (!r.Has(pointsAt, (size_t)total * each)) return false;
  points.resize(total);
  for (DWORD i = 0; i < total; ++i) {
    const BYTE* q = r.p + pointsAt + i * each;
    points[i] = small ? POINT{TqEmfI16(q), TqEmfI16(q + 2)} : POINT{TqEmfI32(q), TqEmfI32(q + 4)};
  }
  return true;
}

// Takes the clip off altogether, then intersects the regions saved by Play back in one at a time.
void Player::_ResetClip() {
  m_dc->ExtSelectClipRgn(nullptr, RGN_COPY);
  for (const auto& region : m_initialClip) {
    // ExtSelectClipRgn takes a handle, so a copy is registered for the call and its handle deleted
    // straight after; the saved region stays as it was for the next reset.
    auto copy = std::make_shared<TqRegionObject>();
    copy->m_polygons = region->m_polygons;
    copy->m_fillMode = region->m_fillMode;
    copy->m_isRect = region->m_isRect;
    HGDIOBJ h = TqGdiObject::Register(copy);
    m_dc->ExtSelectClipRgn((HRGN)h, RGN_AND);
    DeleteObject(h);
  }
}

// The rectangles of a region record, mapped into the target's device pixels.
bool Player::_ClipRegion(const Record& r) {
  if (!r.Has(8, 8)) return false;
  const DWORD dataBytes = r.U32(8), mode = r.U32(12);
  // Without region data, RGN_COPY asks for a reset; other modes have nothing to combine and fail.
  if (dataBytes == 0) {
    if (mode != RGN_COPY) return false;
    _ResetClip();
    return true;
  }
  if (!r.Has(16, dataBytes) || dataBytes < 32) return false;
  // The region data starts at 16 with a header of at least 32 bytes, whose rectangle count is 8
  // bytes in, hence 24.
  const DWORD headerBytes = r.U32(16), count = r.U32(24);
  // Divides the room by 16 instead of multiplying the count, which could overflow 32 bits. With 64
  // data bytes and a 32-byte header there is room for (64 - 32) / 16 = 2 rectangles.
  if (headerBytes < 32 || headerBytes > dataBytes || (dataBytes - headerBytes) / 16 < count) return false;
  // Rectangles are already in recorded device units, so m_rec's mapping is left out, and
  // m_targetToDevice is the target's mapping from before playing, not the current one.
  const TqAffine map = m_play.Then(m_targetToDevice);
  auto region = std::make_shared<TqRegionObject>();
  region->m_fillMode = WINDING;
  const bool axisAligned = map.xy == 0 && map.yx == 0;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* q = r.p + 16 + headerBytes + 16 * (size_t)i;
    const double x0 = TqEmfI32(q), y0 = TqEmfI32(q + 4), x1 = TqEmfI32(q + 8), y1 = TqEmfI32(q + 12);
    // All four corners are mapped, because under a rotation or shear two opposite corners no
    // longer describe the shape.
    const double cx[4] = {x0, x1, x1, x0}, cy[4] = {y0, y0, y1, y1};
    std::vector<POINT> polygon(4);
    for (int k = 0; k < 4; ++k) {
      double x = cx[k], y = cy[k];
      map.Apply(x, y);
      polygon[k] = POINT{(LONG)std::lround(x), (LONG)std::lround(y)};
    }
    region->m_polygons.push_back(std::move(polygon));
  }
  // Several rectangles, or a turned one, must be kept as polygons.
  region->m_isRect = axisAligned && count <= 1;
  HGDIOBJ h = TqGdiObject::Register(region);
  bool ok = true;
  // A copy is played as a reset followed by an intersection, so a recorded clip can narrow the
  // clip the target started with but not reach outside it.
  if (mode == RGN_COPY) {
    _ResetClip();
    m_dc->ExtSelectClipRgn((HRGN)h, RGN_AND);
  } else if (mode == RGN_AND) {
    m_dc->ExtSelectClipRgn((HRGN)h, RGN_AND);
  } else {
    ok = false;  // union, difference and exclusive-or of clip regions are not played
  }
  DeleteObject(h);
  return ok;
}

// A bitmap in a record: the info block and bits at the offsets stored from
// bmiOffAt on (offBmi, cbBmi, offBits, cbBits), all checked to lie in the record.
bool Player::_Dib(const Record& r, size_t bmiOffAt, DWORD usage, const BITMAPINFO*& info, const BYTE*& bits) {
  // On success info and bits point into the record itself, so nothing is to be freed and they last
  // as long as the metafile's bytes.
  if (!r.Has(bmiOffAt, 16)) return false;
  const DWORD offBmi = r.U32(bmiOffAt), cbBmi = r.U32(bmiOffAt + 4), offBits = r.U32(bmiOffAt + 8),
              cbBits = r.U32(bmiOffAt + 12);
  // The info block is read in place as a structure of 32-bit fields, so its offset must be a
  // multiple of 4.
  if (cbBmi < sizeof(BITMAPINFOHEADER) || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits) || offBmi % 4)
    return false;
  info = reinterpret_cast<const BITMAPINFO*>(r.p + offBmi);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height is valid and means that the rows run from the top down; zero is refused.
  if (h.biSize < sizeof h || h.biSize > cbBmi || h.biWidth <= 0 || h.biWidth > 65535 || h.biHeight == 0 ||
      h.biHeight > 65535 || h.biHeight < -65535 || !TqDibBitCountSupported(h.biBitCount))
    return false;
  // Up to 8 bits per pixel a colour table follows the header. With BI_BITFIELDS three colour masks
  // are expected there instead.
  size_t colours = h.biBitCount <= 8 ? (size_t)TqDibColorCount(h) : 0;
  if (h.biCompression == BI_BITFIELDS) colours = 3;
  // Table entries are 2-byte palette indexes under DIB_PAL_COLORS and 4-byte colours otherwise. A
  // 1064-byte block with a 40-byte header holds 1024 / 4 = 256 colours.
  if ((cbBmi - h.biSize) / (usage == DIB_PAL_COLORS ? 2 : 4) < colours) return false;
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
    const uint64_t need = (uint64_t)TqDibRowBytes(h.biWidth, h.biBitCount) * (uint64_t)std::abs(h.biHeight);
    if (need > cbBits) return false;
  } else if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) {
    // Run-length bits get no size test, as their length depends on the picture; other compressions
    // are refused.
    return false;
  }
  bits = r.p + offBits;
  return true;
}

bool Player::_Text(const Record& r, bool wide) {
  // bounds, graphics mode, scales, then the text block at 36.
  if (!r.Has(36, 40)) return false;
  // Reference point at 36, count at 44, rectangle from 56. The string and spacing offsets at 48
  // and 72 count from the start of the record.
  const LONG x = r.I32(36), y = r.I32(40);
  const DWORD count = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
  const RECT rect{r.I32(56), r.I32(60), r.I32(64), r.I32(68)};
  // The cap on the count also keeps 2 * i in the loop below within 32 bits.
  if (count > 0x00FFFFFF || !r.Has(offString, (size_t)count * (wide ? 2 : 1))) return false;
  // UTF-16 units, or the bytes of an 8-bit record in Windows-1252.
  std::basic_string<uint16_t> units;
  if (wide) {
    units.resize(count);
    for (DWORD i = 0; i < count; ++i)
      units[i] = (WCHAR)(r.p[offString + 2 * i] | (r.p[offString + 2 * i + 1] << 8));
  } else {
    units = TqToUtf16(std::string_view(reinterpret_cast<const char*>(r.p + offString), count),
                      ETqEncoding::Windows1252);
  }
  std::vector<INT> dx;
  const bool pairs = offDx && (options & ETO_PDY);  // an (advance, rise) pair per character
  if (offDx) {
    // With pairs, five characters need 10 entries, or 40 bytes.
    const size_t entries = (size_t)count * (pairs ? 2 : 1);
    if (!r.Has(offDx, entries * 4)) return false;
    dx.resize(entries);
    for (size_t i = 0; i < entries; ++i) dx[i] = r.I32(offDx + 4 * i);
  }
  // Applied after the whole record has been checked, so a malformed one leaves the target's
  // transform alone.
  if (!_ApplyWorld()) return false;
  // Other recorded options are dropped. ETO_PDY is passed on if the record really holds pairs,
  // since it changes how the spacing array is read.
  const UINT playOptions = (options & (ETO_OPAQUE | ETO_CLIPPED)) | (pairs ? ETO_PDY : 0);
  std::string text;
  std::vector<INT> textDx;
  TqEmfNarrowFromWide(units.data(), units.size(), dx.empty() ? nullptr : dx.data(), pairs, text, textDx);
  // The length comes from the converted text, not from the recorded count, since ExtTextOutA
  // counts bytes and the two need not match. The rectangle is passed when an option uses it.
  return m_dc->ExtTextOutA(x, y, playOptions, (playOptions & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr,
                           text.data(), (UINT)text.size(), textDx.empty() ? nullptr : textDx.data());
}

// Offsets count from the record's start, so its own fields begin at 8, after type and size. False
// means that the record was too short, malformed or refused by a call; Play then goes on with the
// next one.
bool Player::_Play(DWORD type, const Record& r) {
  std::vector<POINT> pts;
  std::vector<DWORD> counts;
  switch (type) {
    case EMR_HEADER:
    case EMR_GDICOMMENT:
      return true;

    // ---- Lines and shapes ----
    case EMR_POLYLINE16:
    case EMR_POLYLINE:
      // Bytes 8 to 23 hold the record's bounds, which are not needed here; the count is at 24 and
      // the points start at 28.
      if (!_Points(r, 24, 28, type == EMR_POLYLINE16, pts)) return false;
      if (!_ApplyWorld()) return false;
      // Fewer than two points draw nothing, which is not a failure.
      return pts.size() < 2 || m_dc->Polyline(pts.data(), (int)pts.size());
    case EMR_POLYGON16:
    case EMR_POLYGON:
      if (!_Points(r, 24, 28, type == EMR_POLYGON16, pts)) return false;
      if (!_ApplyWorld()) return false;
      return pts.size() < 2 || m_dc->Polygon(pts.data(), (int)pts.size());
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIER:
      if (!_Points(r, 24, 28, type == EMR_POLYBEZIER16, pts)) return false;
      if (!_ApplyWorld()) return false;
      // The smallest curve has a start, two control points and an end.
      return pts.size() < 4 || m_dc->PolyBezier(pts.data(), (DWORD)pts.size());
    case EMR_POLYLINETO16:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYBEZIERTO: {
      const bool small = type == EMR_POLYLINETO16 || type == EMR_POLYBEZIERTO16;
      if (!_Points(r, 24, 28, small, pts)) return false;
      if (pts.empty()) return true;
      // These records leave out the start, which is the current position. Three recorded Bezier
      // points thus become the four that PolyBezier needs.
      pts.insert(pts.begin(), m_position);
      // Moved before the mapping is tried, so later records start from the right place even if
      // this one cannot be drawn.
      m_position = pts.back();
      if (!_ApplyWorld()) return false;
      const bool bezier = type == EMR_POLYBEZIERTO16 || type == EMR_POLYBEZIERTO;
      const bool ok = bezier ? m_dc->PolyBezier(pts.data(), (DWORD)pts.size())
                             : m_dc->Polyline(pts.data(), (int)pts.size());
      // Polyline and PolyBezier do not move the current position, so it is set on the target by
      // hand.
      m_dc->MoveToEx(m_position.x, m_position.y, nullptr);
      return ok;
    }
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYLINE:
      if (!_PolyPoly(r, type == EMR_POLYPOLYLINE16, counts, pts)) return false;
      // One part with fewer than two points rejects the whole record before anything is drawn.
      for (DWORD c : counts)
        if (c < 2) return false;
      if (!_ApplyWorld()) return false;
      return counts.empty() || m_dc->PolyPolyline(pts.data(), counts.data(), (DWORD)counts.size());
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYGON: {
      if (!_PolyPoly(r, type == EMR_POLYPOLYGON16, counts, pts)) return false;
      // PolyPolygon takes signed counts, unlike PolyPolyline.
      std::vector<INT> n(counts.begin(), counts.end());
      for (INT c : n)
        if (c < 2) return false;
      if (!_ApplyWorld()) return false;
      return n.empty() || m_dc->PolyPolygon(pts.data(), n.data(), (int)n.size());
    }
    case EMR_MOVETOEX:
      if (!r.Has(8, 8)) return false;
      m_position = POINT{r.I32(8), r.I32(12)};
      if (!_ApplyWorld()) return false;
      return m_dc->MoveToEx(m_position.x, m_position.y, nullptr);
    case EMR_LINETO:
      if (!r.Has(8, 8)) return false;
      if (!_ApplyWorld()) return false;
      // The start is set again under the transform just applied, which may differ from the one in
      // force when the position was recorded. m_position must still hold the old point here; the
      // next line replaces it.
      m_dc->MoveToEx(m_position.x, m_position.y, nullptr);
      m_position = POINT{r.I32(8), r.I32(12)};
      return m_dc->LineTo(m_position.x, m_position.y);
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT: {
      if (!r.Has(8, 16)) return false;
      const LONG l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
      if (!_ApplyWorld()) return false;
      return type == EMR_ELLIPSE ? m_dc->Ellipse(l, t, rt, b) : m_dc->Rectangle(l, t, rt, b);
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
      if (!r.Has(8, 32)) return false;
      LONG v[8];
      // The box's four sides, then the points that give the start and end directions.
      for (int i = 0; i < 8; ++i) v[i] = r.I32(8 + 4 * i);
      if (!_ApplyWorld()) return false;
      if (type == EMR_ARC) return m_dc->Arc(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      if (type == EMR_CHORD) return m_dc->Chord(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      return m_dc->Pie(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
    case EMR_SETPIXELV:
      if (!r.Has(8, 12)) return false;
      if (!_ApplyWorld()) return false;
      // The result is not used: SetPixel also reports CLR_INVALID for a pixel outside the clip,
      // which is no fault of the record.
      m_dc->SetPixel(r.I32(8), r.I32(12), r.U32(16));
      return true;

    // ---- Text ----
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
      return _Text(r, type == EMR_EXTTEXTOUTW);

    // ---- Bitmaps ----
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      // bounds, dest x, y, cx, cy, rop, src x, y, xform, bk colour, usage, bitmap offsets (84), [src cx, cy]
      if (!r.Has(8, type == EMR_BITBLT ? 92 : 100)) return false;
      const LONG x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
      const DWORD rop = r.U32(40), usage = r.U32(80);
      if (!_ApplyWorld()) return false;
      // This is the size of the bitmap info block, the second of the four fields that start at 84.
      if (r.U32(88) == 0) {
        // No source: a pattern fill with the current brush, or black or white.
        const int64_t right = (int64_t)x + cx, bottom = (int64_t)y + cy;
        if (!FitsLong(right) || !FitsLong(bottom)) return false;
        const RECT area{x, y, (LONG)right, (LONG)bottom};
        // Other raster operations without a source leave the brush null, and the record fails.
        HBRUSH brush = rop == PATCOPY     ? (HBRUSH)m_dc->GetCurrentObject(OBJ_BRUSH)
                       : rop == BLACKNESS ? (HBRUSH)GetStockObject(BLACK_BRUSH)
                       : rop == WHITENESS ? (HBRUSH)GetStockObject(WHITE_BRUSH)
                                          : nullptr;
        return brush && m_dc->FillRect(&area, brush);
      }
      const BITMAPINFO* info;
      const BYTE* bits;
      if (!_Dib(r, 84, usage, info, bits)) return false;
      const LONG xSrc = r.I32(44), ySrc = r.I32(48);
      const LONG cxSrc = type == EMR_STRETCHBLT ? r.I32(100) : cx,
                 cySrc = type == EMR_STRETCHBLT ? r.I32(104) : cy;
      // The source's y counts from its top row; a DIB's from its bottom row.
      const int64_t rows = std::abs(info->bmiHeader.biHeight);
      // For a bitmap of 100 rows, 20 rows from source y 10 start at 100 - 10 - 20 = 70 counted
      // from the bottom.
      const int64_t ySrcDib = rows - ySrc - cySrc;
      if (!FitsLong(ySrcDib)) return false;
      return m_dc->StretchDIBits(x, y, cx, cy, xSrc, (LONG)ySrcDib, cxSrc, cySrc, bits, info, usage, rop) !=
             0;
    }
    case EMR_STRETCHDIBITS: {
      if (!r.Has(8, 72)) return false;
      const DWORD usage = r.U32(64), rop = r.U32(68);
      const BITMAPINFO* info;
      const BYTE* bits;
      if (!_Dib(r, 48, usage, info, bits)) return false;
      if (!_ApplyWorld()) return false;
      // The source y goes through unchanged, as the record holds the arguments of StretchDIBits
      // itself. The destination's size comes last in the record, at 72 and 76.
      return m_dc->StretchDIBits(r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.I32(32), r.I32(36), r.I32(40),
                                 r.I32(44), bits, info, usage, rop) != 0;
    }

    // ---- Objects ----
    case EMR_SELECTOBJECT: {
      if (!r.Has(8, 4)) return false;
      const DWORD index = r.U32(8);
      // The top bit marks a stock object and the rest is its number: 0x80000007 asks for
      // GetStockObject(7), the black pen.
      HGDIOBJ object =
          index & ENHMETA_STOCK_OBJECT ? GetStockObject((int)(index & ~ENHMETA_STOCK_OBJECT)) : _Slot(index);
      return object && m_dc->SelectObject(object) != nullptr;
    }
    case EMR_DELETEOBJECT: {
      if (!r.Has(8, 4)) return false;
      HGDIOBJ& slot = _Slot(r.U32(8));
      if (slot) DeleteObject(slot);
      // Cleared so that Play's final loop does not delete the object a second time. Deleting an
      // empty slot counts as success.
      slot = nullptr;
      return true;
    }
    case EMR_CREATEPEN: {
      if (!r.Has(8, 20)) return false;
      HGDIOBJ& slot = _Slot(r.U32(8));
      // A record may reuse an index that was never deleted; the old object is freed first, or its
      // handle would be lost.
      if (slot) DeleteObject(slot);
      LOGPEN lp{r.U32(12), POINT{r.I32(16), r.I32(20)}, r.U32(24)};
      slot = CreatePenIndirect(&lp);
      return slot != nullptr;
    }
    case EMR_EXTCREATEPEN: {
      // index, four bitmap fields, then the pen: style, width, brush style, colour, hatch, dash count,
      // dashes.
      if (!r.Has(8, 44)) return false;
      const DWORD style = r.U32(28), width = r.U32(32), entries = r.U32(48);
      // ExtCreatePen takes at most 16 dash lengths.
      if (entries > 16 || !r.Has(52, 4 * (size_t)entries)) return false;
      std::vector<DWORD> dashes(entries);
      for (DWORD i = 0; i < entries; ++i) dashes[i] = r.U32(52 + 4 * i);
      UINT brushStyle = r.U32(36);
      // Pattern styles need a bitmap, which is not read here, so the pen falls back to a solid one
      // in the recorded colour.
      if (brushStyle != BS_SOLID && brushStyle != BS_HATCHED && brushStyle != BS_NULL) brushStyle = BS_SOLID;
      const LOGBRUSH lb{brushStyle, r.U32(40), (ULONG_PTR)r.U32(44)};
      HGDIOBJ& slot = _Slot(r.U32(8));
      if (slot) DeleteObject(slot);
      slot = ExtCreatePen(style, width, &lb, entries, entries ? dashes.data() : nullptr);
      return slot != nullptr;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      if (!r.Has(8, 16)) return false;
      UINT style = r.U32(12);
      // The same fallback as for pens: styles that need a bitmap become solid.
      if (style != BS_SOLID && style != BS_HATCHED && style != BS_NULL) style = BS_SOLID;
      const LOGBRUSH lb{style, r.U32(16), (ULONG_PTR)r.U32(20)};
      HGDIOBJ& slot = _Slot(r.U32(8));
      if (slot) DeleteObject(slot);
      slot = CreateBrushIndirect(&lb);
      return slot != nullptr;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      if (!r.Has(8, 24)) return false;
      const DWORD usage = r.U32(12);
      const BITMAPINFO* info;
      const BYTE* bits;
      // Palette indexes are refused because the bitmap below is created with DIB_RGB_COLORS.
      if (!_Dib(r, 16, usage, info, bits) || usage != DIB_RGB_COLORS) return false;
      void* target = nullptr;
      HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &target, nullptr, 0);
      if (!bitmap || !target) return false;
      const BITMAPINFOHEADER& h = info->bmiHeader;
      std::memcpy(target, bits,
                  (size_t)TqDibRowBytes(h.biWidth, h.biBitCount) * (size_t)std::abs(h.biHeight));
      HGDIOBJ& slot = _Slot(r.U32(8));
      if (slot) DeleteObject(slot);
      slot = CreatePatternBrush(bitmap);
      // A pattern brush does not depend on its bitmap once made, so the bitmap can go.
      DeleteObject(bitmap);
      return slot != nullptr;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (!r.Has(12, 92)) return false;
      LOGFONTA lf{};
      lf.lfHeight = r.I32(12), lf.lfWidth = r.I32(16), lf.lfEscapement = r.I32(20);
      lf.lfOrientation = r.I32(24), lf.lfWeight = r.I32(28);
      // Copies eight one-byte fields at once, from lfItalic to lfPitchAndFamily; they lie in the
      // same order in the record.
      std::memcpy(&lf.lfItalic, r.p + 32, 8);
      // Stops one short of the array's end, so the zero from the initialisation still closes a
      // name that fills it.
      for (int i = 0; i < LF_FACESIZE - 1; ++i) {
        const WCHAR c = (WCHAR)(r.p[40 + 2 * i] | (r.p[41 + 2 * i] << 8));
        if (!c) break;
        lf.lfFaceName[i] = TqEmfAnsiFromWide(c);
      }
      HGDIOBJ& slot = _Slot(r.U32(8));
      if (slot) DeleteObject(slot);
      slot = CreateFontIndirectA(&lf);
      return slot != nullptr;
    }

    // ---- State ----
    case EMR_SETMAPMODE:
      // The mapping records below change m_rec alone; the target sees the effect at the next
      // _ApplyWorld.
      return r.Has(8, 4) && m_rec.SetMapMode((int)r.U32(8)) != 0;
    case EMR_SETWINDOWEXTEX:
      return r.Has(8, 8) && m_rec.SetWindowExtEx(r.I32(8), r.I32(12), nullptr);
    case EMR_SETWINDOWORGEX:
      return r.Has(8, 8) && m_rec.SetWindowOrgEx(r.I32(8), r.I32(12), nullptr);
    case EMR_SETVIEWPORTEXTEX:
      return r.Has(8, 8) && m_rec.SetViewportExtEx(r.I32(8), r.I32(12), nullptr);
    case EMR_SETVIEWPORTORGEX:
      return r.Has(8, 8) && m_rec.SetViewportOrgEx(r.I32(8), r.I32(12), nullptr);
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      if (!r.Has(8, 16)) return false;
      const LONG xNum = r.I32(8), xDen = r.I32(12), yNum = r.I32(16), yDen = r.I32(20);
      if (!xDen || !yDen) return false;
      const bool viewport = type == EMR_SCALEVIEWPORTEXTEX;
      const SIZE e = viewport ? m_rec.State().viewportExt : m_rec.State().windowExt;
      // Multiplies in 64 bits before dividing, so the product cannot overflow and the ratio is not
      // cut to a whole number first: 1000 scaled by 3/4 gives 3000 / 4 = 750.
      const int cx = (int)((int64_t)e.cx * xNum / xDen), cy = (int)((int64_t)e.cy * yNum / yDen);
      return viewport ? m_rec.SetViewportExtEx(cx, cy, nullptr) : m_rec.SetWindowExtEx(cx, cy, nullptr);
    }
    case EMR_SETWORLDTRANSFORM: {
      if (!r.Has(8, 24)) return false;
      XFORM xf;
      // Copied out because the record is plain bytes; the six floats take 24 bytes.
      std::memcpy(&xf, r.p + 8, sizeof xf);
      return m_rec.SetWorldTransform(&xf);
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      if (!r.Has(8, 28)) return false;
      XFORM xf;
      std::memcpy(&xf, r.p + 8, sizeof xf);
      // The mode follows the matrix, at 8 + 24 = 32.
      return m_rec.ModifyWorldTransform(&xf, r.U32(32));
    }
    // Both devices are saved together, so that one relative restore brings mapping and drawing
    // state back in step.
    case EMR_SAVEDC:
      m_rec.SaveDC();
      if (!m_dc->SaveDC()) return false;
      ++m_depth;
      return true;
    case EMR_RESTOREDC: {
      if (!r.Has(8, 4)) return false;
      const LONG relative = r.I32(8);
      // Only saves made by this metafile can be restored.
      if (relative >= 0 || -relative > m_depth) return false;
      m_rec.RestoreDC(relative);
      m_dc->RestoreDC(relative);
      m_depth += relative;
      return true;
    }
    case EMR_SETBKMODE:
      // Drawing attributes need no mapping and go straight to the target.
      return r.Has(8, 4) && m_dc->SetBkMode((int)r.U32(8)) != 0;
    case EMR_SETPOLYFILLMODE:
      return r.Has(8, 4) && m_dc->SetPolyFillMode((int)r.U32(8)) != 0;
    case EMR_SETROP2:
      return r.Has(8, 4) && m_dc->SetROP2((int)r.U32(8)) != 0;
    case EMR_SETSTRETCHBLTMODE:
      return r.Has(8, 4) && m_dc->SetStretchBltMode((int)r.U32(8)) != 0;
    case EMR_SETTEXTALIGN:
      if (!r.Has(8, 4)) return false;
      // The call returns the previous alignment, for which 0 is an ordinary value, so it is not
      // read as a failure.
      m_dc->SetTextAlign(r.U32(8));
      return true;
    case EMR_SETTEXTCOLOR:
      if (!r.Has(8, 4)) return false;
      m_dc->SetTextColor(r.U32(8));
      return true;
    case EMR_SETBKCOLOR:
      if (!r.Has(8, 4)) return false;
      m_dc->SetBkColor(r.U32(8));
      return true;

    // ---- Clipping ----
    case EMR_INTERSECTCLIPRECT:
      if (!r.Has(8, 16)) return false;
      // This rectangle is in logical units, unlike those of a region record, so the target's
      // transform has to be in place first.
      if (!_ApplyWorld()) return false;
      return m_dc->IntersectClipRect(r.I32(8), r.I32(12), r.I32(16), r.I32(20)) != ERROR;
    case EMR_EXTSELECTCLIPRGN:
      return _ClipRegion(r);

    default:
      return true;  // records that change nothing drawn here are skipped
  }
}

}  // namespace

// Plays the metafile into a rectangle in the target's logical units. FALSE means a missing
// argument, an unusable header or at least one failed record; the others may still have been
// drawn.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect) {
  const std::vector<BYTE>* bytes = TqEmfBytes(metafile);
  if (!dc || !bytes || !rect) return FALSE;
  ENHMETAHEADER header{};
  // Copies no more than the size the header record states, so fields that a shorter header lacks
  // stay zero.
  std::memcpy(&header, bytes->data(), std::min<size_t>(TqEmfU32(bytes->data() + 4), sizeof header));
  // The player divides by the millimetres, and a device without pixels would give the frame no
  // size.
  if (header.szlDevice.cx <= 0 || header.szlDevice.cy <= 0 || header.szlMillimeters.cx <= 0 ||
      header.szlMillimeters.cy <= 0)
    return FALSE;
  // An empty rectangle would make the mapping degenerate and fail the drawing records, so it
  // counts as success here. A reversed rectangle passes and mirrors the picture.
  if (rect->right == rect->left || rect->bottom == rect->top) return TRUE;  // nothing to draw into
  Player player(dc, *bytes, *rect, header);
  return player.Play() ? TRUE : FALSE;
}
