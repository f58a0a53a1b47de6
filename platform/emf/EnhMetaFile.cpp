/*
 * Keeps enhanced metafiles as byte vectors behind handles and moves them between memory, files and
 * recording DCs. Bytes from a caller or a file pass TqEmfValidate before Register makes a handle
 * of them; copies and finished recordings are registered directly. The functions here read a
 * handle through TqEmfBytes, which answers only while it is in g_live, and g_mutex guards that set
 * and the recording paths. A recording begins with CreateEnhMetaFileA and ends with
 * CloseEnhMetaFile, which also writes its file. TqRasterizeEnhMetaFile plays metafile bytes into a
 * bitmap for the image decoders.
 */
#include "platform/emf/EnhMetaFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/TqFileReplacement.h"
#include "platform/emf/EmfRecords.h"
#include "platform/emf/TqEmfDevice.h"
#include "platform/image/PLAnyPicDecoder.h"

struct TqEnhMetaFile {
  std::vector<BYTE> bytes;  // validated: header first, EMR_EOF last
};

namespace {

std::mutex g_mutex;
std::set<const TqEnhMetaFile*> g_live;           // handles not yet deleted
std::map<const TqDevice*, std::string> g_paths;  // recording DCs that write a file

// Metafile files above this size are not read: no picture the system draws needs it.
constexpr long kMaxFileBytes = 256L << 20;

// From here the metafile belongs to whoever holds the handle, until DeleteEnhMetaFile frees it.
HENHMETAFILE Register(std::vector<BYTE> bytes) {
  TqEnhMetaFile* m = new TqEnhMetaFile{std::move(bytes)};
  std::lock_guard<std::mutex> lock(g_mutex);
  g_live.insert(m);
  return m;
}

bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  CTqFileReplacement save;
  if (!save.Open(path.c_str())) return false;
  // Commit is told whether all bytes went out, so a short write is not reported to it as a
  // success.
  return save.Commit(std::fwrite(bytes.data(), 1, bytes.size(), save.Stream()) == bytes.size());
}

}  // namespace

// The pointer outlives the lock, so it may be used only as long as nobody deletes the handle.
const std::vector<BYTE>* TqEmfBytes(HENHMETAFILE metafile) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return metafile && g_live.count(metafile) ? &metafile->bytes : nullptr;
}

bool TqEmfValidate(const BYTE* data, size_t size, size_t& length, std::string& error) {
  length = 0;
  if (!data || size < kEmfMinHeaderBytes) {
    error = "too short for a metafile header";
    return false;
  }
  const DWORD type = TqEmfU32(data), headerSize = TqEmfU32(data + 4);
  if (type != EMR_HEADER || TqEmfU32(data + 40) != ENHMETA_SIGNATURE) {
    error = "not an enhanced metafile";
    return false;
  }
  if (headerSize < kEmfMinHeaderBytes || headerSize % 4 || headerSize > size) {
    error = "bad header size";
    return false;
  }
  size_t at = 0;
  while (true) {
    // at never exceeds size, so the subtraction cannot wrap; 8 bytes are the type and size each
    // record starts with.
    if (size - at < 8) {
      error = "the data end before the end record";
      return false;
    }
    const DWORD recordType = TqEmfU32(data + at), recordSize = TqEmfU32(data + at + 4);
    // The lower limit also keeps the walk moving: with a size of 0, at would never advance.
    if (recordSize < 8 || recordSize % 4 || recordSize > size - at) {
      error = "record at byte " + std::to_string(at) + " has a bad size";
      return false;
    }
    at += recordSize;
    if (recordType == EMR_EOF) break;
  }
  length = at;
  return true;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  size_t length;
  std::string error;
  if (!TqEmfValidate(data, size, length, error)) return nullptr;
  return Register(std::vector<BYTE>(data, data + length));
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR path) {
  if (!path) return nullptr;
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  std::vector<BYTE> bytes;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  // An empty, unseekable or oversized file leaves bytes empty and ends as null, as does a short
  // read.
  if (length > 0 && length <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
    bytes.resize((size_t)length);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  }
  std::fclose(f);
  return bytes.empty() ? nullptr : SetEnhMetaFileBits((UINT)bytes.size(), bytes.data());
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer) {
  const std::vector<BYTE>* bytes = TqEmfBytes(metafile);
  if (!bytes) return 0;
  if (!buffer) return (UINT)bytes->size();
  if (size < bytes->size()) return 0;
  std::memcpy(buffer, bytes->data(), bytes->size());
  return (UINT)bytes->size();
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header) {
  const std::vector<BYTE>* bytes = TqEmfBytes(metafile);
  if (!bytes) return 0;
  // A stored header may be shorter than ENHMETAHEADER. With an 88-byte header and a 108-byte
  // buffer, 88 bytes are copied and the last 20 read as zero.
  const UINT headerSize = (UINT)std::min<size_t>(TqEmfU32(bytes->data() + 4), sizeof(ENHMETAHEADER));
  if (!header) return headerSize;
  const UINT n = std::min<UINT>(size, headerSize);
  std::memset(header, 0, std::min<size_t>(size, sizeof(ENHMETAHEADER)));
  std::memcpy(header, bytes->data(), n);
  return n;
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE metafile, LPCSTR path) {
  const std::vector<BYTE>* bytes = TqEmfBytes(metafile);
  if (!bytes) return nullptr;
  if (path && !WriteFile(path, *bytes)) return nullptr;
  return Register(*bytes);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // erase checks and unregisters under one lock, so a second delete of the same handle returns
    // FALSE instead of freeing twice.
    if (!metafile || !g_live.erase(metafile)) return FALSE;
  }
  delete metafile;
  return TRUE;
}

