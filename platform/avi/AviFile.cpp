/*
 * Writes uncompressed AVI video through the Windows AVIFile calls. A caller opens a file, creates
 * its streams, gives each one a format and writes frames; the first write puts the header out, so
 * streams and formats must be complete by then. Frame chunks are appended to the file while their
 * index entries collect in memory. Reference counts drive the end: each plain stream holds a
 * reference to its file, a compressed stream holds one to the stream it wraps, and the file's last
 * release writes the index, patches the header and commits the replacement.
 */
#include "platform/avi/AviFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/TqFileReplacement.h"

// RIFF AVI layout written here (all sizes little-endian, chunks padded to even):
//   RIFF 'AVI ' { LIST 'hdrl' { avih, LIST 'strl' { strh, strf }... },
//                 LIST 'movi' { 'NNdb' frame chunks }, idx1 }
// The header is written before the first frame (every stream's format is
// known by then) and patched when the file is closed: frame counts, sizes and
// the largest chunk. Index offsets count from the 'movi' list type.

namespace {

constexpr DWORD kAvifHasIndex = 0x00000010;
// Must equal the bytes BuildHeader puts after the 'avih' size: ten 32-bit fields and four zero
// ones, 14 * 4 = 56.
constexpr DWORD kMainHeaderBytes = 56;
// Must equal the 'strh' fields in BuildHeader: eleven 32-bit values (44), two 16-bit ones (4) and
// the rectangle as four 16-bit values (8), together 56.
constexpr DWORD kStreamHeaderBytes = 56;
// AVI 1.0 readers take RIFF sizes as signed 32-bit values.
constexpr uint64_t kMaxFileBytes = 0x7FFFFFFFull;
// Fits reads this limit for each chunk, so a change also affects files that are already open.
std::atomic<uint64_t> g_maxFileBytes{kMaxFileBytes};

std::atomic<int> g_initCount{0};
std::mutex g_handlerMutex;
TqAviSaveOptionsHandler g_saveOptionsHandler = nullptr;

// One 'idx1' record. Finish writes the four fields as 16 bytes, the figure Fits reserves for each
// entry.
struct IndexEntry {
  DWORD chunkId;
  DWORD flags;
  DWORD offset;  // from the 'movi' list type
  DWORD size;
};

void PutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back((BYTE)(v >> (8 * i)));
}
void PutU16(std::vector<BYTE>& out, WORD v) {
  out.push_back((BYTE)v);
  out.push_back((BYTE)(v >> 8));
}
void SetU32(std::vector<BYTE>& out, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) out[at + i] = (BYTE)(v >> (8 * i));
}

bool IsUncompressed(DWORD handler) {
  return handler == 0 || handler == mmioFOURCC('D', 'I', 'B', ' ') ||
         handler == mmioFOURCC('d', 'i', 'b', ' ');
}

}  // namespace

// Either a plain stream, with file set, or a wrapper, with source set. A plain one sits in its
// file's list and is deleted by the file; a wrapper is deleted by its own last release and keeps
// no format or frames of its own.
struct TqAviStream {
  TqAviFile* file = nullptr;      // owning file (plain streams)
  TqAviStream* source = nullptr;  // wrapped stream (compressed streams), one reference held
  int refs = 1;
  int number = 0;
  AVISTREAMINFOA info{};
  std::vector<BYTE> format;
  // Also the number the next frame gets; empty chunks for skipped frames count too.
  DWORD length = 0;  // frames written
  DWORD largestChunk = 0;
};

struct TqAviFile {
  CTqFileReplacement save;  // the target is replaced only by a finished file
  // Borrowed from save, which is why nothing here closes it.
  FILE* fp = nullptr;
  int refs = 1;
  // Set by a short write and not cleared by later writes: the position in the file is then
  // unknown, so further chunks are refused and Finish commits nothing.
  bool failed = false;
  bool headerWritten = false;
  std::vector<TqAviStream*> streams;
  std::vector<IndexEntry> index;
  long hdrlStart = 0;
  long moviStart = 0;      // offset of the 'movi' list's size field minus 4 ('LIST')
  uint64_t moviBytes = 4;  // 'movi' type plus chunks

