/*
 * Turns pictures drawn by the host into the frames of a compressed AVI stream. InitializeAviFile
 * opens a temporary file, creates the stream, asks for the compression and fixes the format;
 * AddFrameToAviFile then copies, pads and writes one picture per call. TerminateAviFile or the
 * destructor ends the recording through _Close, which also cleans up a failed start. The frame DIB
 * is shared state: it supplies the format at the start and is replaced for each frame.
 * m_initializing turns away calls that arrive while a start is running.
 */
#include "TqHomeVideo.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/GlobalMemory.h"
#include "platform/core/PathUtil.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

namespace fs = std::filesystem;

namespace {

// Assembles the number from its lowest byte first, as RIFF files store it, whatever the byte order
// of the machine.
uint32_t ReadU32(const unsigned char* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
}

// A file that the writer finished: a RIFF AVI whose size matches its header.
bool IsCompleteAvi(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // The RIFF size leaves out the first 8 bytes of the file: a header value of 1000 belongs to a
  // file of 1008 bytes.
  return !error && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0 &&
         (uint64_t)ReadU32(head + 4) + 8 == size;
}

}  // namespace

CTqHomeVideo::CTqHomeVideo() = default;

CTqHomeVideo::~CTqHomeVideo() { TerminateAviFile(); }

CRect CTqHomeVideo::RoundFrame(const CRect& frame) {
  // A width of 321 becomes 328 and 320 stays; zero or negative sizes give 0, which
  // AllocateAviBitmap rejects.
  const auto up8 = [](LONG n) { return n > 0 ? (n + 7) / 8 * 8 : 0; };
  return CRect(frame.left, frame.top, frame.left + up8(frame.Width()), frame.top + up8(frame.Height()));
}

// Takes over the block and frees the previous one; a null handle leaves no DIB, which callers test
// through m_frameDib.
void CTqHomeVideo::_SetFrameDib(HGLOBAL memory) {
  FreeAviBitmap();
  if (!memory) return;
  m_frameMemory = memory;
  m_frameDib = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
}

void CTqHomeVideo::FreeAviBitmap() {
  if (m_frameMemory) {
    GlobalUnlock(m_frameMemory);
    GlobalFree(m_frameMemory);
  }
  m_frameMemory = nullptr;
  m_frameDib = nullptr;
}

HGLOBAL CTqHomeVideo::MakeDib(HBITMAP bitmap, UINT bitsPerPixel) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return nullptr;
  // Up to 8 bits per pixel need a colour table of 4 bytes an entry, 1024 bytes at 8 bits; deeper
  // formats have none.
  const size_t colourBytes = bitsPerPixel <= 8 ? 4u << bitsPerPixel : 0;
  // DIB rows are padded to 4 bytes: 5 pixels of 24 bits fill 15 bytes and occupy 16.
  const size_t rowBytes = ((size_t)bitsPerPixel * bm.bmWidth + 31) / 32 * 4;
  const size_t total = sizeof(BITMAPINFOHEADER) + colourBytes + (size_t)bm.bmHeight * rowBytes;
  HGLOBAL memory = GlobalAlloc(GHND, total);
  if (!memory) return nullptr;
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = bm.bmWidth;
  header->biHeight = bm.bmHeight;
  header->biPlanes = 1;
  header->biBitCount = (WORD)bitsPerPixel;
  header->biCompression = BI_RGB;
  header->biSizeImage = (DWORD)(total - colourBytes - sizeof(BITMAPINFOHEADER));
  const DWORD usedColours = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
  header->biClrUsed = usedColours;
  HDC screen = ::GetDC(nullptr);
  HDC memoryDC = CreateCompatibleDC(screen);
  const int rows = GetDIBits(memoryDC, bitmap, 0, (UINT)bm.bmHeight,
                             reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER) + colourBytes,
                             reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
  // Set again because GetDIBits may write to the header, and the offset of the rows is computed
  // from this field.
  header->biClrUsed = usedColours;
  DeleteDC(memoryDC);
  ::ReleaseDC(nullptr, screen);
  GlobalUnlock(memory);
  // Fewer rows than asked for count as failure, so no partly filled picture is returned.
  if (rows != bm.bmHeight) {
    GlobalFree(memory);
    return nullptr;
  }
  return memory;
}

int CTqHomeVideo::AllocateAviBitmap(CDC* dc, const CRect& frame) {
  if (!dc || frame.Width() <= 0 || frame.Height() <= 0) return 0;
  CDC memoryDC;
  CBitmap bitmap;
  if (!memoryDC.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, frame.Width(), frame.Height()))
    return 0;
  // The stream format needs just the header and sizes of this DIB; its pixels are never written,
  // as each frame brings its own.
  _SetFrameDib(MakeDib(bitmap, 24));
  return m_frameDib ? 1 : 0;
}