HDC CreateEnhMetaFileA(HDC reference, LPCSTR path, const RECT* frame, LPCSTR description) {
  TqEmfDevice* device = new TqEmfDevice(reference, frame, description);
  if (path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_paths[device] = path;
  }
  return device;
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
  TqEmfDevice* device = dynamic_cast<TqEmfDevice*>(dc);
  if (!device || device->IsFinished()) return nullptr;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_paths.find(device);
    if (it != g_paths.end()) {
      path = it->second;
      // The entry is keyed by the device's address and must go before DeleteDC, or a later device
      // at that address would inherit the path.
      g_paths.erase(it);
    }
  }
  std::vector<BYTE> bytes = device->Finish();
  DeleteDC(device);
  if (!path.empty() && !WriteFile(path, bytes)) return nullptr;
  return Register(std::move(bytes));
}

// The decoders' hook: the metafile drawn on white at the size of its frame in
// pixels of its reference device, scaled down (keeping its shape) to fit the
// pixel budget and the caller's maximum.
bool TqRasterizeEnhMetaFile(const unsigned char* data, size_t size, std::vector<unsigned char>& rows,
                            LONG& width, LONG& height, std::string& error, uint64_t maxPixels) {
  size_t length;
  if (!TqEmfValidate(data, size, length, error)) return false;
  ENHMETAHEADER h{};
  std::memcpy(&h, data, std::min<size_t>(TqEmfU32(data + 4), sizeof h));
  if (h.szlDevice.cx <= 0 || h.szlDevice.cy <= 0 || h.szlMillimeters.cx <= 0 || h.szlMillimeters.cy <= 0) {
    error = "the header has no device size";
    return false;
  }
  // Frame units are 0.01 mm: a width of 21000 on a device of 1920 pixels across 480 mm gives 21000
  // * 1920 / 48000 = 840 pixels.
  const double w =
      ((double)h.rclFrame.right - h.rclFrame.left) * h.szlDevice.cx / (100.0 * h.szlMillimeters.cx);
  const double hh =
      ((double)h.rclFrame.bottom - h.rclFrame.top) * h.szlDevice.cy / (100.0 * h.szlMillimeters.cy);
  if (!(w >= 0.5 && hh >= 0.5 && w <= 16384 && hh <= 16384)) {
    error = "the frame is empty or too large";
    return false;
  }
  // The header asks for the size; the bytes behind it may be few. A picture
  // larger than the budget is drawn smaller rather than taking gigabytes.
  const double budget =
      (double)(maxPixels ? std::min(maxPixels, kEmfRasterPixelBudget) : kEmfRasterPixelBudget);
  // Both sides shrink by the same factor, hence the root: 2000 x 2000 with a budget of 1,000,000
  // gives 0.5 and 1000 x 1000.
  const double shrink = w * hh > budget ? std::sqrt(budget / (w * hh)) : 1.0;
  width = std::max<LONG>(1, (LONG)std::floor(w * shrink + 0.5));
  height = std::max<LONG>(1, (LONG)std::floor(hh * shrink + 0.5));
  // Rounding up can pass the budget again: a 5 x 5 frame with a budget of 14 rounds to 4 x 4 = 16,
  // and one step gives 3 x 4 = 12.
  while ((double)width * height > budget && (width > 1 || height > 1)) {
    if (width >= height)
      --width;
    else
      --height;
  }
  HENHMETAFILE metafile = SetEnhMetaFileBits((UINT)length, data);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // The positive height makes the rows bottom-up, and they are handed out in that order.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = metafile && dc && bitmap && bits;
  if (ok) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT area{0, 0, width, height};
    FillRect(dc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Records that cannot be played are left out; the rest of the picture stays.
    PlayEnhMetaFile(dc, metafile, &area);
    // GDI may still hold drawing calls back, so the bits are read only after the flush.
    GdiFlush();
    const size_t bytes = (size_t)TqDibRowBytes(width, 24) * (size_t)height;
    rows.assign((const BYTE*)bits, (const BYTE*)bits + bytes);
    // A bitmap must be out of the DC before it is deleted.
    SelectObject(dc, old);
  } else {
    error = "no memory for the picture";
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  if (metafile) DeleteEnhMetaFile(metafile);
  return ok;
}
