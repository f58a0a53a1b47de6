/*
 * Records GDI calls as EMF records. State setters run the base device first and add no record
 * where it reports failure, so the DC's own state and the recorded one stay in step; drawing calls
 * paint nothing, but widen the picture's bounds and write a record. Records go through Writer into
 * one buffer, and a pen, brush or font is written on first use and named by an index afterwards.
 * The constructor reserves the header; Finish closes the buffer, completes the header from the
 * gathered bounds, counts and device sizes, and hands the bytes over. Calls are recorded only
 * while _Recording() holds.
 */
#include "platform/emf/TqEmfDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/TqTextCodec.h"
#include "platform/emf/EmfText.h"
#include "platform/gdi/TqDibCodec.h"

// Records are built in one growing buffer; the header (record 1) is written
// first with placeholders and completed by Finish.
class TqEmfDevice::Writer {
 public:
  // Callers keep offsets into this buffer and not pointers, since an append may move it.
  std::vector<BYTE> bytes;
  // Records closed by End, the header included; Finish stores the number as nRecords.
  DWORD records = 0;

  // Writes the type and a zero in place of the size, and returns the record's offset for End.
  // Records cannot nest: one begun before the last is ended would become part of its bytes.
  size_t Begin(DWORD type) {
    const size_t at = bytes.size();
    U32(type);
    U32(0);
    return at;
  }
  // Pads to a multiple of 4 and then fills in the size, padding included. Three 16-bit values
  // after the 8-byte head make 14 bytes, stored as 16.
  void End(size_t at) {
    while (bytes.size() % 4) bytes.push_back(0);
    Set32(at + 4, (DWORD)(bytes.size() - at));
    ++records;
  }
  // Written byte by byte, so the order is little-endian whatever the host: 0x01020304 goes out as
  // 04 03 02 01.
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((BYTE)(v >> (8 * i)));
  }
  void I32(LONG v) { U32((DWORD)v); }
  // Keeps the low 16 bits, so -2 becomes FE FF; coordinates must have passed Fits16 first.
  void I16(int v) {
    bytes.push_back((BYTE)v);
    bytes.push_back((BYTE)((unsigned)v >> 8));
  }
  void F32(FLOAT f) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Rect(const RECT& r) { I32(r.left), I32(r.top), I32(r.right), I32(r.bottom); }
  void Raw(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void Align4() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  void Set32(size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = (BYTE)(v >> (8 * i));
  }
};

namespace {

constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
constexpr size_t kLogFontWBytes = 92;
constexpr size_t kLogFontPanoseBytes = 320;  // the font record's classic size
// A polygon clip region is stored as rectangles of whole pixels; beyond this
// area its bounding box stands in for it.
constexpr int64_t kMaxScanArea = 4 * 1024 * 1024;

// Stock objects need no create record: their number with the top bit set names them in any
// metafile, so stock object 4 gives 0x80000004. A handle that matches none returns false and
// leaves index as it was.
bool StockIndex(HGDIOBJ handle, DWORD& index) {
  for (int i = 0; i < kStockCount; ++i) {
    if (i == 9) continue;  // no stock object 9
    if (GetStockObject(i) == handle) {
      index = ENHMETA_STOCK_OBJECT | (DWORD)i;
      return true;
    }
  }
  return false;
}

bool Fits16(const POINT* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i].x < -32768 || p[i].x > 32767 || p[i].y < -32768 || p[i].y > 32767) return false;
  return true;
}

// The rectangles of whole pixels covered by a region, rows of equal runs merged.
std::vector<RECT> RegionRects(const TqRegionObject& region) {
  const RECT box = region.Box();
  if (box.right <= box.left || box.bottom <= box.top) return {};
  // A box of 2048 x 2048 pixels is exactly the limit and is still scanned; a larger one would cost
  // too many Contains calls, at least one for each pixel.
  if (region.m_isRect || (int64_t)(box.right - box.left) * (box.bottom - box.top) > kMaxScanArea)
    return {box};
  std::vector<RECT> rects;
  std::vector<std::pair<LONG, LONG>> previous;
  size_t previousStart = 0;
  for (LONG y = box.top; y < box.bottom; ++y) {
    std::vector<std::pair<LONG, LONG>> runs;
    for (LONG x = box.left; x < box.right;) {
      if (!region.Contains(x, y)) {
        ++x;
        continue;
      }
      LONG end = x + 1;
      while (end < box.right && region.Contains(end, y)) ++end;
      runs.push_back({x, end});
      x = end;
    }
    if (!runs.empty() && runs == previous) {
      // A row equal to the one above lengthens that row's rectangles. An L made of 20 x 10 pixels
      // over 10 x 10 thus gives {0,0,20,10} and {0,10,10,20} instead of 20 strips.
      for (size_t i = previousStart; i < rects.size(); ++i) rects[i].bottom = y + 1;
      continue;
    }
    // An empty row also passes here and clears previous, so equal rows on both sides of a gap stay
    // separate rectangles.
    previousStart = rects.size();
    for (const auto& r : runs) rects.push_back(RECT{r.first, y, r.second, y + 1});
    previous = std::move(runs);
  }
  return rects;
}

}  // namespace