  std::vector<BYTE> BuildHeader() const;
  HRESULT WriteHeader();
  // Whether emptyChunks empty chunks and then a chunk of size bytes, with their index entries, keep
  // the finished file within the largest size.
  bool Fits(uint64_t emptyChunks, DWORD size) const;
  HRESULT AppendChunk(TqAviStream* stream, const void* data, DWORD size, DWORD flags);
  void Finish();
};

// Runs twice, for the first write and again in Finish with the final counts. Both results must
// have the same length, or the second would overwrite the 'movi' list; that holds because streams
// and formats are frozen once headerWritten is set.
std::vector<BYTE> TqAviFile::BuildHeader() const {
  std::vector<BYTE> h;
  const TqAviStream* video = nullptr;
  DWORD totalFrames = 0, largest = 0;
  for (const TqAviStream* s : streams) {
    if (!video && s->info.fccType == streamtypeVIDEO) video = s;
    largest = std::max(largest, s->largestChunk);
  }
  if (video) totalFrames = video->length;

  PutU32(h, mmioFOURCC('R', 'I', 'F', 'F'));
  PutU32(h, 0);  // patched
  PutU32(h, mmioFOURCC('A', 'V', 'I', ' '));
  PutU32(h, mmioFOURCC('L', 'I', 'S', 'T'));
  const size_t hdrlSizeAt = h.size();
  PutU32(h, 0);
  PutU32(h, mmioFOURCC('h', 'd', 'r', 'l'));

  PutU32(h, mmioFOURCC('a', 'v', 'i', 'h'));
  PutU32(h, kMainHeaderBytes);
  DWORD usPerFrame = 0, width = 0, height = 0;
  if (video) {
    // Microseconds per frame, rounded: rate 25 and scale 1 give 40000, rate 30000 and scale 1001
    // give 33367.
    if (video->info.dwRate) usPerFrame = (DWORD)(1000000.0 * video->info.dwScale / video->info.dwRate + 0.5);
    width = (DWORD)(video->info.rcFrame.right - video->info.rcFrame.left);
    height = (DWORD)(video->info.rcFrame.bottom - video->info.rcFrame.top);
    if (video->format.size() >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER bih;
      std::memcpy(&bih, video->format.data(), sizeof bih);
      width = (DWORD)bih.biWidth;
      // A negative height marks a top-down bitmap; the main header takes its magnitude.
      height = (DWORD)(bih.biHeight < 0 ? -bih.biHeight : bih.biHeight);
    }
  }
  PutU32(h, usPerFrame);
  // Peak bytes per second, computed in 64 bits because the product outgrows 32: a largest chunk of
  // 1000000 bytes at 40000 microseconds gives 25000000.
  PutU32(h,
         usPerFrame ? (DWORD)std::min<uint64_t>(0xFFFFFFFFu, (uint64_t)largest * 1000000 / usPerFrame) : 0);
  PutU32(h, 0);
  PutU32(h, kAvifHasIndex);
  PutU32(h, totalFrames);
  PutU32(h, 0);
  PutU32(h, (DWORD)streams.size());
  PutU32(h, largest);
  PutU32(h, width);
  PutU32(h, height);
  for (int i = 0; i < 4; ++i) PutU32(h, 0);

  for (const TqAviStream* s : streams) {
    const DWORD formatBytes = (DWORD)s->format.size();
    const DWORD padded = formatBytes + (formatBytes & 1);
    PutU32(h, mmioFOURCC('L', 'I', 'S', 'T'));
    // Counts the 'strl' type, both chunk heads and their contents: a 40-byte format gives 4 + 8 +
    // 56 + 8 + 40 = 116.
    PutU32(h, 4 + 8 + kStreamHeaderBytes + 8 + padded);
    PutU32(h, mmioFOURCC('s', 't', 'r', 'l'));
    PutU32(h, mmioFOURCC('s', 't', 'r', 'h'));
    PutU32(h, kStreamHeaderBytes);
    PutU32(h, s->info.fccType);
    PutU32(h, s->info.fccType == streamtypeVIDEO ? mmioFOURCC('D', 'I', 'B', ' ') : s->info.fccHandler);
    PutU32(h, s->info.dwFlags);
    PutU16(h, s->info.wPriority);
    PutU16(h, s->info.wLanguage);
    PutU32(h, s->info.dwInitialFrames);
    PutU32(h, s->info.dwScale);
    PutU32(h, s->info.dwRate);
    PutU32(h, s->info.dwStart);
    PutU32(h, s->length);
    // largestChunk is still 0 when the header first goes out; the real figure arrives with the
    // rewrite in Finish.
    PutU32(h, std::max(s->info.dwSuggestedBufferSize, s->largestChunk));
    PutU32(h, s->info.dwQuality);
    PutU32(h, s->info.dwSampleSize);
    PutU16(h, (WORD)s->info.rcFrame.left);
    PutU16(h, (WORD)s->info.rcFrame.top);
    PutU16(h, (WORD)s->info.rcFrame.right);
    PutU16(h, (WORD)s->info.rcFrame.bottom);
    PutU32(h, mmioFOURCC('s', 't', 'r', 'f'));
    // The size states the unpadded format; the pad byte after an odd one counts only in the
    // enclosing list.
    PutU32(h, formatBytes);
    h.insert(h.end(), s->format.begin(), s->format.end());
    if (formatBytes & 1) h.push_back(0);
  }
  // The size covers what follows its own four bytes. With one stream and a 40-byte format the
  // header is 212 bytes and the field stands at 16, which gives 192.
  SetU32(h, hdrlSizeAt, (DWORD)(h.size() - hdrlSizeAt - 4));
  return h;
}

