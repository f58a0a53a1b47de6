// Windows metafiles (WMF): 16-bit GDI records, with or without the placeable
// header, played as GDI calls on a memory DC the size of the picture.
//
// The picture's size comes from the placeable header's bounding box and
// units per inch (at 96 pixels per inch), else from the first window extent
// the records set (one unit a pixel), within the decoders' pixel budget. The window origin and extent records
// map onto that picture; records that cannot be played are left out, as the enhanced-metafile player does.
// Every size and count is checked against the record it comes from before it is used.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/TqTextCodec.h"
#include "platform/emf/EmfText.h"
#include "platform/emf/WinMetaFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/TqDibCodec.h"
#include "platform/image/PLAnyPicDecoder.h"

namespace {

// Turns metafile bytes into pixels in two passes over the same records. Layout checks the headers
// and settles the picture's box and pixel size, scanning the records for a window extent when
// there is no placeable header. TqRasterizeWinMetaFile then maps that box onto a white bitmap and
// hands the records to WmfPlayer, which issues one GDI call or none for a record.
// TqWinMetaFileSize stops after Layout, so both entry points agree on the size. The input bytes
// are read in place and must stay alive during the call.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kHeaderBytes = 18;
constexpr LONG kMaxSide = 16384;

// Built byte by byte, low byte first, so records may start at an odd address.
uint16_t U16(const BYTE* p) { return (uint16_t)(p[0] | p[1] << 8); }
int16_t I16(const BYTE* p) { return (int16_t)U16(p); }
// Both halves are widened before the shift, so a set top bit does not overflow an int.
uint32_t U32(const BYTE* p) { return (uint32_t)U16(p) | (uint32_t)U16(p + 2) << 16; }

// One record's parameters (after size and function), with checked reads.
struct Params {
  const BYTE* p;
  size_t bytes;
  // The reads below do not check anything themselves: callers ask Has first, counting words from
  // the start of the parameters. L takes two words, so L(3) needs Has(5).
  bool Has(size_t words) const { return words * 2 <= bytes; }
  int16_t I(size_t word) const { return I16(p + 2 * word); }
  uint16_t U(size_t word) const { return U16(p + 2 * word); }
  uint32_t L(size_t word) const { return U32(p + 2 * word); }
};

// Function numbers that are not listed here reach the default case of _Record and draw nothing.
enum : uint16_t {
  kEof = 0x0000,
  kSaveDC = 0x001E,
  kRestoreDC = 0x0127,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetTextColor = 0x0209,
  kSetTextAlign = 0x012E,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kMoveTo = 0x0214,
  kLineTo = 0x0213,
  kRectangle = 0x041B,
  kEllipse = 0x0418,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kPolyPolygon = 0x0538,
  kIntersectClipRect = 0x0416,
  kCreatePen = 0x02FA,
  kCreateBrush = 0x02FC,
  kCreateFont = 0x02FB,
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kDibCreatePatternBrush = 0x0142,
  kCreateRegion = 0x06FF,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kTextOut = 0x0521,
  kExtTextOut = 0x0A32,
  kStretchDib = 0x0F43,
  kDibStretchBlt = 0x0B41,
  kDibBitBlt = 0x0940,
};

// Plays records on a DC that the caller owns and has already mapped to the picture. Records name
// objects by their slot number in m_objects, while m_created owns the GDI handles until the player
// is destroyed.
class WmfPlayer {
 public:
  WmfPlayer(HDC dc, size_t objects) : m_dc(dc), m_objects(objects) {}
  ~WmfPlayer() {
    // Deleting works only once the DC no longer has these objects selected, so the caller must
    // restore the DC before the player goes out of scope.
    for (HGDIOBJ object : m_created) DeleteObject(object);
  }

  // Returns false only for a record whose size is impossible; what was drawn before it stays on
  // the DC. Running out of bytes without an end record still counts as success.
  bool Play(const BYTE* records, size_t bytes) {
    size_t at = 0;
    while (at + 6 <= bytes) {
      const uint32_t words = U32(records + at);
      const uint16_t function = U16(records + at + 4);
      if (function == kEof) break;
      // Fewer than three words cannot hold size and function, and a size of 0 would keep the loop
      // on the same record for ever. The comparison is made in words so that doubling a huge size
      // cannot overflow: with 10 bytes left, at most 5 words pass.
      if (words < 3 || words > (bytes - at) / 2) return false;  // a record past the end
      _Record(function, Params{records + at + 6, (size_t)words * 2 - 6});
      at += (size_t)words * 2;
    }
    while (m_depth > 0) RestoreDC(m_dc, -1), --m_depth;
    return true;
  }