// Copies the capabilities out of the reference DC, or out of a screen DC held just for that, and
// writes the header record with its description. The other header fields stay zero until Finish.
TqEmfDevice::TqEmfDevice(HDC reference, const RECT* frame, LPCSTR description)
    : TqDevice(eMetafile), m_writer(std::make_unique<Writer>()) {
  HDC screen = reference ? nullptr : GetDC(nullptr);
  TqDevice* source = reference ? reference : screen;
  for (int i = 0; i < 128 && source; ++i) m_caps[i] = source->GetDeviceCaps(i);
  if (screen) ReleaseDC(nullptr, screen);
  if (frame) {
    m_hasFrame = true;
    m_frame = *frame;
  }
  Writer& w = *m_writer;
  const size_t at = w.Begin(EMR_HEADER);
  w.Zeros(sizeof(ENHMETAHEADER) - 8);
  // The description: two texts ended by a null each, and a final null.
  std::vector<WCHAR> text;
  if (description) {
    std::string bytes;
    // Reading stops after two nulls in a row or 1024 bytes, so the caller's description must end
    // with two nulls or have that many readable bytes.
    for (int i = 0, nulls = 0; i < 1024 && nulls < 2; ++i) {
      const char c = description[i];
      nulls = c ? 0 : nulls + 1;
      bytes += c;
    }
    // Each text is a narrow text of its own.
    for (size_t start = 0, i = 0; i <= bytes.size(); ++i) {
      // Each null closes a text, and the step past the last byte picks up a text that was cut off.
      // App, null, Pic, null, null is 9 bytes and becomes 9 units, the last null closing an empty
      // text.
      if (i < bytes.size() && bytes[i]) continue;
      for (uint16_t unit : TqNarrowToUtf16(std::string_view(bytes).substr(start, i - start)))
        text.push_back(unit);
      if (i < bytes.size()) text.push_back(0);
      start = i + 1;
    }
    // A text cut off at 1024 bytes has no null yet and gets one here.
    if (text.size() < 2 || text.back() != 0) text.push_back(0);
    w.Set32(at + 60, (DWORD)text.size());            // nDescription
    w.Set32(at + 64, (DWORD)sizeof(ENHMETAHEADER));  // offDescription
    for (WCHAR c : text) w.I16(c);
  }
  w.End(at);
}

TqEmfDevice::~TqEmfDevice() = default;

int TqEmfDevice::GetDeviceCaps(int index) const { return index >= 0 && index < 128 ? m_caps[index] : 0; }

// Ends the recording once; a second call returns no bytes, since the first moved the buffer out.
std::vector<BYTE> TqEmfDevice::Finish() {
  if (m_finished) return {};
  Writer& w = *m_writer;
  // The end record comes first, so that nBytes and nRecords below count it. Its fields are no
  // palette entries, their offset 16, and the record's own size, 20, once more.
  const size_t eof = w.Begin(EMR_EOF);
  w.U32(0);
  w.U32(16);
  w.U32(20);
  w.End(eof);

  const SIZEL device{GetDeviceCaps(HORZRES), GetDeviceCaps(VERTRES)};
  // At least 1, because TqRasterizeEnhMetaFile and GpMetafile refuse a header whose millimetres
  // are not positive.
  const SIZEL mm{std::max(1, GetDeviceCaps(HORZSIZE)), std::max(1, GetDeviceCaps(VERTSIZE))};
  const RECT bounds = m_hasBounds ? m_bounds : RECT{0, 0, -1, -1};
  RECT frame = m_frame;
  if (!m_hasFrame) {
    // The frame covers the bounds' pixels: from the left edge of the first to the right edge of the last.
    const double kx = 100.0 * mm.cx / std::max(1, device.cx), ky = 100.0 * mm.cy / std::max(1, device.cy);
    // On a device of 1000 pixels across 250 mm a pixel is 25 units, so bounds from 0 to 99 give a
    // frame from 0 to 2500; the + 1 is there because bounds are inclusive.
    frame = m_hasBounds ? RECT{(LONG)std::lround(bounds.left * kx), (LONG)std::lround(bounds.top * ky),
                               (LONG)std::lround((bounds.right + 1) * kx),
                               (LONG)std::lround((bounds.bottom + 1) * ky)}
                        : RECT{0, 0, -1, -1};
  }
  // Index 0 is never handed out but still counts as an entry, so the table is one larger than the
  // highest index.
  const DWORD handles = m_highestIndex + 1;
  ENHMETAHEADER h;
  // Starts from the recorded header, because nSize and the two description fields are already
  // right in it and are not set again below.
  std::memcpy(&h, w.bytes.data(), sizeof h);
  h.iType = EMR_HEADER;
  h.rclBounds = bounds;
  h.rclFrame = frame;
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.nBytes = (DWORD)w.bytes.size();
  h.nRecords = w.records;
  h.nHandles = (WORD)std::min<DWORD>(handles, 0xFFFF);
  h.sReserved = 0;
  h.nPalEntries = 0;
  h.szlDevice = device;
  h.szlMillimeters = mm;
  h.cbPixelFormat = h.offPixelFormat = h.bOpenGL = 0;
  h.szlMicrometers = SIZEL{mm.cx * 1000, mm.cy * 1000};
  std::memcpy(w.bytes.data(), &h, sizeof h);
  m_finished = true;
  return std::move(w.bytes);
}

// ---- Objects ----

DWORD TqEmfDevice::_FreeIndex() {
  // Takes the lowest number no slot holds: with 1, 2 and 4 taken it is 3. The format reserves
  // index 0 for the metafile itself.
  for (DWORD index = 1;; ++index) {
    bool used = false;
    for (const ObjectSlot& s : m_objects) used = used || s.index == index;
    if (!used) return index;
  }
}

// Objects deleted by the program and no longer selected are deleted in the
// metafile too, so their indexes can be reused.
void TqEmfDevice::_ReleaseDeadObjects() {
  for (auto it = m_objects.begin(); it != m_objects.end();) {
    // A slot does not keep its object alive, so an expired one means the last owner has let go.
    // The delete record must stand before any create record that takes the index again, which is
    // why SelectObject calls this ahead of _ObjectIndex.
    if (it->object.expired()) {
      const size_t at = m_writer->Begin(EMR_DELETEOBJECT);
      m_writer->U32(it->index);
      m_writer->End(at);
      it = m_objects.erase(it);
    } else {
      ++it;
    }
  }
}