// A missing format is refused before anything is written and without setting failed, so the caller
// can set the format and write again.
HRESULT TqAviFile::WriteHeader() {
  for (const TqAviStream* s : streams)
    if (s->format.empty()) return AVIERR_BADFORMAT;
  std::vector<BYTE> h = BuildHeader();
  PutU32(h, mmioFOURCC('L', 'I', 'S', 'T'));
  PutU32(h, 0);  // patched
  PutU32(h, mmioFOURCC('m', 'o', 'v', 'i'));
  if (std::fwrite(h.data(), 1, h.size(), fp) != h.size()) {
    failed = true;
    return AVIERR_FILEWRITE;
  }
  // Steps back over 'LIST', its size and 'movi' to where the list begins: 224 - 12 = 212 for one
  // stream with a 40-byte format.
  moviStart = (long)h.size() - 12;
  headerWritten = true;
  return AVIERR_OK;
}

// Needs moviStart, so the header must be written first. Sums everything up to the end of the
// index: with moviStart 212 and no chunks yet, a 30000-byte frame needs 212 + 8 + 4, then 30008
// for its chunk and 24 for the index, 30256 in all.
bool TqAviFile::Fits(uint64_t emptyChunks, DWORD size) const {
  const uint64_t chunkBytes = 8 * emptyChunks + 8 + (uint64_t)size + (size & 1);
  const uint64_t indexBytes = 8 + 16 * ((uint64_t)index.size() + emptyChunks + 1);
  return (uint64_t)moviStart + 8 + moviBytes + chunkBytes + indexBytes <= g_maxFileBytes.load();
}