 private:
  // Creates take the lowest free slot, whether or not they can be played here.
  void _Store(HGDIOBJ object) {
    // Recorded before a slot is looked for, so the object is freed even when the table is full.
    if (object) m_created.push_back(object);
    // A null object takes a slot too, because later records count on the numbering. After a font,
    // a palette and a pen, the pen must be number 2 although the palette is not played.
    for (Slot& slot : m_objects)
      if (!slot.used) {
        slot = Slot{true, object};
        return;
      }
  }

  static bool Points(const Params& p, size_t countWord, std::vector<POINT>& out) {
    if (!p.Has(countWord + 1)) return false;
    const size_t n = p.U(countWord);
    // The count comes from the file, so the points are checked against the record before memory is
    // taken for them. Here x precedes y, unlike in most other records.
    if (!p.Has(countWord + 1 + 2 * n)) return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) out[i] = POINT{p.I(countWord + 1 + 2 * i), p.I(countWord + 2 + 2 * i)};
    return true;
  }

  // A packed DIB at a word offset of the record, copied so that its header is aligned.
  static bool Dib(const Params& p, size_t word, std::vector<uint32_t>& storage, const BITMAPINFO*& info,
                  const BYTE*& bits) {
    // On success info and bits point into storage, which must therefore outlive the drawing call.
    if (!p.Has(word)) return false;
    const size_t at = word * 2, size = p.bytes - at;
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    storage.assign((size + 3) / 4, 0);
    std::memcpy(storage.data(), p.p + at, size);
    info = reinterpret_cast<const BITMAPINFO*>(storage.data());
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The height is limited on both sides before std::abs is applied; a negative one, meaning rows
    // stored from the top, is accepted.
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biWidth > 65535 || h.biHeight == 0 ||
        h.biHeight > 65535 || h.biHeight < -65535 || !TqDibBitCountSupported(h.biBitCount) ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
      return false;
    // Between header and pixels lie either three colour masks or the palette. A 40-byte header
    // with 256 colours puts the pixels at 40 + 4 * 256 = 1064.
    const size_t colours = h.biCompression == BI_BITFIELDS ? 3 : (h.biBitCount <= 8 ? TqDibColorCount(h) : 0);
    const size_t offBits = h.biSize + 4 * colours;
    if (offBits > size) return false;
    // Computed in 64 bits: 65535 rows of 65535 pixels at 32 bits are about 17 billion bytes, more
    // than 32 bits can hold.
    const uint64_t need = (uint64_t)TqDibRowBytes(h.biWidth, h.biBitCount) * (uint64_t)std::abs(h.biHeight);
    if (need > size - offBits) return false;
    bits = reinterpret_cast<const BYTE*>(storage.data()) + offBits;
    return true;
  }

  // The record's bytes are Windows-1252; the DC takes them as a narrow text
  // in UTF-8, with values per byte.
  void _Text(int x, int y, const BYTE* text, size_t count, UINT options, const RECT* rect,
             const std::vector<INT>* dx) {
    const std::basic_string<uint16_t> units =
        TqToUtf16(std::string_view(reinterpret_cast<const char*>(text), count), ETqEncoding::Windows1252);
    std::string narrow;
    std::vector<INT> narrowDx;
    // The advances are passed on only if there is one for each character. They have to be rebuilt
    // along with the text, since a character such as é takes one byte in the record but two in
    // UTF-8.
    TqEmfNarrowFromWide(units.data(), units.size(), dx && dx->size() >= count ? dx->data() : nullptr, false,
                        narrow, narrowDx);
    ExtTextOutA(m_dc, x, y, options, rect, narrow.data(), (UINT)narrow.size(),
                narrowDx.empty() ? nullptr : narrowDx.data());
  }