// Finds the index that records use for an object and, on first use, writes its create record and
// adds a slot. Because it may write, it must be called before Begin of the record that needs the
// index. Returns false for a handle that cannot be looked up or is neither pen, brush nor font.
bool TqEmfDevice::_ObjectIndex(HGDIOBJ handle, DWORD& index) {
  if (StockIndex(handle, index)) return true;
  std::shared_ptr<TqGdiObject> object = TqGdiObject::Lookup(handle);
  if (!object) return false;
  // Compares the objects and not the handle values, so a new object that got a deleted one's
  // handle is not taken for it.
  for (const ObjectSlot& s : m_objects)
    if (s.object.lock() == object) {
      index = s.index;
      return true;
    }
  index = _FreeIndex();
  Writer& w = *m_writer;
  if (auto pen = std::dynamic_pointer_cast<TqPenObject>(object)) {
    if (!pen->m_extended) {
      const size_t at = w.Begin(EMR_CREATEPEN);
      w.U32(index);
      w.U32(pen->m_style);
      w.I32((LONG)pen->m_width);
      w.I32(0);
      w.U32(pen->m_color);
      w.End(at);
    } else {
      const size_t at = w.Begin(EMR_EXTCREATEPEN);
      w.U32(index);
      w.U32(0), w.U32(0), w.U32(0), w.U32(0);  // no pattern bitmap
      w.U32(pen->m_style);
      w.U32(pen->m_width);
      w.U32(pen->m_brush.lbStyle);
      w.U32(pen->m_brush.lbColor);
      w.U32((DWORD)pen->m_brush.lbHatch);
      w.U32((DWORD)pen->m_userStyle.size());
      for (DWORD d : pen->m_userStyle) w.U32(d);
      w.End(at);
    }
  } else if (auto brush = std::dynamic_pointer_cast<TqBrushObject>(object)) {
    const std::shared_ptr<TqBitmapObject> pattern = brush->m_pattern;
    if (pattern && pattern->m_bits &&
        (brush->m_log.lbStyle == BS_PATTERN || brush->m_log.lbStyle == BS_DIBPATTERN ||
         brush->m_log.lbStyle == BS_DIBPATTERNPT)) {
      BITMAPINFOHEADER bih = pattern->InfoHeader();
      // The bits are copied in memory order below, so the height's sign has to tell that order:
      // negative for top-down rows.
      bih.biHeight = pattern->m_topDown ? -pattern->m_height : pattern->m_height;
      // A full colour table; a monochrome bitmap without one is black and white.
      std::vector<RGBQUAD> table;
      if (pattern->m_bitCount <= 8) {
        // The table has its full length, 16 entries for 4 bits, and entries the bitmap does not
        // supply stay black.
        table.assign((size_t)1 << pattern->m_bitCount, RGBQUAD{0, 0, 0, 0});
        if (pattern->m_colors.empty() && pattern->m_bitCount == 1) table[1] = RGBQUAD{255, 255, 255, 0};
        for (size_t i = 0; i < table.size() && i < pattern->m_colors.size(); ++i)
          table[i] = pattern->m_colors[i];
      }
      const size_t colours = table.size();
      bih.biClrUsed = (DWORD)colours;
      const size_t bmiBytes = sizeof bih + 4 * colours;
      const size_t bitsBytes = (size_t)pattern->m_stride * (size_t)pattern->m_height;
      const size_t at = w.Begin(EMR_CREATEDIBPATTERNBRUSHPT);
      w.U32(index);
      w.U32(DIB_RGB_COLORS);
      // The eight fields from the type to the size of the bits take 32 bytes, so the bitmap header
      // starts there. A 4-bit pattern has 40 + 64 = 104 bytes of header and table, and its bits
      // start at 136.
      w.U32(32);
      w.U32((DWORD)bmiBytes);
      w.U32((DWORD)(32 + bmiBytes));
      w.U32((DWORD)bitsBytes);
      w.Raw(&bih, sizeof bih);
      if (colours) w.Raw(table.data(), 4 * colours);
      w.Raw(pattern->m_bits, bitsBytes);
      w.End(at);
    } else {
      const size_t at = w.Begin(EMR_CREATEBRUSHINDIRECT);
      w.U32(index);
      w.U32(brush->m_log.lbStyle == BS_HATCHED || brush->m_log.lbStyle == BS_NULL ? brush->m_log.lbStyle
                                                                                  : (UINT)BS_SOLID);
      w.U32(brush->m_log.lbColor);
      w.U32((DWORD)brush->m_log.lbHatch);
      w.End(at);
    }
  } else if (auto font = std::dynamic_pointer_cast<TqFontObject>(object)) {
    const LOGFONTA& lf = font->m_log;
    const size_t at = w.Begin(EMR_EXTCREATEFONTINDIRECTW);
    w.U32(index);
    w.I32(lf.lfHeight), w.I32(lf.lfWidth), w.I32(lf.lfEscapement), w.I32(lf.lfOrientation),
        w.I32(lf.lfWeight);
    w.Raw(&lf.lfItalic, 8);  // italic .. pitch and family, one byte each
    // The name always takes 32 units with a null among them. For Arial the sixth unit is the null
    // and Zeros adds 2 * 26 = 52 bytes, so the name is 64 bytes long like any other.
    for (int i = 0; i < LF_FACESIZE; ++i) {
      const BYTE c = i < LF_FACESIZE - 1 ? (BYTE)lf.lfFaceName[i] : 0;
      w.I16(TqEmfWideFromAnsi(c));
      if (!c) {
        w.Zeros(2 * (LF_FACESIZE - 1 - i));
        break;
      }
    }
    // 28 bytes of numbers and flags plus 64 of name are the 92 subtracted here; zeros fill the
    // rest up to 320.
    w.Zeros(kLogFontPanoseBytes - kLogFontWBytes);
    w.End(at);
  } else {
    return false;
  }
  // Reached only after a create record was written. The highest index never goes down, as the
  // metafile's table must have room for it even when its object is deleted later.
  m_objects.push_back({object, index});
  m_highestIndex = std::max(m_highestIndex, index);
  return true;
}

void TqEmfDevice::_RecordSelect(DWORD index) {
  const size_t at = m_writer->Begin(EMR_SELECTOBJECT);
  m_writer->U32(index);
  m_writer->End(at);
}

HGDIOBJ TqEmfDevice::SelectObject(HGDIOBJ object) {
  std::shared_ptr<TqGdiObject> o = TqGdiObject::Lookup(object);
  if (!o || !_Recording()) return TqDevice::SelectObject(object);
  if (o->GetType() == OBJ_REGION) return TqDevice::SelectObject(object);  // records through ExtSelectClipRgn
  if (o->GetType() == OBJ_BITMAP) return nullptr;                         // a metafile has no bitmap
  // Done before the new object gets its index, so that it can take over a freed one. An object
  // replaced by an earlier selection has that selection's record in the buffer already, so its
  // delete record follows it.
  _ReleaseDeadObjects();
  DWORD index;
  if (!_ObjectIndex(object, index)) return nullptr;
  HGDIOBJ old = TqDevice::SelectObject(object);
  if (old) _RecordSelect(index);
  return old;
}