// Index, sizes and frame count change only after the whole chunk is written, so they describe
// complete chunks.
HRESULT TqAviFile::AppendChunk(TqAviStream* stream, const void* data, DWORD size, DWORD flags) {
  if (failed) return AVIERR_FILEWRITE;
  if (!headerWritten) {
    HRESULT hr = WriteHeader();
    if (hr != AVIERR_OK) return hr;
  }
  // Reaching the limit does not set failed: the frames already written can still be finished and
  // committed.
  if (!Fits(0, size)) return AVIERR_FILEWRITE;
  const uint64_t chunkBytes = 8 + (uint64_t)size + (size & 1);

  // Two decimal digits name the stream, so number 12 gives '12db'. AVIFileCreateStreamA stops at
  // 100 streams to keep this unique.
  const char digits[3] = {(char)('0' + stream->number / 10 % 10), (char)('0' + stream->number % 10), 0};
  const DWORD chunkId = mmioFOURCC(digits[0], digits[1], 'd', 'b');
  std::vector<BYTE> head;
  PutU32(head, chunkId);
  PutU32(head, size);
  const BYTE pad = 0;
  if (std::fwrite(head.data(), 1, 8, fp) != 8 || (size && std::fwrite(data, 1, size, fp) != size) ||
      ((size & 1) && std::fwrite(&pad, 1, 1, fp) != 1)) {
    failed = true;
    return AVIERR_FILEWRITE;
  }
  // The offset is taken before moviBytes grows: 4 for the first chunk, and 30012 for the one after
  // a 30000-byte frame. The size leaves out the pad byte, which moviBytes includes.
  index.push_back({chunkId, flags, (DWORD)moviBytes, size});
  moviBytes += chunkBytes;
  stream->largestChunk = std::max(stream->largestChunk, size);
  ++stream->length;
  return AVIERR_OK;
}

// Writes the index and patches the header; the file stays valid even when no
// frame was written.
void TqAviFile::Finish() {
  if (!failed && !headerWritten) WriteHeader();
  if (!failed) {
    std::vector<BYTE> idx;
    PutU32(idx, mmioFOURCC('i', 'd', 'x', '1'));
    PutU32(idx, (DWORD)(16 * index.size()));
    for (const IndexEntry& e : index) {
      PutU32(idx, e.chunkId);
      PutU32(idx, e.flags);
      PutU32(idx, e.offset);
      PutU32(idx, e.size);
    }
    std::vector<BYTE> header = BuildHeader();
    // Adds the 8 bytes of the 'movi' list's head and takes off the 8 of the RIFF head, which its
    // size does not count.
    const uint64_t riffBytes = (uint64_t)moviStart + 8 + moviBytes + idx.size() - 8;
    SetU32(header, 4, (DWORD)riffBytes);
    std::vector<BYTE> moviSize;
    PutU32(moviSize, (DWORD)moviBytes);
    // The index goes first because the stream still stands at the end of the last chunk; the seeks
    // for patching come after it.
    bool ok = std::fwrite(idx.data(), 1, idx.size(), fp) == idx.size();
    ok = ok && std::fseek(fp, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), fp) == header.size();
    ok = ok && std::fseek(fp, moviStart + 4, SEEK_SET) == 0 && std::fwrite(moviSize.data(), 1, 4, fp) == 4;
    failed = !ok;
  }
  // Commit is called after a failure as well, with false, so that save learns the outcome either
  // way.
  failed = !save.Commit(!failed);
  fp = nullptr;
}

void AVIFileInit() { ++g_initCount; }

void AVIFileExit() {
  int n = g_initCount.load();
  // A failed exchange reloads n, so the loop tries again with the current count and stops at zero;
  // extra calls cannot make it negative.
  while (n > 0 && !g_initCount.compare_exchange_weak(n, n - 1)) {
  }
}