  // Plays one record. Most records store the arguments of the GDI call in reverse, which is why
  // the indexes run downwards: a rectangle is stored as bottom, right, top, left. A record too
  // short for its arguments is skipped, but a create still stores null to keep the slot numbers in
  // step.
  void _Record(uint16_t function, const Params& p) {
    std::vector<POINT> points;
    switch (function) {
      case kSaveDC:
        if (SaveDC(m_dc)) ++m_depth;
        break;
      // Absolute levels (positive numbers) are ignored, and so is -3 at a depth of 2: either could
      // undo the state the caller saved before playing.
      case kRestoreDC:
        // Only the saves made by records are undone.
        if (p.Has(1) && p.I(0) < 0 && -p.I(0) <= m_depth && RestoreDC(m_dc, p.I(0))) m_depth += p.I(0);
        break;
      case kSetBkColor:
        // The top byte is cleared so that GDI takes the value as plain RGB, not as a palette
        // reference.
        if (p.Has(2)) SetBkColor(m_dc, p.L(0) & 0x00FFFFFF);
        break;
      case kSetTextColor:
        if (p.Has(2)) SetTextColor(m_dc, p.L(0) & 0x00FFFFFF);
        break;
      case kSetBkMode:
        if (p.Has(1) && (p.U(0) == TRANSPARENT || p.U(0) == OPAQUE)) SetBkMode(m_dc, p.U(0));
        break;
      case kSetRop2:
        if (p.Has(1) && p.U(0) >= 1 && p.U(0) <= 16) SetROP2(m_dc, p.U(0));
        break;
      case kSetPolyFillMode:
        if (p.Has(1) && (p.U(0) == ALTERNATE || p.U(0) == WINDING)) SetPolyFillMode(m_dc, p.U(0));
        break;
      case kSetTextAlign:
        if (p.Has(1))
          SetTextAlign(m_dc, p.U(0) & (TA_UPDATECP | TA_CENTER | TA_RIGHT | TA_BASELINE | TA_BOTTOM));
        break;
      case kSetWindowOrg:
        if (p.Has(2)) SetWindowOrgEx(m_dc, p.I(1), p.I(0), nullptr);
        break;
      case kSetWindowExt:
        // A zero extent cannot be mapped, so the previous one stays in force. The viewport is left
        // alone, so a new extent is again stretched over the whole picture.
        if (p.Has(2) && p.I(0) != 0 && p.I(1) != 0) SetWindowExtEx(m_dc, p.I(1), p.I(0), nullptr);
        break;
      case kMoveTo:
        if (p.Has(2)) MoveToEx(m_dc, p.I(1), p.I(0), nullptr);
        break;
      case kLineTo:
        if (p.Has(2)) LineTo(m_dc, p.I(1), p.I(0));
        break;
      case kRectangle:
        if (p.Has(4)) Rectangle(m_dc, p.I(3), p.I(2), p.I(1), p.I(0));
        break;
      case kEllipse:
        if (p.Has(4)) Ellipse(m_dc, p.I(3), p.I(2), p.I(1), p.I(0));
        break;
      case kIntersectClipRect:
        if (p.Has(4)) IntersectClipRect(m_dc, p.I(3), p.I(2), p.I(1), p.I(0));
        break;
      case kPolygon:
        if (Points(p, 0, points) && points.size() >= 2) Polygon(m_dc, points.data(), (int)points.size());
        break;
      case kPolyline:
        if (Points(p, 0, points) && points.size() >= 2) Polyline(m_dc, points.data(), (int)points.size());
        break;
      // Holds the number of polygons, a point count for each, then all the points. Two polygons of
      // 3 and 4 points have their points from word 3 on and need 1 + 2 + 2 * 7 = 17 words.
      case kPolyPolygon: {
        if (!p.Has(1)) break;
        const size_t polygons = p.U(0);
        if (!p.Has(1 + polygons)) break;
        std::vector<INT> counts(polygons);
        size_t total = 0;
        for (size_t i = 0; i < polygons; ++i) total += counts[i] = p.U(1 + i);
        if (!polygons || !p.Has(1 + polygons + 2 * total)) break;
        points.resize(total);
        for (size_t i = 0; i < total; ++i)
          points[i] = POINT{p.I(1 + polygons + 2 * i), p.I(2 + polygons + 2 * i)};
        PolyPolygon(m_dc, points.data(), counts.data(), (int)polygons);
        break;
      }
      case kCreatePen: {
        if (!p.Has(5)) return _Store(nullptr);
        // The width is a point of which only x counts, so word 2 is passed over and the colour
        // starts at word 3. The mask keeps the line style and drops the cap and join bits.
        const LOGPEN pen{UINT(p.U(0) & 0xFF), POINT{p.I(1), 0}, p.L(3) & 0x00FFFFFF};
        _Store(pen.lopnStyle <= PS_INSIDEFRAME ? CreatePenIndirect(&pen) : nullptr);
        break;
      }
      case kCreateBrush: {
        if (!p.Has(4)) return _Store(nullptr);
        const LOGBRUSH brush{p.U(0), p.L(1) & 0x00FFFFFF, p.U(3)};
        // Pattern styles are refused because GDI would take lbHatch as a handle or pointer, which
        // a number from the file is not.
        const bool known = brush.lbStyle == BS_SOLID || brush.lbStyle == BS_NULL ||
                           (brush.lbStyle == BS_HATCHED && brush.lbHatch <= HS_DIAGCROSS);
        _Store(known ? CreateBrushIndirect(&brush) : nullptr);
        break;
      }
      case kCreateFont: {
        // Nine words are five numbers and eight single bytes, 18 bytes in all. The face name
        // follows and may be missing.
        if (!p.Has(9)) return _Store(nullptr);
        LOGFONTA font{};
        font.lfHeight = p.I(0), font.lfWidth = p.I(1), font.lfEscapement = p.I(2),
        font.lfOrientation = p.I(3);
        font.lfWeight = p.I(4);
        const BYTE* bytes = p.p + 10;
        font.lfItalic = bytes[0], font.lfUnderline = bytes[1], font.lfStrikeOut = bytes[2];
        font.lfCharSet = bytes[3], font.lfOutPrecision = bytes[4], font.lfClipPrecision = bytes[5];
        font.lfQuality = bytes[6], font.lfPitchAndFamily = bytes[7];
        // Has(9) keeps the subtraction from wrapping below zero. One byte is held back for the
        // closing null, as the name in the record need not have one.
        const size_t faceBytes = std::min<size_t>(p.bytes - 18, sizeof font.lfFaceName - 1);
        std::memcpy(font.lfFaceName, p.p + 18, faceBytes);
        font.lfFaceName[faceBytes] = 0;
        _Store(CreateFontIndirectA(&font));
        break;
      }
      case kCreatePalette:
      case kCreatePatternBrush:
      case kDibCreatePatternBrush:
      case kCreateRegion:
        _Store(nullptr);  // holds its slot; nothing here draws with it
        break;
      case kSelectObject:
        // A slot that is empty or holds something that is not played leaves the current object
        // selected.
        if (p.Has(1) && p.U(0) < m_objects.size() && m_objects[p.U(0)].object)
          SelectObject(m_dc, m_objects[p.U(0)].object);
        break;
      case kDeleteObject:
        // The object may still be selected: it is freed when playing ends.
        if (p.Has(1) && p.U(0) < m_objects.size()) m_objects[p.U(0)] = Slot{};
        break;
      // The text is padded to whole words and y and x come after it. Five characters fill words 1
      // to 3, y is word 4 and x word 5. A negative count is taken as 0.
      case kTextOut: {
        if (!p.Has(1)) break;
        const size_t count = (size_t)std::max<int>(0, p.I(0)), words = (count + 1) / 2;
        if (!p.Has(1 + words + 2)) break;
        _Text(p.I(2 + words), p.I(1 + words), p.p + 2, count, 0, nullptr, nullptr);
        break;
      }
      case kExtTextOut: {
        if (!p.Has(4)) break;
        const int y = p.I(0), x = p.I(1);
        const size_t count = (size_t)std::max<int>(0, p.I(2));
        const UINT options = p.U(3);
        size_t word = 4;
        RECT rect{};
        // The rectangle is in the record only when one of these options is set, so it decides
        // where the text begins. It is stored left, top, right, bottom.
        const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
          if (!p.Has(8)) break;
          rect = RECT{p.I(4), p.I(5), p.I(6), p.I(7)};
          word = 8;
        }
        if (!p.Has(word + (count + 1) / 2)) break;
        const BYTE* text = p.p + 2 * word;
        word += (count + 1) / 2;
        std::vector<INT> dx;
        // The advances are optional; without a full set dx stays empty and _Text lets the font
        // space the characters. For three characters after a rectangle, the text is in words 8 and
        // 9 and the advances in 10 to 12.
        if (p.Has(word + count)) {
          dx.resize(count);
          for (size_t i = 0; i < count; ++i) dx[i] = p.I(word + i);
        }
        _Text(x, y, text, count, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, &dx);
        break;
      }
      case kStretchDib: {
        std::vector<uint32_t> storage;
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        // Words 0 and 1 are the raster operation, words 3 to 10 the source and target boxes in
        // reverse, and the DIB starts at word 11.
        if (!p.Has(11) || !Dib(p, 11, storage, info, bits)) break;
        StretchDIBits(m_dc, p.I(10), p.I(9), p.I(8), p.I(7), p.I(6), p.I(5), p.I(4), p.I(3), bits, info,
                      DIB_RGB_COLORS, p.L(0));
        break;
      }
      case kDibStretchBlt: {
        std::vector<uint32_t> storage;
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        // The boxes sit one word earlier than in kStretchDib, and the DIB starts at word 10. A
        // record that carries no bitmap fails in Dib and is left out.
        if (!p.Has(10) || !Dib(p, 10, storage, info, bits)) break;
        StretchDIBits(m_dc, p.I(9), p.I(8), p.I(7), p.I(6), p.I(5), p.I(4), p.I(3), p.I(2), bits, info,
                      DIB_RGB_COLORS, p.L(0));
        break;
      }
      case kDibBitBlt: {
        std::vector<uint32_t> storage;
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        if (!p.Has(8) || !Dib(p, 8, storage, info, bits)) break;
        // There is no separate source size, so words 5 and 4 serve as width and height of both
        // boxes and nothing is scaled.
        StretchDIBits(m_dc, p.I(7), p.I(6), p.I(5), p.I(4), p.I(3), p.I(2), p.I(5), p.I(4), bits, info,
                      DIB_RGB_COLORS, p.L(0));
        break;
      }
      default:
        break;  // records that draw nothing here
    }
  }

  struct Slot {
    // Used with a null object marks a slot taken by something that is not played.
    bool used = false;
    HGDIOBJ object = nullptr;
  };
  HDC m_dc;
  std::vector<Slot> m_objects;
  // Owns the handles; slots only refer to them, so clearing a slot frees nothing.
  std::vector<HGDIOBJ> m_created;
  // Saves made by records and not yet restored.
  int m_depth = 0;
};

}  // namespace