// ---- State records ----

namespace {
template <class W>
void Record1(W& w, DWORD type, DWORD value) {
  const size_t at = w.Begin(type);
  w.U32(value);
  w.End(at);
}
template <class W>
void Record2(W& w, DWORD type, LONG a, LONG b) {
  const size_t at = w.Begin(type);
  w.I32(a);
  w.I32(b);
  w.End(at);
}
}  // namespace

int TqEmfDevice::SaveDC() {
  const int level = TqDevice::SaveDC();
  if (level && _Recording()) {
    const size_t at = m_writer->Begin(EMR_SAVEDC);
    m_writer->End(at);
  }
  return level;
}

BOOL TqEmfDevice::RestoreDC(int saved) {
  // The record holds a level relative to the current one, and it must be worked out before the
  // base call changes SaveLevel(). With three levels saved, RestoreDC(2) gives 2 - 3 - 1 = -2,
  // while RestoreDC(-1) stays -1.
  const LONG relative = saved < 0 ? saved : saved - SaveLevel() - 1;
  if (!TqDevice::RestoreDC(saved)) return FALSE;
  if (_Recording()) Record1(*m_writer, EMR_RESTOREDC, (DWORD)relative);
  return TRUE;
}

int TqEmfDevice::SetMapMode(int mode) {
  const int old = TqDevice::SetMapMode(mode);
  // An old mode of 0 is the base device's sign of failure, here and in the other mode setters,
  // which then record nothing.
  if (old && _Recording()) Record1(*m_writer, EMR_SETMAPMODE, (DWORD)mode);
  return old;
}

BOOL TqEmfDevice::SetWindowOrgEx(int x, int y, POINT* old) {
  if (!TqDevice::SetWindowOrgEx(x, y, old)) return FALSE;
  if (_Recording()) Record2(*m_writer, EMR_SETWINDOWORGEX, x, y);
  return TRUE;
}

BOOL TqEmfDevice::SetWindowExtEx(int cx, int cy, SIZE* old) {
  if (!TqDevice::SetWindowExtEx(cx, cy, old)) return FALSE;
  if (_Recording()) Record2(*m_writer, EMR_SETWINDOWEXTEX, cx, cy);
  return TRUE;
}

BOOL TqEmfDevice::SetViewportOrgEx(int x, int y, POINT* old) {
  if (!TqDevice::SetViewportOrgEx(x, y, old)) return FALSE;
  if (_Recording()) Record2(*m_writer, EMR_SETVIEWPORTORGEX, x, y);
  return TRUE;
}

BOOL TqEmfDevice::SetViewportExtEx(int cx, int cy, SIZE* old) {
  if (!TqDevice::SetViewportExtEx(cx, cy, old)) return FALSE;
  if (_Recording()) Record2(*m_writer, EMR_SETVIEWPORTEXTEX, cx, cy);
  return TRUE;
}

BOOL TqEmfDevice::SetWorldTransform(const XFORM* xf) {
  if (!TqDevice::SetWorldTransform(xf)) return FALSE;
  if (_Recording()) {
    const size_t at = m_writer->Begin(EMR_SETWORLDTRANSFORM);
    m_writer->Raw(xf, sizeof *xf);
    m_writer->End(at);
  }
  return TRUE;
}

BOOL TqEmfDevice::ModifyWorldTransform(const XFORM* xf, DWORD mode) {
  if (!TqDevice::ModifyWorldTransform(xf, mode)) return FALSE;
  if (_Recording()) {
    const XFORM identity{1, 0, 0, 1, 0, 0};
    const size_t at = m_writer->Begin(EMR_MODIFYWORLDTRANSFORM);
    // If the base accepts a call without a matrix, the record still needs its 24 bytes, and the
    // identity fills them.
    m_writer->Raw(xf ? xf : &identity, sizeof(XFORM));
    m_writer->U32(mode);
    m_writer->End(at);
  }
  return TRUE;
}

COLORREF TqEmfDevice::SetTextColor(COLORREF color) {
  const COLORREF old = TqDevice::SetTextColor(color);
  if (_Recording()) Record1(*m_writer, EMR_SETTEXTCOLOR, color);
  return old;
}

COLORREF TqEmfDevice::SetBkColor(COLORREF color) {
  const COLORREF old = TqDevice::SetBkColor(color);
  if (_Recording()) Record1(*m_writer, EMR_SETBKCOLOR, color);
  return old;
}

int TqEmfDevice::SetBkMode(int mode) {
  const int old = TqDevice::SetBkMode(mode);
  if (old && _Recording()) Record1(*m_writer, EMR_SETBKMODE, (DWORD)mode);
  return old;
}

UINT TqEmfDevice::SetTextAlign(UINT align) {
  const UINT old = TqDevice::SetTextAlign(align);
  if (_Recording()) Record1(*m_writer, EMR_SETTEXTALIGN, align);
  return old;
}

int TqEmfDevice::SetROP2(int rop) {
  const int old = TqDevice::SetROP2(rop);
  if (old && _Recording()) Record1(*m_writer, EMR_SETROP2, (DWORD)rop);
  return old;
}

int TqEmfDevice::SetStretchBltMode(int mode) {
  const int old = TqDevice::SetStretchBltMode(mode);
  if (old && _Recording()) Record1(*m_writer, EMR_SETSTRETCHBLTMODE, (DWORD)mode);
  return old;
}

int TqEmfDevice::SetPolyFillMode(int mode) {
  const int old = TqDevice::SetPolyFillMode(mode);
  if (old && _Recording()) Record1(*m_writer, EMR_SETPOLYFILLMODE, (DWORD)mode);
  return old;
}