// On success the caller holds the one reference; on a failure after the first check *file is null.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, const void* /*handler*/) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  if (!path || !*path) return AVIERR_BADPARAM;
  if (!(mode & (OF_WRITE | OF_READWRITE))) return AVIERR_UNSUPPORTED;
  TqAviFile* f = new TqAviFile;
  if (!f->save.Open(path)) {
    delete f;
    return AVIERR_FILEOPEN;
  }
  f->fp = f->save.Stream();
  *file = f;
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || !info) return AVIERR_BADPARAM;
  // A zero rate or scale would leave the frame duration undefined.
  if (info->fccType != streamtypeVIDEO || info->dwRate == 0 || info->dwScale == 0) return AVIERR_UNSUPPORTED;
  if (file->headerWritten || file->streams.size() >= 100) return AVIERR_UNSUPPORTED;
  TqAviStream* s = new TqAviStream;
  s->file = file;
  s->number = (int)file->streams.size();
  s->info = *info;
  file->streams.push_back(s);
  ++file->refs;  // a stream keeps its file alive
  *stream = s;
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? (ULONG)++file->refs : 0; }

// The last release does the real work of closing. As streams hold references too, it can come from
// AVIStreamRelease, after the caller has already released the file itself.
ULONG AVIFileRelease(PAVIFILE file) {
  if (!file || file->refs <= 0) return 0;
  if (--file->refs > 0) return (ULONG)file->refs;
  file->Finish();
  for (TqAviStream* s : file->streams) delete s;
  delete file;
  return 0;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? (ULONG)++stream->refs : 0; }

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (!stream || stream->refs <= 0) return 0;
  if (--stream->refs > 0) return (ULONG)stream->refs;
  // A wrapper gives back its reference to the source. A plain stream's object must outlive its
  // last release, because Finish still reads its format and counts for the header.
  if (stream->source) {
    AVIStreamRelease(stream->source);
    delete stream;
  } else {
    // The file owns its streams' objects until it is written out.
    AVIFileRelease(stream->file);
  }
  return 0;
}

void TqSetAviSaveOptionsHandler(TqAviSaveOptionsHandler handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_saveOptionsHandler = handler;
}

BOOL AVISaveOptions(HWND /*owner*/, UINT /*flags*/, int streams, PAVISTREAM* streamList,
                    LPAVICOMPRESSOPTIONS* options) {
  if (streams <= 0 || !streamList || !options) return FALSE;
  TqAviSaveOptionsHandler handler;
  {
    // The handler is copied under the lock and called outside it, so it may itself call
    // TqSetAviSaveOptionsHandler without a deadlock.
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    handler = g_saveOptionsHandler;
  }
  if (handler) return handler(streams, streamList, options);
  // Without a handler each stream gets the uncompressed choice, which AVIMakeCompressedStream
  // accepts. A null entry ends with FALSE, though the entries before it are already filled.
  for (int i = 0; i < streams; ++i) {
    if (!options[i]) return FALSE;
    options[i]->fccType = streamtypeVIDEO;
    options[i]->fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
  }
  return TRUE;
}

// Compresses nothing: the result is a wrapper that passes formats and frames on to the source. It
// takes its own reference, so the caller still releases both streams.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                const void* /*handler*/) {
  if (!compressed) return AVIERR_BADPARAM;
  *compressed = nullptr;
  if (!source || !options) return AVIERR_BADPARAM;
  if (!IsUncompressed(options->fccHandler)) return AVIERR_NOCOMPRESSOR;
  TqAviStream* s = new TqAviStream;
  s->source = source;
  AVIStreamAddRef(source);
  *compressed = s;
  return AVIERR_OK;
}