namespace {

// Where the records start, the object table's size and the picture's box and size.
struct SLayout {
  // Points into the caller's data.
  const BYTE* records = nullptr;
  size_t bytes = 0;
  size_t objects = 0;
  int16_t box[4] = {0, 0, 0, 0};  // left, top, right, bottom in metafile units
  LONG width = 0, height = 0;
};

// Fills layout from the headers and, if need be, the records. On failure error says why and layout
// may be partly filled.
bool Layout(const unsigned char* data, size_t size, SLayout& layout, std::string& error) {
  if (!data) {
    error = "no data";
    return false;
  }
  size_t at = 0;
  bool placeable = false;
  uint16_t inch = 0;
  int16_t* box = layout.box;
  if (size >= kPlaceableBytes && U32(data) == kPlaceableKey) {
    placeable = true;
    for (int i = 0; i < 4; ++i) box[i] = I16(data + 6 + 2 * i);
    inch = U16(data + 14);
    at = kPlaceableBytes;
  }
  // A header of nine words is the 18 bytes of kHeaderBytes. At this point at never exceeds size,
  // so the subtraction cannot wrap.
  if (size - at < kHeaderBytes || (U16(data + at) != 1 && U16(data + at) != 2) || U16(data + at + 2) != 9) {
    error = "not a Windows metafile";
    return false;
  }
  layout.objects = U16(data + at + 10);
  layout.records = data + at + kHeaderBytes;
  layout.bytes = size - at - kHeaderBytes;
  const BYTE* records = layout.records;
  const size_t bytes = layout.bytes;

  double w = 0, h = 0;
  if (placeable) {
    if (!inch) {
      error = "the placeable header gives no units per inch";
      return false;
    }
    // The corners may come in either order. A box 1440 units wide at 1440 units per inch gives 96
    // pixels.
    w = std::fabs((double)box[2] - box[0]) * 96.0 / inch;
    h = std::fabs((double)box[3] - box[1]) * 96.0 / inch;
  } else {
    // The first window extent and origin the records set frame the picture.
    for (size_t r = 0; r + 6 <= bytes;) {
      const uint32_t words = U32(records + r);
      const uint16_t function = U16(records + r + 4);
      // The same size test as in Play, but here a bad record just ends the search; Play reports
      // it.
      if (function == kEof || words < 3 || words > (bytes - r) / 2) break;
      // Five words are size, function, height and width. Once a width is found, later extents and
      // origins are ignored, since they belong to the drawing rather than to the frame.
      if (function == kSetWindowExt && words >= 5 && !w) {
        h = std::abs(I16(records + r + 6)), w = std::abs(I16(records + r + 8));
        box[3] = I16(records + r + 6), box[2] = I16(records + r + 8);
      } else if (function == kSetWindowOrg && words >= 5 && !w) {
        box[1] = I16(records + r + 6), box[0] = I16(records + r + 8);
      }
      r += (size_t)words * 2;
    }
    // Until here box[2] and box[3] hold the extent; adding the origin makes them corners. Origin
    // (10, 20) with extent (100, 50) gives 10, 20, 110, 70. The extent keeps its sign, so a
    // negative one still mirrors the picture.
    if (w) box[2] = (int16_t)(box[0] + box[2]), box[3] = (int16_t)(box[1] + box[3]);
  }
  if (!(w >= 0.5 && h >= 0.5 && w <= kMaxSide && h <= kMaxSide)) {
    error = "the picture is empty or too large";
    return false;
  }
  // Beyond the decoders' pixel budget the picture is drawn smaller, its shape kept.
  if (w * h > (double)kEmfRasterPixelBudget) {
    // The root spreads the reduction over both sides: at four times the budget f is 0.5 and each
    // side is halved. Rounding down keeps the product within the budget.
    const double f = std::sqrt((double)kEmfRasterPixelBudget / (w * h));
    w = std::max(1.0, std::floor(w * f)), h = std::max(1.0, std::floor(h * f));
  }
  // The lower limit of 0.5 checked above rounds to 1, so neither side becomes 0.
  layout.width = (LONG)std::lround(w);
  layout.height = (LONG)std::lround(h);
  return true;
}

}  // namespace