int CTqHomeVideo::InitializeAviFile(CDC* dc, const CRect& frame, const CRect&, const CString& path,
                                    int rate) {
  // AVISaveOptions shows a dialog that dispatches messages, so the host may call in again before
  // the start has finished.
  if (m_initializing) return 1;
  m_initializing = true;
  char name[_MAX_PATH] = {};
  CString trimmed = path;
  trimmed.Trim();
  // The length check leaves room for the terminating zero in the buffer, which starts out cleared.
  const bool named = !trimmed.IsEmpty() && trimmed.GetLength() < _MAX_PATH;
  if (named) std::memcpy(name, (const char*)trimmed, trimmed.GetLength());
  _Close(true);  // a recording still open is completed
  if (!named || !PathRenameExtensionA(name, ".avi")) {
    m_initializing = false;
    return 0;
  }
  m_frameNumber = 0;
  const CRect rounded = RoundFrame(frame);
  AVIFileInit();
  // The recorder writes the new file by name.
  bool ok = m_save.Open(name) && m_save.CloseStream() &&
            AVIFileOpenA(&m_file, m_save.WritePath().c_str(), OF_WRITE | OF_CREATE, nullptr) == AVIERR_OK;
  // _Close calls AVIFileExit for an open file only, so a failed opening has to balance AVIFileInit
  // here.
  if (!ok) AVIFileExit();
  ok = ok && AllocateAviBitmap(dc, rounded);
  if (ok) {
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    // Rate divided by scale is the number of frames per second, so a scale of 1 lets the rate
    // stand as given.
    info.dwScale = 1;
    info.dwRate = rate > 0 ? (DWORD)rate : 0;
    info.dwSuggestedBufferSize = m_frameDib->biSizeImage;
    info.rcFrame = RECT{0, 0, m_frameDib->biWidth, m_frameDib->biHeight};
    ok = AVIFileCreateStreamA(m_file, &m_stream, &info) == AVIERR_OK;
  }
  AVICOMPRESSOPTIONS options{};
  AVICOMPRESSOPTIONS* optionList[1] = {&options};
  // Cancelling the dialog counts as a failed start and leads to the clean-up below.
  ok = ok && AVISaveOptions(nullptr, 0, 1, &m_stream, optionList) == TRUE;
  ok = ok && AVIMakeCompressedStream(&m_compressedStream, m_stream, &options, nullptr) == AVIERR_OK;
  // The format is the header plus the colour table, without the rows: 40 bytes for a 24-bit DIB.
  ok = ok && AVIStreamSetFormat(m_compressedStream, 0, m_frameDib,
                                (LONG)(m_frameDib->biSize + m_frameDib->biClrUsed * 4)) == AVIERR_OK;
  m_initializing = false;
  if (!ok) {
    // Discards the new file and releases whatever had been opened up to the failing step.
    _Close(false);
    return 0;
  }
  m_frameSize = CSize(rounded.Width(), rounded.Height());
  return 1;
}

int CTqHomeVideo::AddFrameToAviFile(CDC* dc, const CRect& frame, const CRect&) {
  if (m_initializing) return 1;
  if (!m_file || !dc) return 0;
  const CRect rounded = RoundFrame(frame);
  // Every frame of a stream has the format's size; another size would be read as garbage.
  if (rounded.Width() != m_frameSize.cx || rounded.Height() != m_frameSize.cy) return 0;
  FreeAviBitmap();
  CDC memoryDC;
  CBitmap bitmap;
  if (!memoryDC.CreateCompatibleDC(dc) ||
      !bitmap.CreateCompatibleBitmap(dc, rounded.Width(), rounded.Height()))
    return 0;
  CBitmap* previous = memoryDC.SelectObject(&bitmap);
  CBrush* white = CBrush::FromHandle((HBRUSH)GetStockObject(WHITE_BRUSH));
  // The margins do not overlap: a frame of 321 by 201 in 328 by 208 gets a right strip of 7 by 208
  // and a lower one of 321 by 7.
  const CRect right(frame.Width(), 0, rounded.Width(), rounded.Height());
  const CRect below(0, frame.Height(), frame.Width(), rounded.Height());
  if (!right.IsRectEmpty()) memoryDC.FillRect(&right, white);
  if (!below.IsRectEmpty()) memoryDC.FillRect(&below, white);
  memoryDC.BitBlt(0, 0, frame.Width(), frame.Height(), dc, frame.left, frame.top, SRCCOPY);
  // GetDIBits requires a bitmap that is not selected into a DC, so it is taken out before MakeDib
  // reads it.
  memoryDC.SelectObject(previous);
  _SetFrameDib(MakeDib(bitmap, 24));
  if (!m_frameDib) return 0;
  // The pixel rows follow the header and the colour table.
  const BYTE* rows =
      reinterpret_cast<const BYTE*>(m_frameDib) + m_frameDib->biSize + m_frameDib->biClrUsed * 4;
  const HRESULT written = AVIStreamWrite(m_compressedStream, m_frameNumber++, 1, (LPVOID)rows,
                                         (LONG)m_frameDib->biSizeImage, AVIIF_KEYFRAME, nullptr, nullptr);
  return written == AVIERR_OK ? 1 : 0;
}

void CTqHomeVideo::TerminateAviFile() {
  if (m_initializing) return;
  _Close(true);
}

void CTqHomeVideo::_Close(bool keep) {
  if (m_stream) AVIStreamRelease(m_stream);
  if (m_compressedStream) AVIStreamRelease(m_compressedStream);
  // Remembered here because the pointer is cleared before the file is checked.
  const bool opened = m_file != nullptr;
  if (m_file) {
    // Releasing the file completes its headers, so the size check below has to come afterwards.
    AVIFileRelease(m_file);
    AVIFileExit();
  }
  m_stream = m_compressedStream = nullptr;
  m_file = nullptr;
  FreeAviBitmap();
  m_frameSize = CSize(0, 0);
  if (keep && opened && IsCompleteAvi(m_save.WritePath()))
    m_save.Commit();
  else
    m_save.Discard();
}