int TqEmfDevice::ExtSelectClipRgn(HRGN region, int mode) {
  const int result = TqDevice::ExtSelectClipRgn(region, mode);
  if (result == ERROR || !_Recording()) return result;
  std::vector<RECT> rects;
  if (region) {
    std::shared_ptr<TqRegionObject> r = TqLookup<TqRegionObject>(region);
    // A region that covers no pixel is recorded with a count of 0, which is not the same as no
    // region at all: that one has a data size of 0.
    if (r) rects = RegionRects(*r);
  }
  Writer& w = *m_writer;
  const size_t at = w.Begin(EMR_EXTSELECTCLIPRGN);
  if (!region) {
    w.U32(0);
    w.U32((DWORD)mode);
  } else {
    // Starts from the first rectangle, since starting from zeros would pull the bound to the
    // origin.
    RECT bound = rects.empty() ? RECT{0, 0, 0, 0} : rects[0];
    for (const RECT& r : rects) {
      bound.left = std::min(bound.left, r.left), bound.top = std::min(bound.top, r.top);
      bound.right = std::max(bound.right, r.right), bound.bottom = std::max(bound.bottom, r.bottom);
    }
    w.U32((DWORD)(32 + 16 * rects.size()));
    w.U32((DWORD)mode);
    w.U32(32);  // RGNDATAHEADER: size, type (rectangles), count, bytes of rectangles, bound
    w.U32(1);
    w.U32((DWORD)rects.size());
    w.U32((DWORD)(16 * rects.size()));
    w.Rect(bound);
    for (const RECT& r : rects) w.Rect(r);
  }
  w.End(at);
  return result;
}

int TqEmfDevice::IntersectClipRect(int left, int top, int right, int bottom) {
  const int result = TqDevice::IntersectClipRect(left, top, right, bottom);
  if (result != ERROR && _Recording()) {
    const size_t at = m_writer->Begin(EMR_INTERSECTCLIPRECT);
    m_writer->Rect(RECT{left, top, right, bottom});
    m_writer->End(at);
  }
  return result;
}

BOOL TqEmfDevice::MoveToEx(int x, int y, POINT* old) {
  if (!TqDevice::MoveToEx(x, y, old)) return FALSE;
  // EMR_LINETO stores no start point, so a line replays in the right place only if the moves
  // before it are recorded.
  if (_Recording()) Record2(*m_writer, EMR_MOVETOEX, x, y);
  return TRUE;
}

// ---- Bounds ----

RECT TqEmfDevice::_DeviceBox(const POINT* points, size_t count, bool withPen) const {
  // Maps each point and takes the box of the results, so mirrored mappings need no special case.
  // count must be at least 1.
  const TqAffine map = LogicalToDevice();
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (size_t i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    map.Apply(x, y);
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  double half = 0;
  if (withPen && m_state.pen && m_state.pen->Style() != PS_NULL && m_state.pen->m_width > 1)
    half = m_state.pen->m_width * std::max(ScaleX(), ScaleY()) / 2;
  // The box is in inclusive pixels: unscaled edges at 0 and 10 cover pixels 0 to 9, and a pen 4
  // wide adds 2 on each side, giving -2 to 11.
  return RECT{(LONG)std::floor(x0 - half), (LONG)std::floor(y0 - half), (LONG)std::ceil(x1 + half) - 1,
              (LONG)std::ceil(y1 + half) - 1};
}

// Gives the device box of a text line of the given logical width. The text cell is built as
// offsets from the reference point and turned by the font's escapement; the box then encloses its
// four corners.
RECT TqEmfDevice::_TextBox(int x, int y, LONG width) {
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(&tm)) {
    SIZE extent{0, 0};
    GetTextExtentPoint32A("H", 1, &extent);
    tm.tmAscent = extent.cy, tm.tmDescent = 0;
  }
  if (m_state.textAlign & TA_UPDATECP) x = m_state.currentPosition.x, y = m_state.currentPosition.y;
  const double theta =
      m_state.font ? m_state.font->m_log.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0 : 0;
  const TqAffine map = LogicalToDevice();
  // Text space: x along the baseline, y down across it; in compatible mode the
  // cell is upright on the device, in advanced mode it follows the transform.
  const bool advanced = m_state.graphicsMode == GM_ADVANCED;
  // In compatible mode the offsets are turned into device pixels here; in advanced mode they stay
  // logical until the corners are mapped.
  const double sx = advanced ? 1 : std::fabs(ScaleX()), sy = advanced ? 1 : std::fabs(ScaleY());
  const double w = width * sx, ascent = tm.tmAscent * sy, height = (tm.tmAscent + tm.tmDescent) * sy;
  const UINT h = m_state.textAlign & (TA_CENTER | TA_RIGHT), v = m_state.textAlign & TA_BASELINE;
  // A width of 100 runs from -50 to 50 when centred and from -100 to 0 when right-aligned. With
  // ascent 12 and descent 4, TA_BASELINE puts the cell from -12 to 4.
  const double left = h == TA_CENTER ? -w / 2 : (h == TA_RIGHT ? -w : 0);
  const double top = v == TA_BASELINE ? -ascent : (v == TA_BOTTOM ? -height : 0);
  const double down = advanced && map.Determinant() < 0 ? -1 : 1;  // glyphs stay upright when y grows upwards
  // u runs along the baseline and v across it. At 90 degrees and with down at 1, u is (0, -1), so
  // the text climbs towards smaller y.
  const double ux = std::cos(theta), uy = -std::sin(theta) * down, vx = std::sin(theta),
               vy = std::cos(theta) * down;
  double px = x, py = y;
  if (!advanced) map.Apply(px, py);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  const double gx[4] = {left, left + w, left + w, left}, gy[4] = {top, top, top + height, top + height};
  for (int i = 0; i < 4; ++i) {
    double cx = px + gx[i] * ux + gy[i] * vx, cy = py + gx[i] * uy + gy[i] * vy;
    if (advanced) map.Apply(cx, cy);
    x0 = std::min(x0, cx), y0 = std::min(y0, cy), x1 = std::max(x1, cx), y1 = std::max(y1, cy);
  }
  return RECT{(LONG)std::floor(x0), (LONG)std::floor(y0), (LONG)std::ceil(x1) - 1, (LONG)std::ceil(y1) - 1};
}

void TqEmfDevice::_AddBounds(const RECT& box) {
  // Boxes are inclusive, so right equal to left is one pixel wide, while right below left is empty
  // and adds nothing.
  if (box.right < box.left || box.bottom < box.top) return;
  if (!m_hasBounds) {
    m_bounds = box;
    m_hasBounds = true;
    return;
  }
  m_bounds.left = std::min(m_bounds.left, box.left), m_bounds.top = std::min(m_bounds.top, box.top);
  m_bounds.right = std::max(m_bounds.right, box.right),
  m_bounds.bottom = std::max(m_bounds.bottom, box.bottom);
}