namespace {
// Bytes of one uncompressed frame of the stream's format.
uint64_t FrameBytes(const TqAviStream& s) {
  // Zero for a stream without a format makes AVIStreamWrite refuse any frame that has data.
  if (s.format.size() < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, s.format.data(), sizeof bih);
  const LONG rows = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  return (uint64_t)TqDibRowBytes(bih.biWidth, bih.biBitCount) * (uint64_t)rows;
}

// Follows wrappers, nested ones too, down to the plain stream that has the file; null stays null.
TqAviStream* Target(PAVISTREAM stream) {
  while (stream && stream->source) stream = stream->source;
  return stream;
}
}  // namespace

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG formatSize) {
  TqAviStream* s = Target(stream);
  if (!s || !s->file || !format || formatSize < (LONG)sizeof(BITMAPINFOHEADER)) return AVIERR_BADPARAM;
  if (position != 0 || s->file->headerWritten) return AVIERR_UNSUPPORTED;
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, format, sizeof bih);
  const bool depthOk =
      bih.biBitCount == 8 || bih.biBitCount == 16 || bih.biBitCount == 24 || bih.biBitCount == 32;
  // Bounding the sides at 65535 also lets the height be negated without overflow in BuildHeader
  // and FrameBytes. The header's own size must fit in the bytes the caller passed.
  if (bih.biSize < sizeof bih || bih.biSize > (DWORD)formatSize || bih.biWidth <= 0 || bih.biHeight == 0 ||
      bih.biWidth > 65535 || bih.biHeight > 65535 || bih.biHeight < -65535 || bih.biCompression != BI_RGB ||
      !depthOk)
    return AVIERR_BADFORMAT;
  // Keeps all the bytes passed, so a colour table behind the header reaches 'strf' too.
  s->format.assign((const BYTE*)format, (const BYTE*)format + formatSize);
  return AVIERR_OK;
}

// Writes one frame at position start; a negative start appends it after the last. Both output
// counts stay 0 unless the frame itself is written.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                       DWORD flags, LONG* samplesWritten, LONG* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  TqAviStream* s = Target(stream);
  if (!s || !s->file || samples != 1 || bufferSize < 0 || (bufferSize > 0 && !buffer)) return AVIERR_BADPARAM;
  if (s->file->refs <= 0) return AVIERR_ERROR;
  // An empty buffer is accepted and becomes an empty chunk; other sizes must match the format
  // exactly.
  if (bufferSize != 0 && (uint64_t)bufferSize != FrameBytes(*s)) return AVIERR_BADPARAM;
  if (start >= 0 && (DWORD)start < s->length) return AVIERR_UNSUPPORTED;  // no overwriting
  // Frames skipped by the caller become empty chunks: readers repeat the previous frame. They are
  // written only together with the frame after them, so that a frame refused at the file's
  // largest size adds nothing: the video states only the frames it holds.
  TqAviFile& file = *s->file;
  if (file.failed) return AVIERR_FILEWRITE;
  // Comes before the size check, which needs the moviStart that WriteHeader sets.
  if (!file.headerWritten) {
    HRESULT hr = file.WriteHeader();
    if (hr != AVIERR_OK) return hr;
  }
  // With 3 frames written and start 5, two are skipped; they cost 8 bytes each as chunks and 16
  // each in the index.
  const uint64_t skipped = start >= 0 ? (uint64_t)start - s->length : 0;
  if (!file.Fits(skipped, (DWORD)bufferSize)) return AVIERR_FILEWRITE;
  // Ends because AppendChunk raises s->length with each empty chunk.
  while (start >= 0 && (DWORD)start > s->length) {
    HRESULT hr = s->file->AppendChunk(s, nullptr, 0, 0);
    if (hr != AVIERR_OK) return hr;
  }
  // Of the caller's flags only the key frame bit goes into the index.
  HRESULT hr = s->file->AppendChunk(s, buffer, (DWORD)bufferSize, flags & AVIIF_KEYFRAME);
  if (hr != AVIERR_OK) return hr;
  if (samplesWritten) *samplesWritten = 1;
  if (bytesWritten) *bytesWritten = bufferSize;
  return AVIERR_OK;
}

void TqSetAviMaxFileBytesForTesting(uint64_t bytes) {
  // Zero restores the normal limit; larger values are cut to it, so the 31-bit bound holds.
  g_maxFileBytes = bytes == 0 ? kMaxFileBytes : std::min(bytes, kMaxFileBytes);
}