bool TqWinMetaFileSize(const unsigned char* data, size_t size, LONG& width, LONG& height) {
  SLayout layout;
  std::string error;
  if (!Layout(data, size, layout, error)) return false;
  width = layout.width, height = layout.height;
  return true;
}

bool TqRasterizeWinMetaFile(const unsigned char* data, size_t size, std::vector<unsigned char>& rows,
                            LONG& width, LONG& height, std::string& error) {
  SLayout layout;
  if (!Layout(data, size, layout, error)) return false;
  width = layout.width, height = layout.height;
  const int16_t* box = layout.box;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // A positive height makes the rows run from the bottom up, the order promised to the caller.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool ok = dc && bitmap && bits;
  if (ok) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT area{0, 0, width, height};
    // Painted while the DC still maps one unit to one pixel, as area is in pixels.
    FillRect(dc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Declared first so that its objects are freed after the DC lets go of them.
    WmfPlayer player(dc, layout.objects);
    // One restore to this level also undoes saves left open when Play gives up early, and takes
    // the records' objects out of the DC before player deletes them.
    const int saved = SaveDC(dc);
    // Must come before the extents, which GDI ignores in the default mapping mode. A box from 0 to
    // 1440 on 96 pixels then puts x = 720 at pixel 48.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, box[0], box[1], nullptr);
    SetWindowExtEx(dc, box[2] - box[0] ? box[2] - box[0] : 1, box[3] - box[1] ? box[3] - box[1] : 1, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, width, height, nullptr);
    ok = player.Play(layout.records, layout.bytes);
    RestoreDC(dc, saved);
    // GDI may batch its drawing; the pixels are complete in bits only after the flush.
    GdiFlush();
    if (ok) {
      const size_t n = (size_t)TqDibRowBytes(width, 24) * (size_t)height;
      // Copied now because bits belongs to the bitmap and goes away with it.
      rows.assign((const BYTE*)bits, (const BYTE*)bits + n);
    } else {
      error = "a record runs past the end of the file";
    }
    // A bitmap cannot be deleted properly while it is selected into a DC.
    SelectObject(dc, old);
  } else {
    error = "no memory for the picture";
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return ok;
}