// ---- Drawing records ----

BOOL TqEmfDevice::LineTo(int x, int y) {
  if (!_Recording()) return FALSE;
  // The start point is in the DC's state and not in the record, so currentPosition has to follow
  // each line or the next box would start from the wrong point.
  const POINT line[2] = {m_state.currentPosition, POINT{x, y}};
  const RECT box = _DeviceBox(line, 2, true);
  _AddBounds(box);
  Record2(*m_writer, EMR_LINETO, x, y);
  m_state.currentPosition = POINT{x, y};
  return TRUE;
}

void TqEmfDevice::_RecordPoints(DWORD type16, DWORD type32, const POINT* points, DWORD count) {
  const RECT box = _DeviceBox(points, count, true);
  _AddBounds(box);
  // When all points fit, each takes 4 bytes instead of 8. One coordinate of 32768 is enough to
  // send the whole set to the 32-bit record.
  const bool small = Fits16(points, count);
  Writer& w = *m_writer;
  const size_t at = w.Begin(small ? type16 : type32);
  w.Rect(box);
  w.U32(count);
  for (DWORD i = 0; i < count; ++i) {
    if (small) {
      w.I16(points[i].x), w.I16(points[i].y);
    } else {
      w.I32(points[i].x), w.I32(points[i].y);
    }
  }
  w.End(at);
}

BOOL TqEmfDevice::Polyline(const POINT* points, int count) {
  if (!_Recording() || !points || count < 2) return FALSE;
  _RecordPoints(EMR_POLYLINE16, EMR_POLYLINE, points, (DWORD)count);
  return TRUE;
}

BOOL TqEmfDevice::Polygon(const POINT* points, int count) {
  if (!_Recording() || !points || count < 2) return FALSE;
  _RecordPoints(EMR_POLYGON16, EMR_POLYGON, points, (DWORD)count);
  return TRUE;
}

BOOL TqEmfDevice::PolyBezier(const POINT* points, DWORD count) {
  // A curve set is a start point and three points per curve: counts of 4, 7 and 10 are accepted, 5
  // and 6 are not.
  if (!_Recording() || !points || count < 4 || (count - 1) % 3) return FALSE;
  _RecordPoints(EMR_POLYBEZIER16, EMR_POLYBEZIER, points, count);
  return TRUE;
}

namespace {
// Records a set of polylines or polygons: counts, then all points.
template <class W, class Count>
void RecordPoly(W& w, DWORD type16, DWORD type32, const RECT& box, const POINT* points, const Count* counts,
                DWORD polys, DWORD total) {
  const bool small = Fits16(points, total);
  const size_t at = w.Begin(small ? type16 : type32);
  w.Rect(box);
  w.U32(polys);
  w.U32(total);
  for (DWORD i = 0; i < polys; ++i) w.U32((DWORD)counts[i]);
  for (DWORD i = 0; i < total; ++i) {
    if (small) {
      w.I16(points[i].x), w.I16(points[i].y);
    } else {
      w.I32(points[i].x), w.I32(points[i].y);
    }
  }
  w.End(at);
}
}  // namespace

BOOL TqEmfDevice::PolyPolyline(const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!_Recording() || !points || !counts || polylines == 0) return FALSE;
  uint64_t total = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  // Up to this total, 8 bytes a point plus 4 a count stay within the record's 32-bit size, since
  // each line has at least two points.
  if (total > 0x0FFFFFFF) return FALSE;
  const RECT box = _DeviceBox(points, (size_t)total, true);
  _AddBounds(box);
  RecordPoly(*m_writer, EMR_POLYPOLYLINE16, EMR_POLYPOLYLINE, box, points, counts, polylines, (DWORD)total);
  return TRUE;
}

BOOL TqEmfDevice::PolyPolygon(const POINT* points, const INT* counts, int polygons) {
  if (!_Recording() || !points || !counts || polygons <= 0) return FALSE;
  uint64_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += (uint64_t)counts[i];
  }
  if (total > 0x0FFFFFFF) return FALSE;
  const RECT box = _DeviceBox(points, (size_t)total, true);
  _AddBounds(box);
  RecordPoly(*m_writer, EMR_POLYPOLYGON16, EMR_POLYPOLYGON, box, points, counts, (DWORD)polygons,
             (DWORD)total);
  return TRUE;
}

void TqEmfDevice::_RecordBox(DWORD type, int left, int top, int right, int bottom) {
  const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  _AddBounds(_DeviceBox(corners, 4, true));
  const size_t at = m_writer->Begin(type);
  m_writer->Rect(RECT{left, top, right, bottom});
  m_writer->End(at);
}

BOOL TqEmfDevice::Rectangle(int left, int top, int right, int bottom) {
  if (!_Recording()) return FALSE;
  _RecordBox(EMR_RECTANGLE, left, top, right, bottom);
  return TRUE;
}

BOOL TqEmfDevice::Ellipse(int left, int top, int right, int bottom) {
  if (!_Recording()) return FALSE;
  _RecordBox(EMR_ELLIPSE, left, top, right, bottom);
  return TRUE;
}

void TqEmfDevice::_RecordArc(DWORD type, int left, int top, int right, int bottom, int xs, int ys, int xe,
                             int ye) {
  const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  _AddBounds(_DeviceBox(corners, 4, true));
  Writer& w = *m_writer;
  const size_t at = w.Begin(type);
  w.Rect(RECT{left, top, right, bottom});
  w.I32(xs), w.I32(ys), w.I32(xe), w.I32(ye);
  w.End(at);
}

BOOL TqEmfDevice::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  if (!_Recording()) return FALSE;
  _RecordArc(EMR_ARC, left, top, right, bottom, xs, ys, xe, ye);
  return TRUE;
}

BOOL TqEmfDevice::Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  if (!_Recording()) return FALSE;
  _RecordArc(EMR_CHORD, left, top, right, bottom, xs, ys, xe, ye);
  return TRUE;
}

BOOL TqEmfDevice::Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  if (!_Recording()) return FALSE;
  _RecordArc(EMR_PIE, left, top, right, bottom, xs, ys, xe, ye);
  return TRUE;
}

