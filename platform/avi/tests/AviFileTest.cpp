/*
 * Records short videos through the AVIFile calls, then reads the files back to check what was
 * written, and also checks the calls that must be refused. Recording runs the calls in the order
 * they need: Start goes as far as the stream format, the test then writes its frames, and Stop
 * releases the handles. Parse loads the file and passes it to Walk, which fills a ParsedAvi with
 * header fields, frame chunks and index entries to compare. The chooser and the size limit outlast
 * a recording, so a test that changes one puts it back. The tests share one directory per process
 * and therefore use different file names.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/avi/AviFile.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps simultaneous test runs apart. An empty TQ_TEST_TMP counts as unset and
// gives /tmp. The directory is not removed afterwards.
fs::path TempDir() {
  const char* root = std::getenv("TQ_TEST_TMP");
  fs::path dir = fs::path(root && *root ? root : "/tmp") / ("avi-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty vector, which Parse rejects by its length.
std::vector<BYTE> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The top byte is widened to DWORD before the shift, because a byte of 0x80 or more shifted by 24
// as an int would reach the sign bit.
DWORD U32(const std::vector<BYTE>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

// Reverses mmioFOURCC, low byte first: 0x46464952 gives "RIFF".
std::string Cc(DWORD v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }

// What a reader learns from the file, gathered by walking its RIFF tree with
// every size checked against its parent.
struct ParsedAvi {
  // When this is false the other fields may be partly filled, so tests assert it before they look
  // at them.
  bool ok = false;
  DWORD totalFrames = 0, width = 0, height = 0, streams = 0;
  // streamLength comes from strh and totalFrames from avih; the file stores the frame count in
  // both places.
  DWORD streamLength = 0, rate = 0, scale = 0;
  BITMAPINFOHEADER format{};
  std::vector<std::pair<size_t, DWORD>> frames;  // offset of chunk id from 'movi' type, size
  // Runs parallel to frames; a chunk shorter than 4 bytes, such as a skipped frame, is entered as
  // 0.
  std::vector<DWORD> frameFirstBytes;
  std::vector<std::vector<DWORD>> index;  // id, flags, offset, size
};

// Reads the chunks between begin and end and calls itself for the content of each LIST. moviType
// is the offset of the 'movi' type code, handed down so that frame offsets count from the same
// point as those in idx1. The result is true only if the chunks fill the range exactly.
bool Walk(const std::vector<BYTE>& b, size_t begin, size_t end, size_t moviType, ParsedAvi& out) {
  size_t at = begin;
  while (at < end) {
    // A chunk header takes 8 bytes. Without this check the unsigned end - at - 8 below could wrap
    // round to a huge number and let a bad size pass.
    if (end - at < 8) return false;
    const std::string id = Cc(U32(b, at));
    const DWORD size = U32(b, at + 4);
    if (size > end - at - 8) return false;
    const size_t body = at + 8;
    if (id == "LIST") {
      if (size < 4) return false;
      const std::string type = Cc(U32(b, body));
      // The content starts 4 bytes into the body, behind the list type, so the first chunk in
      // 'movi' has offset 4 and not 0.
      if (!Walk(b, body + 4, body + size, type == "movi" ? body : moviType, out)) return false;
    } else if (id == "avih") {
      // The avih body is a row of DWORDs; the frame count is the fifth, at 4 * 4 = 16.
      out.totalFrames = U32(b, body + 16);
      out.streams = U32(b, body + 24);
      out.width = U32(b, body + 32);
      out.height = U32(b, body + 36);
    } else if (id == "strh") {
      out.scale = U32(b, body + 20);
      out.rate = U32(b, body + 24);
      out.streamLength = U32(b, body + 32);
    } else if (id == "strf") {
      std::memcpy(&out.format, &b[body], sizeof out.format);
    } else if (id == "00db") {
      out.frames.push_back({at - moviType, size});
      out.frameFirstBytes.push_back(size >= 4 ? U32(b, body) : 0);
    } else if (id == "idx1") {
      for (size_t e = body; e + 16 <= body + size; e += 16)
        out.index.push_back({U32(b, e), U32(b, e + 4), U32(b, e + 8), U32(b, e + 12)});
    }
    // Chunks are padded to an even length and the pad byte is not counted in size: a size of 3
    // moves on by 8 + 3 + 1 = 12 bytes.
    at = body + size + (size & 1);
  }
  // If the last chunk has an odd size and no pad byte, at ends one past end and the file is
  // rejected.
  return at == end;
}

ParsedAvi Parse(const fs::path& path) {
  ParsedAvi out;
  const std::vector<BYTE> b = ReadAll(path);
  if (b.size() < 12 || Cc(U32(b, 0)) != "RIFF" || Cc(U32(b, 8)) != "AVI ") return out;
  // The RIFF size counts everything after the first 8 bytes, so a size not yet filled in or bytes
  // behind the RIFF chunk leave ok false.
  if (U32(b, 4) != b.size() - 8) return out;
  out.ok = Walk(b, 12, b.size(), 0, out);
  return out;
}

BITMAPINFOHEADER FrameHeader(LONG width, LONG height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // For 8 x 8 pixels this is 24 bytes a row and 192 in all. The tests size their frame buffers
  // from it, as a write of a different size is refused.
  h.biSizeImage = (DWORD)(TqDibRowBytes(width, 24) * height);
  return h;
}

// The recorder's sequence: open, stream, options, compressed stream, format,
// key frames, releases (stream, compressed stream, file).
struct Recording {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  PAVISTREAM compressed = nullptr;
  // Returns the first error. Handles obtained up to then stay in the members, so Stop is still
  // needed to release them.
  HRESULT Start(const fs::path& path, BITMAPINFOHEADER& header, DWORD rate) {
    AVIFileInit();
    HRESULT hr = AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr);
    if (hr != AVIERR_OK) return hr;
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = rate;
    info.dwSuggestedBufferSize = header.biSizeImage;
    info.rcFrame = {0, 0, header.biWidth, header.biHeight};
    if ((hr = AVIFileCreateStreamA(file, &stream, &info)) != AVIERR_OK) return hr;
    AVICOMPRESSOPTIONS options{};
    LPAVICOMPRESSOPTIONS list[1] = {&options};
    // A chooser that cancels has no HRESULT of its own; it is reported as AVIERR_ERROR, which the
    // chooser test expects.
    if (AVISaveOptions(nullptr, 0, 1, &stream, list) != TRUE) return AVIERR_ERROR;
    if ((hr = AVIMakeCompressedStream(&compressed, stream, &options, nullptr)) != AVIERR_OK) return hr;
    return AVIStreamSetFormat(compressed, 0, &header, sizeof header);
  }
  // Copes with a Start that failed half way by releasing only the handles that are set. They are
  // then cleared, so a second call releases nothing twice.
  void Stop() {
    if (stream) AVIStreamRelease(stream);
    if (compressed) AVIStreamRelease(compressed);
    if (file) AVIFileRelease(file);
    AVIFileExit();
    file = nullptr;
    stream = compressed = nullptr;
  }
};

TEST(AviFile, ThreeKeyFramesReadBackWithIndex) {
  const fs::path path = TempDir() / "three.avi";
  BITMAPINFOHEADER header = FrameHeader(104, 56);
  Recording rec;
  ASSERT_EQ(rec.Start(path, header, 5), AVIERR_OK);
  std::vector<BYTE> frame(header.biSizeImage);
  for (LONG n = 0; n < 3; ++n) {
    std::fill(frame.begin(), frame.end(), (BYTE)(0x10 * (n + 1)));
    // Starting from -1 makes a count that the call leaves unset show up below.
    LONG samples = -1, bytes = -1;
    ASSERT_EQ(AVIStreamWrite(rec.compressed, n, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, &samples,
                             &bytes),
              AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(bytes, (LONG)frame.size());
  }
  rec.Stop();

  const ParsedAvi avi = Parse(path);
  ASSERT_TRUE(avi.ok);
  EXPECT_EQ(avi.totalFrames, 3u);
  EXPECT_EQ(avi.streams, 1u);
  EXPECT_EQ(avi.width, 104u);
  EXPECT_EQ(avi.height, 56u);
  EXPECT_EQ(avi.streamLength, 3u);
  EXPECT_EQ(avi.rate, 5u);
  EXPECT_EQ(avi.scale, 1u);
  EXPECT_EQ(avi.format.biBitCount, 24);
  EXPECT_EQ(avi.format.biWidth, 104);
  ASSERT_EQ(avi.frames.size(), 3u);
  ASSERT_EQ(avi.index.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(avi.frames[i].second, header.biSizeImage);
    // Each frame is filled with one byte value, so its first DWORD is that byte four times: 0x10
    // in the first frame reads as 0x10101010.
    EXPECT_EQ(avi.frameFirstBytes[i], 0x01010101u * (DWORD)(0x10 * (i + 1)));
    EXPECT_EQ(Cc(avi.index[i][0]), "00db");
    EXPECT_EQ(avi.index[i][1], (DWORD)AVIIF_KEYFRAME);
    // Index offsets count from the 'movi' type code, as Walk measures them.
    EXPECT_EQ(avi.index[i][2], avi.frames[i].first);
    EXPECT_EQ(avi.index[i][3], header.biSizeImage);
  }
}

TEST(AviFile, OutsideReaderCountsThreeFrames) {
  if (std::system("command -v mediainfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "mediainfo is not installed";
  const fs::path path = TempDir() / "probe.avi";
  BITMAPINFOHEADER header = FrameHeader(48, 24);
  Recording rec;
  ASSERT_EQ(rec.Start(path, header, 10), AVIERR_OK);
  std::vector<BYTE> frame(header.biSizeImage, 0x80);
  for (LONG n = 0; n < 3; ++n)
    ASSERT_EQ(AVIStreamWrite(rec.compressed, n, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr,
                             nullptr),
              AVIERR_OK);
  rec.Stop();
  // The doubled backslash passes \n on as two characters, which mediainfo itself turns into the
  // line end expected below.
  const std::string cmd =
      "mediainfo '--Inform=Video;%Width%,%Height%,%FrameCount%\\n' '" + path.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  // The pipe is closed before the result is asserted, because a failing ASSERT leaves the test at
  // once.
  pclose(pipe);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(line), "48,24,3\n");
}

TEST(AviFile, FileIsCompleteWhateverTheReleaseOrder) {
  const fs::path path = TempDir() / "order.avi";
  BITMAPINFOHEADER header = FrameHeader(8, 8);
  Recording rec;
  ASSERT_EQ(rec.Start(path, header, 25), AVIERR_OK);
  std::vector<BYTE> frame(header.biSizeImage, 1);
  ASSERT_EQ(AVIStreamWrite(rec.compressed, 0, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr,
                           nullptr),
            AVIERR_OK);
  // The file first: the streams still hold it open.
  AVIFileRelease(rec.file);
  EXPECT_FALSE(Parse(path).ok);
  // The handles are released one by one here, since Stop would release the file a second time.
  AVIStreamRelease(rec.compressed);
  AVIStreamRelease(rec.stream);
  AVIFileExit();
  const ParsedAvi avi = Parse(path);
  ASSERT_TRUE(avi.ok);
  EXPECT_EQ(avi.totalFrames, 1u);
  EXPECT_EQ(avi.index.size(), 1u);
}

TEST(AviFile, EmptyRecordingIsStillAValidFile) {
  const fs::path path = TempDir() / "empty.avi";
  BITMAPINFOHEADER header = FrameHeader(16, 8);
  Recording rec;
  ASSERT_EQ(rec.Start(path, header, 1), AVIERR_OK);
  rec.Stop();
  const ParsedAvi avi = Parse(path);
  ASSERT_TRUE(avi.ok);
  // A default ParsedAvi also holds 0 frames, so this says something only after ok has been
  // asserted.
  EXPECT_EQ(avi.totalFrames, 0u);
  EXPECT_TRUE(avi.index.empty());
}

// A frame number that jumps (a failed write in between) leaves an empty
// chunk, so the later frames keep their time.
TEST(AviFile, SkippedFrameNumberLeavesADropFrame) {
  const fs::path path = TempDir() / "gap.avi";
  BITMAPINFOHEADER header = FrameHeader(8, 8);
  Recording rec;
  ASSERT_EQ(rec.Start(path, header, 1), AVIERR_OK);
  std::vector<BYTE> frame(header.biSizeImage, 7);
  EXPECT_EQ(AVIStreamWrite(rec.compressed, 0, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr,
                           nullptr),
            AVIERR_OK);
  // Number 1 was never written, so it becomes the empty chunk and this frame is the third.
  EXPECT_EQ(AVIStreamWrite(rec.compressed, 2, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr,
                           nullptr),
            AVIERR_OK);
  // The next free number is now 3; a number before the end is refused and does not fill the gap.
  EXPECT_EQ(AVIStreamWrite(rec.compressed, 1, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr,
                           nullptr),
            AVIERR_UNSUPPORTED);
  rec.Stop();
  const ParsedAvi avi = Parse(path);
  ASSERT_TRUE(avi.ok);
  EXPECT_EQ(avi.totalFrames, 3u);
  ASSERT_EQ(avi.frames.size(), 3u);
  EXPECT_EQ(avi.frames[1].second, 0u);
  EXPECT_EQ(avi.index[1][1], 0u);  // not a key frame
}

// A recording at the largest file size: the recorder numbers its frames on whether or not the
// last one was written, and a frame refused there, or a frame number far ahead, must not lengthen
// the video by empty repeats. The bound is lowered so that three frames of 8 x 8 fill the file.
TEST(AviFile, FramesRefusedAtTheLargestSizeAddNothing) {
  const fs::path dir = TempDir();
  BITMAPINFOHEADER header = FrameHeader(8, 8);
  std::vector<BYTE> frame(header.biSizeImage, 7);
  // A failed Start shows as an empty result list, which the size checks outside catch; ASSERT
  // cannot be used in a lambda that returns a value.
  auto record = [&](const fs::path& path, const std::vector<LONG>& numbers) {
    std::vector<HRESULT> results;
    Recording rec;
    if (rec.Start(path, header, 25) != AVIERR_OK) return results;
    for (LONG n : numbers)
      results.push_back(AVIStreamWrite(rec.compressed, n, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME,
                                       nullptr, nullptr));
    rec.Stop();
    return results;
  };
  // Three frames and their index entries; a fourth frame needs 216 bytes more, an empty one 24.
  const fs::path full = dir / "three-full.avi";
  ASSERT_EQ(record(full, {0, 1, 2}).size(), 3u);
  // The 100 spare bytes are too few for a whole frame of 216 but enough for four empty ones of 24,
  // so empty frames added by a refused write would be noticed.
  TqSetAviMaxFileBytesForTesting(fs::file_size(full) + 100);
  // The destructor lifts the limit even when an ASSERT leaves the test early; otherwise later
  // recordings would meet it.
  struct Restore {
    ~Restore() { TqSetAviMaxFileBytesForTesting(0); }
  } restore;
  struct Case {
    const char* name;
    std::vector<LONG> numbers;
  } cases[] = {
      {"numbered on after each refusal", {0, 1, 2, 3, 4, 5, 6}},
      {"a number far ahead", {0, 1, 2, 1000}},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / "bounded.avi";
    const std::vector<HRESULT> results = record(path, c.numbers);
    ASSERT_EQ(results.size(), c.numbers.size()) << c.name;
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i], i < 3 ? AVIERR_OK : AVIERR_FILEWRITE) << c.name << ", frame " << i;
    const ParsedAvi avi = Parse(path);
    ASSERT_TRUE(avi.ok) << c.name;
    EXPECT_EQ(avi.totalFrames, 3u) << c.name;
    EXPECT_EQ(avi.streamLength, 3u) << c.name;
    EXPECT_EQ(avi.frames.size(), 3u) << c.name;
    EXPECT_EQ(avi.index.size(), 3u) << c.name;
    EXPECT_LE(fs::file_size(path), fs::file_size(full) + 100) << c.name;
  }
}

TEST(AviFile, RefusedCalls) {
  const fs::path dir = TempDir();
  PAVIFILE file = nullptr;
  // A path below a regular file cannot be created, even as root.
  std::ofstream(dir / "plain") << "x";
  EXPECT_EQ(AVIFileOpenA(&file, (dir / "plain" / "x.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
            AVIERR_FILEOPEN);
  EXPECT_EQ(file, nullptr);

  ASSERT_EQ(AVIFileOpenA(&file, (dir / "refused.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  // A rate of 0 gives no frame duration; the same info is accepted once the rate is 10.
  info.dwRate = 0;
  PAVISTREAM stream = nullptr;
  EXPECT_EQ(AVIFileCreateStreamA(file, &stream, &info), AVIERR_UNSUPPORTED);
  info.dwRate = 10;
  ASSERT_EQ(AVIFileCreateStreamA(file, &stream, &info), AVIERR_OK);

  BITMAPINFOHEADER header = FrameHeader(8, 8);
  std::vector<BYTE> frame(header.biSizeImage);
  // No format yet.
  EXPECT_EQ(AVIStreamWrite(stream, 0, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr, nullptr),
            AVIERR_BADPARAM);
  BITMAPINFOHEADER compressedFormat = header;
  compressedFormat.biCompression = BI_RLE8;
  EXPECT_EQ(AVIStreamSetFormat(stream, 0, &compressedFormat, sizeof compressedFormat), AVIERR_BADFORMAT);
  // A refused format leaves the stream usable, so a valid one can still be set.
  ASSERT_EQ(AVIStreamSetFormat(stream, 0, &header, sizeof header), AVIERR_OK);
  // A frame whose size does not match the format would corrupt the file.
  EXPECT_EQ(
      AVIStreamWrite(stream, 0, 1, frame.data(), (LONG)frame.size() - 1, AVIIF_KEYFRAME, nullptr, nullptr),
      AVIERR_BADPARAM);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

// Confirms the choice but names a codec, so the refusal comes one step later, from
// AVIMakeCompressedStream.
BOOL ChooseMotionJpeg(int streams, PAVISTREAM*, LPAVICOMPRESSOPTIONS* options) {
  for (int i = 0; i < streams; ++i) options[i]->fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
  return TRUE;
}
BOOL Cancel(int, PAVISTREAM*, LPAVICOMPRESSOPTIONS*) { return FALSE; }

TEST(AviFile, HostChooserReplacesTheDefaultAnswer) {
  const fs::path path = TempDir() / "chooser.avi";
  BITMAPINFOHEADER header = FrameHeader(8, 8);
  struct Case {
    TqAviSaveOptionsHandler handler;
    HRESULT expected;
  };
  const Case cases[] = {
      {nullptr, AVIERR_OK}, {ChooseMotionJpeg, AVIERR_NOCOMPRESSOR}, {Cancel, AVIERR_ERROR}};
  for (const Case& c : cases) {
    TqSetAviSaveOptionsHandler(c.handler);
    Recording rec;
    EXPECT_EQ(rec.Start(path, header, 10), c.expected);
    // Two of the cases stop inside Start, and this releases the file and stream they had opened.
    rec.Stop();
  }
  TqSetAviSaveOptionsHandler(nullptr);
}

}  // namespace