// FillRect is a pattern blit with the given brush, which is selected for it
// and deselected again (as the recorded DC's brush does not change).
BOOL TqEmfDevice::FillRect(const RECT* rect, HBRUSH brush) {
  if (!_Recording() || !rect) return FALSE;
  DWORD fill, current;
  // Both indexes are fetched before any record is begun, because either call may write a create
  // record. current is the brush selected again at the end.
  if (!_ObjectIndex(brush, fill) || !m_state.brush || !_ObjectIndex(m_state.brush.get(), current))
    return FALSE;
  const POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  const RECT box = _DeviceBox(corners, 2, false);
  _AddBounds(box);
  _RecordSelect(fill);
  Writer& w = *m_writer;
  const size_t at = w.Begin(EMR_BITBLT);
  w.Rect(box);
  w.I32(rect->left), w.I32(rect->top), w.I32(rect->right - rect->left), w.I32(rect->bottom - rect->top);
  w.U32(PATCOPY);
  w.I32(0), w.I32(0);
  const XFORM identity{1, 0, 0, 1, 0, 0};
  w.Raw(&identity, sizeof identity);
  w.U32(0), w.U32(DIB_RGB_COLORS);
  w.U32(0), w.U32(0), w.U32(0), w.U32(0);  // no source bitmap
  w.End(at);
  _RecordSelect(current);
  return TRUE;
}

BOOL TqEmfDevice::ExtTextOutA(int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                              const INT* dx) {
  if (!_Recording() || (count && !text) || count > 0x00FFFFFF) return FALSE;
  // Advances are always stored: readers place characters by them. With
  // ETO_PDY each character has an (advance, rise) pair. The record holds
  // UTF-16 code units with a value (or pair) each; a character of two units
  // has its values on the first and 0 on the second. Given values are one a
  // byte, a character's being the sum over its bytes.
  if (!dx) options &= ~(UINT)ETO_PDY;
  const bool pairs = (options & ETO_PDY) != 0;
  auto clampInt = [](int64_t v) {
    return (INT)std::clamp<int64_t>(v, std::numeric_limits<INT>::min(), std::numeric_limits<INT>::max());
  };
  std::basic_string<uint16_t> units;
  std::vector<INT> advances;
  int64_t rise = 0, travel = 0;
  std::string measured;  // for measured advances
  LONG measuredWidth = 0;
  for (const TqNarrowCharacter& ch : TqNarrowCharacters(std::string_view(text, count))) {
    int64_t advance = 0, up = 0;
    if (dx) {
      for (size_t i = ch.offset; i < ch.offset + ch.length; ++i) {
        advance += pairs ? dx[2 * i] : dx[i];
        if (pairs) up += dx[2 * i + 1];
      }
    } else {
      // The characters so far in UTF-8 are valid UTF-8, so they measure as
      // UTF-8 whatever the text's encoding.
      measured += ch.utf8;
      SIZE after{0, 0};
      GetTextExtentPoint32A(measured.data(), (int)measured.size(), &after);
      // Advances are differences of the growing text's width, so they add up to the whole: widths
      // 10 and 18 give 10 and 8.
      advance = after.cx - measuredWidth;
      measuredWidth = after.cx;
    }
    // Absolute values are summed, as rises up and down must not cancel out when the box is
    // widened.
    rise += std::abs(up);
    travel += std::abs(advance);
    const std::basic_string<uint16_t> wide = ch.utf8.size() == 1
                                                 ? std::basic_string<uint16_t>(1, (uint16_t)ch.utf8[0])
                                                 : TqToUtf16(ch.utf8, ETqEncoding::Utf8);
    for (size_t k = 0; k < wide.size(); ++k) {
      units.push_back(wide[k]);
      // A character outside the Basic Multilingual Plane has two units: an advance of 20 is stored
      // as 20 and 0.
      advances.push_back(k == 0 ? clampInt(advance) : 0);
      if (pairs) advances.push_back(k == 0 ? clampInt(up) : 0);
    }
  }
  SIZE extent{0, 0};
  GetTextExtentPoint32A(text, (int)count, &extent);
  int64_t width = 0;
  if (pairs)
    width = travel;
  else
    for (INT advance : advances) width += advance;
  // Characters drawn past their advances (a last advance of 0) still lie in the box.
  width = std::max<int64_t>(width, extent.cx);
  RECT box = _TextBox(x, y, (LONG)std::clamp<int64_t>(width, -(1 << 28), 1 << 28));
  if (rise) {
    // Rises move characters across the baseline, in the font's direction.
    const double scale = std::max(std::fabs(ScaleX()), std::fabs(ScaleY()));
    const LONG reach = (LONG)std::min<double>((double)rise * scale, 1 << 28);
    box.left -= reach, box.top -= reach, box.right += reach, box.bottom += reach;
  }
  // Clipped text marks nothing outside the rectangle. The box may come out empty, and then it adds
  // nothing to the bounds.
  if (rect && (options & ETO_CLIPPED)) {
    const POINT r[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    const RECT clip = _DeviceBox(r, 2, false);
    box = RECT{std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
               std::min(box.bottom, clip.bottom)};
  }
  if (count) _AddBounds(box);
  if (rect && (options & ETO_OPAQUE)) {
    // The background rectangle is drawn even without characters (FillSolidRect).
    const POINT r[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    const RECT opaque = _DeviceBox(r, 2, false);
    _AddBounds(opaque);
    if (!count) box = opaque;
  }

  Writer& w = *m_writer;
  const size_t at = w.Begin(EMR_EXTTEXTOUTW);
  w.Rect(box);
  w.U32((DWORD)m_state.graphicsMode);
  w.F32(0), w.F32(0);
  // The string follows the fixed fields: 36 bytes of head, box, mode and scales, 36 for position,
  // length, offset, options and rectangle, and 4 for the offset of the advances.
  const DWORD stringAt = 76;
  // Rounded up to 4, in step with Align4 below: 3 units take 6 bytes, stored as 8, so the advances
  // start at 84.
  const DWORD stringBytes = (DWORD)((2 * units.size() + 3) & ~(size_t)3);
  w.I32(x), w.I32(y);
  w.U32((DWORD)units.size());
  w.U32(stringAt);
  w.U32(options);
  w.Rect(rect ? *rect : RECT{0, 0, -1, -1});
  w.U32(stringAt + stringBytes);
  for (uint16_t unit : units) w.I16(unit);
  w.Align4();
  for (INT advance : advances) w.I32(advance);
  w.End(at);
  return TRUE;
}

void TqEmfDevice::_RecordDib(int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                             const BITMAPINFO* info, size_t infoBytes, const void* bits, size_t bitsBytes,
                             UINT usage, DWORD rop) {
  const POINT corners[2] = {{x, y}, {x + cx, y + cy}};
  const RECT box = _DeviceBox(corners, 2, false);
  _AddBounds(box);
  Writer& w = *m_writer;
  const size_t at = w.Begin(EMR_STRETCHDIBITS);
  w.Rect(box);
  w.I32(x), w.I32(y), w.I32(xSrc), w.I32(ySrc), w.I32(cxSrc), w.I32(cySrc);
  // The fixed fields end at 80, where the bitmap header goes. A 40-byte header without colours
  // puts the bits at 120.
  const DWORD infoAt = 80, bitsAt = (DWORD)(80 + ((infoBytes + 3) & ~(size_t)3));
  w.U32(infoAt), w.U32((DWORD)infoBytes), w.U32(bitsAt), w.U32((DWORD)bitsBytes);
  w.U32(usage), w.U32(rop);
  w.I32(cx), w.I32(cy);
  w.Raw(info, infoBytes);
  w.Align4();
  w.Raw(bits, bitsBytes);
  w.End(at);
}

int TqEmfDevice::StretchDIBits(int x, int y, int cx, int cy, int xSrc, int ySrc, int cxSrc, int cySrc,
                               const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!_Recording() || !info || !bits) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      h.biHeight > 65535 || h.biHeight < -65535 || !TqDibBitCountSupported(h.biBitCount))
    return 0;
  // A colour table is stored only for bitmaps of up to 8 bits; a 40-byte header with BI_BITFIELDS
  // is followed by three masks instead.
  size_t colours = (size_t)(h.biBitCount <= 8 ? TqDibColorCount(h) : 0);
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) colours = 3;
  const size_t entryBytes = usage == DIB_PAL_COLORS ? 2 : 4;
  const size_t infoBytes = h.biSize + colours * entryBytes;
  const size_t rows = (size_t)std::abs(h.biHeight);
  size_t bitsBytes = (size_t)TqDibRowBytes(h.biWidth, h.biBitCount) * rows;
  // Run-length data have no fixed row size, so the header's byte count is used. It must be right,
  // since that many bytes are read from bits.
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) bitsBytes = h.biSizeImage;
  _RecordDib(x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, info, infoBytes, bits, bitsBytes, usage, rop);
  return cySrc < 0 ? -cySrc : cySrc;
}

BOOL TqEmfDevice::BitBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, DWORD rop) {
  return StretchBlt(x, y, cx, cy, source, xSrc, ySrc, cx, cy, rop);
}

// A blit from another DC stores the source pixels it covers as a 24-bit DIB.
BOOL TqEmfDevice::StretchBlt(int x, int y, int cx, int cy, TqDevice* source, int xSrc, int ySrc, int cxSrc,
                             int cySrc, DWORD rop) {
  if (!_Recording()) return FALSE;
  if (!source) {
    // A blit without source (PATCOPY and the like) paints with the current brush.
    if (!m_state.brush) return FALSE;
    const RECT r{x, y, x + cx, y + cy};
    // Of the blits without a source only PATCOPY is recorded; the others return FALSE.
    return rop == PATCOPY ? FillRect(&r, m_state.brush.get()) : FALSE;
  }
  const std::shared_ptr<TqBitmapObject> bitmap = source->State().bitmap;
  if (!bitmap) return FALSE;
  POINT corners[2] = {{xSrc, ySrc}, {xSrc + cxSrc, ySrc + cySrc}};
  source->LPtoDP(corners, 2);
  // The mapped corners may come in either order, so they are sorted, then cut to the bitmap so
  // that PixelAt is asked only for pixels inside it.
  LONG left = std::max<LONG>(0, std::min(corners[0].x, corners[1].x));
  LONG top = std::max<LONG>(0, std::min(corners[0].y, corners[1].y));
  LONG right = std::min(bitmap->m_width, std::max(corners[0].x, corners[1].x));
  LONG bottom = std::min(bitmap->m_height, std::max(corners[0].y, corners[1].y));
  if (right <= left || bottom <= top) return FALSE;
  const LONG w = right - left, h = bottom - top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const size_t stride = (size_t)TqDibRowBytes(w, 24);
  info.bmiHeader.biSizeImage = (DWORD)(stride * (size_t)h);
  std::vector<BYTE> rows(stride * (size_t)h, 0);
  for (LONG row = 0; row < h; ++row) {
    // A positive biHeight means bottom-up rows: with h = 3 the top row goes to index 2. Padding
    // bytes at the end of a row stay zero.
    BYTE* dst = rows.data() + (size_t)(h - 1 - row) * stride;
    for (LONG col = 0; col < w; ++col) {
      const COLORREF c = bitmap->PixelAt(left + col, top + row);
      dst[3 * col] = GetBValue(c), dst[3 * col + 1] = GetGValue(c), dst[3 * col + 2] = GetRValue(c);
    }
  }
  _RecordDib(x, y, cx, cy, 0, 0, w, h, &info, sizeof(BITMAPINFOHEADER), rows.data(), rows.size(),
             DIB_RGB_COLORS, rop);
  return TRUE;
}

COLORREF TqEmfDevice::SetPixel(int x, int y, COLORREF color) {
  if (!_Recording()) return CLR_INVALID;
  // The second point lies one unit further because _DeviceBox takes 1 off the far edge; unscaled,
  // the box is then the pixel itself.
  const POINT p[2] = {{x, y}, {x + 1, y + 1}};
  _AddBounds(_DeviceBox(p, 2, false));
  Writer& w = *m_writer;
  const size_t at = w.Begin(EMR_SETPIXELV);
  w.I32(x), w.I32(y), w.U32(color);
  w.End(at);
  return color;
}
