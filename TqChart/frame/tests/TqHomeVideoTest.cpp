/*
 * Records window contents into AVI files and checks the result by parsing the files again.
 * ParseAvi validates the outer header, Walk descends through the chunks and fills an SAvi, and
 * FramePixel reads single pixels back from it. The fixture supplies a folder, a window and a
 * device context, and Paint gives frames a known colour. A recording runs from InitializeAviFile
 * through AddFrameToAviFile to TerminateAviFile, and the tests also cover calls out of that order,
 * cancelled starts and killed processes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/frame/TqHomeVideo.h"
#include "TqFrameTestSupport.h"
#include "platform/avi/AviFile.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/gdi/DC.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, which ParseAvi then rejects by its length.
std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian. The top byte is widened to DWORD before the shift, because a BYTE promotes to int
// and a value from 0x80 up would not fit after a shift by 24. The caller must make sure that four
// bytes are there.
DWORD U32(const std::vector<BYTE>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

std::string FourCC(const std::vector<BYTE>& b, size_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

// What a player reads from the file: the RIFF tree is walked with every chunk
// size checked against its parent.
struct SAvi {
  // Stays false unless the whole tree was walked without a size error, so the tests look at it
  // before they use the other members.
  bool ok = false;
  // The frame count is stored twice in the file, in the main header and in the stream header. Both
  // are kept so that a test can see that each was brought up to date.
  DWORD headerFrames = 0, streamFrames = 0, width = 0, height = 0, rate = 0;
  BITMAPINFOHEADER format{};
  std::vector<std::vector<BYTE>> frames;  // the pixel rows of every "00db" chunk
  std::vector<DWORD> indexFlags;
};

// Walks the chunks in [at, end) and returns false at the first one that does not fit. What was
// collected before that stays in avi.
bool Walk(const std::vector<BYTE>& b, size_t at, size_t end, SAvi& avi) {
  while (at < end) {
    // A chunk header is a four-byte id and a four-byte size, so fewer than 8 bytes cannot hold
    // one.
    if (end - at < 8) return false;
    const std::string id = FourCC(b, at);
    const DWORD size = U32(b, at + 4);
    // The room left is found by subtraction, which cannot wrap after the check above, whereas
    // adding a huge size to at could on a 32-bit size_t.
    if (size > end - at - 8) return false;
    const size_t body = at + 8;
    if (id == "LIST") {
      // A list body starts with a four-byte type before its children. The children are bounded by
      // the list's own end, not by the file's, so a child that runs over its parent is caught.
      if (size < 4 || !Walk(b, body + 4, body + size, avi)) return false;
    } else if (id == "avih" && size >= 40) {
      // The offsets are those of the AVI main header: total frames at 16, width at 32 and height
      // at 36. The size test of 40 covers the last of these fields.
      avi.headerFrames = U32(b, body + 16);
      avi.width = U32(b, body + 32);
      avi.height = U32(b, body + 36);
    } else if (id == "strh" && size >= 36) {
      // In the stream header the rate lies at 24 and the length in frames at 32, hence the minimum
      // of 36 bytes.
      avi.rate = U32(b, body + 24);
      avi.streamFrames = U32(b, body + 32);
    } else if (id == "strf" && size >= sizeof avi.format) {
      // Copied rather than cast, since a chunk body need not be aligned for the structure.
      std::memcpy(&avi.format, &b[body], sizeof avi.format);
    } else if (id == "00db") {
      avi.frames.emplace_back(b.begin() + body, b.begin() + body + size);
    } else if (id == "idx1") {
      // An index entry is 16 bytes: id, flags, offset and size. The flags are the second field,
      // and a partial entry at the end is passed over.
      for (size_t e = body; e + 16 <= body + size; e += 16) avi.indexFlags.push_back(U32(b, e + 4));
    }
    // Chunks start at even offsets, and the pad byte is not counted in the size: a body of 5 bytes
    // at 108 is followed by a chunk at 114. If the last pad byte is absent, at ends one past end,
    // which the loop condition accepts.
    at = body + size + (size & 1);
  }
  return true;
}

SAvi ParseAvi(const std::string& path) {
  SAvi avi;
  const std::vector<BYTE> b = ReadAll(path);
  // The length is tested first because the reads after it need 12 bytes. The stored size leaves
  // out the first 8 bytes and must match the file exactly, so a truncated file or trailing data is
  // refused.
  if (b.size() < 12 || FourCC(b, 0) != "RIFF" || FourCC(b, 8) != "AVI " || U32(b, 4) + 8 != b.size())
    return avi;
  avi.ok = Walk(b, 12, b.size(), avi);
  return avi;
}

// Pixel (x, y), y from the top, of a bottom-up 24-bit frame.
COLORREF FramePixel(const SAvi& avi, size_t frame, int x, int y) {
  // Rows are padded to a multiple of four bytes: 104 pixels take 312 bytes and need no padding,
  // while 101 pixels would take 303 and be stored as 304.
  const size_t row = ((size_t)avi.format.biWidth * 3 + 3) / 4 * 4;
  // The bottom row is stored first, so in a frame 56 rows high y = 0 is found in stored row 55.
  const BYTE* p = &avi.frames[frame][(avi.format.biHeight - 1 - y) * row + x * 3];
  // The bytes of a pixel are stored as blue, green, red.
  return RGB(p[2], p[1], p[0]);
}

// A headless window to draw the frames on.
class TqHomeVideoTest : public ::testing::Test {
 protected:
  TqHomeVideoTest() : m_folder("tq_home_video"), m_window(200, 120), m_dc(&m_window) {}
  // Runs after a failed ASSERT too, so a handler set by one test cannot answer the starts of the
  // next.
  void TearDown() override { TqSetAviSaveOptionsHandler(nullptr); }

  void Paint(COLORREF colour) { m_dc.FillSolidRect(0, 0, 200, 120, colour); }

  TqTempFolder m_folder;
  // Must be declared before m_dc, which is constructed from it and has to be destroyed first.
  TqHostWindow m_window;
  CClientDC m_dc;
};

TEST_F(TqHomeVideoTest, ThreeFramesMakeAValidVideo) {
  const std::string path = m_folder.File("three.avi");
  CTqHomeVideo video;
  // 101 x 50 pixels at (20, 30) make frames of 104 x 56 with a white margin.
  const CRect frame(20, 30, 121, 80);
  // The black picture is on the window at the start only. The count of three frames below shows
  // that starting a recording does not add a frame.
  Paint(RGB(0, 0, 0));
  ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, path.c_str(), 12), 1);
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 150, 0), RGB(10, 20, 250)};
  for (COLORREF colour : colours) {
    Paint(colour);
    // A marked corner shows that window pixel (20, 30) becomes frame pixel (0, 0) and that the
    // rows are not upside down.
    m_dc.SetPixel(20, 30, RGB(1, 2, 3));  // the frame's top-left pixel
    EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
  }
  video.TerminateAviFile();

  const SAvi avi = ParseAvi(path);
  ASSERT_TRUE(avi.ok);
  EXPECT_EQ(avi.headerFrames, 3u);
  EXPECT_EQ(avi.streamFrames, 3u);
  EXPECT_EQ(avi.rate, 12u);
  EXPECT_EQ(avi.width, 104u);
  EXPECT_EQ(avi.height, 56u);
  EXPECT_EQ(avi.format.biBitCount, 24);
  EXPECT_EQ(avi.format.biWidth, 104);
  EXPECT_EQ(avi.format.biHeight, 56);
  ASSERT_EQ(avi.frames.size(), 3u);
  EXPECT_EQ(avi.indexFlags, (std::vector<DWORD>(3, AVIIF_KEYFRAME)));
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(avi.frames[i].size(), 104u * 3 * 56) << i;
    EXPECT_EQ(FramePixel(avi, i, 0, 0), RGB(1, 2, 3)) << i;
    EXPECT_EQ(FramePixel(avi, i, 50, 25), colours[i]) << i;
    // (100, 49) is the last pixel of the 101 x 50 source. The next three checks step just past it,
    // where column 101 and row 50 begin the white margin.
    EXPECT_EQ(FramePixel(avi, i, 100, 49), colours[i]) << i;
    EXPECT_EQ(FramePixel(avi, i, 101, 10), RGB(255, 255, 255)) << "right margin, frame " << i;
    EXPECT_EQ(FramePixel(avi, i, 103, 55), RGB(255, 255, 255)) << "corner, frame " << i;
    EXPECT_EQ(FramePixel(avi, i, 40, 50), RGB(255, 255, 255)) << "bottom margin, frame " << i;
  }

  // An outside reader confirms the result where it is installed. The skip comes last, so the
  // checks above have run in either case.
  if (std::system("command -v mediainfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "mediainfo is not installed";
  const std::string command = "mediainfo '--Inform=Video;%Width%,%Height%,%FrameCount%\\n' '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  // Closed before the assertion, which would otherwise leave the function with the pipe open.
  pclose(pipe);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(line), "104,56,3\n");
}

TEST_F(TqHomeVideoTest, FileNameGetsTheVideoExtension) {
  struct Case {
    std::string given, written;
  };
  // Blanks and tabs around the name are dropped, another extension is replaced, a missing one is
  // added, and .avi is not added twice.
  const Case cases[] = {
      {"  " + m_folder.File("anim.mp4") + " \t", m_folder.File("anim.avi")},
      {m_folder.File("plain"), m_folder.File("plain.avi")},
      {m_folder.File("twice.avi"), m_folder.File("twice.avi")},
  };
  const CRect frame(0, 0, 16, 16);
  for (const Case& c : cases) {
    CTqHomeVideo video;
    ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, c.given.c_str(), 25), 1) << c.given;
    EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
    video.TerminateAviFile();
    EXPECT_TRUE(ParseAvi(c.written).ok) << c.given;
  }
  // Nothing but the three videos is left in the folder.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(m_folder.File(""))))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 3);
}

TEST_F(TqHomeVideoTest, AnExistingFileIsReplacedOnlyByACompleteVideo) {
  const std::string path = m_folder.File("kept.avi");
  std::ofstream(path) << "an earlier video";
  const CRect frame(0, 0, 24, 16);
  {
    // A cancelled start leaves the earlier file as it was, and no other file.
    TqSetAviSaveOptionsHandler([](int, PAVISTREAM*, LPAVICOMPRESSOPTIONS*) -> BOOL { return FALSE; });
    CTqHomeVideo video;
    // The handler answers as a user who cancels the compression choice. The start then returns 0
    // and nothing is open, so the frame after it is refused.
    EXPECT_EQ(video.InitializeAviFile(&m_dc, frame, frame, path.c_str(), 10), 0);
    EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 0);
    // Cleared here, or the second recording in this test would be cancelled as well.
    TqSetAviSaveOptionsHandler(nullptr);
  }
  // Reads the file again at each call, so the same check serves before and during the recording.
  auto contents = [&] {
    const std::vector<BYTE> bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(contents(), "an earlier video");
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(m_folder.File(""))), fs::directory_iterator()), 1);

  CTqHomeVideo video;
  ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, path.c_str(), 10), 1);
  ASSERT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
  // The frame has been accepted, yet the target still holds its old bytes: the video takes its
  // place only when the recording ends.
  EXPECT_EQ(contents(), "an earlier video") << "replaced while recording";
  video.TerminateAviFile();
  const SAvi avi = ParseAvi(path);
  ASSERT_TRUE(avi.ok);
  EXPECT_EQ(avi.frames.size(), 1u);
  // One entry in the folder means that the working file is gone too.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(m_folder.File(""))), fs::directory_iterator()), 1);
}

// A recording killed before it ends leaves what it wrote: the recorder's file
// and the one its video writer makes of it by name. The next recording of the
// same target removes both, beside the target or, for a file with a second
// name, in the temporary folder; those of a recording under way and of
// another target stay.
TEST_F(TqHomeVideoTest, ARecordingRemovesWhatKilledRecordingsOfItsTargetLeft) {
  // Counts the entries whose names start with a dot, which is how the recorder's working files are
  // told from the targets.
  const auto hidden = [](const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      count += entry.path().filename().string()[0] == '.';
    return count;
  };
  for (const bool secondName : {false, true}) {
    SCOPED_TRACE(secondName ? "a file with a second name" : "a new file");
    // Folders of their own for each run.
    const std::string run = secondName ? "_linked" : "_new";
    const TqTempFolder folder("tq_home_video_kills" + run), temporary("tq_home_video_tmp" + run);
    const TemporaryFolder tmp(temporary.File(""));
    const std::string target = folder.File("run.avi"), other = folder.File("other.avi");
    if (secondName) {
      for (const std::string& path : {target, other}) {
        std::ofstream(path) << "an earlier video";
        // A hard link gives the same file a second name. Replacing the target by a rename would
        // leave that name on the old contents.
        ASSERT_EQ(link(path.c_str(), (path + ".second").c_str()), 0);
      }
    }
    // Adding up both folders lets the same counts hold for either run, wherever the working files
    // are put.
    const auto files = [&] { return hidden(folder.File("")) + hidden(temporary.File("")); };
    const CRect frame(0, 0, 24, 16);
    // A child records one frame, then waits to end its recording. Those to be
    // killed are killed once all have started: each start removes what those
    // killed before it left.
    WaitingSaves recordings;
    const auto record = [&](const std::string& path) {
      // Shared, because the step that starts the recording and the step that ends it are separate
      // closures over the same recorder.
      auto video = std::make_shared<CTqHomeVideo>();
      return recordings.Start(
          [=, this] {
            return video->InitializeAviFile(&m_dc, frame, frame, path.c_str(), 10) == 1 &&
                   video->AddFrameToAviFile(&m_dc, frame, frame) == 1;
          },
          [=] {
            video->TerminateAviFile();
            return true;
          });
    };
    const pid_t underway = record(target);
    ASSERT_GT(underway, 0);
    // Measured from one live recording instead of written as a number, so the later checks count
    // in recordings and not in files.
    const size_t perRecording = files();
    EXPECT_GE(perRecording, 1u);
    std::vector<pid_t> killed;
    for (const std::string& path : {target, target, other}) killed.push_back(record(path));
    for (const pid_t child : killed) {
      ASSERT_GT(child, 0);
      recordings.Kill(child);
    }
    // One recording under way and three killed ones, two of them of the target, make four sets of
    // files.
    EXPECT_EQ(files(), 4 * perRecording);

    CTqHomeVideo video;
    ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, target.c_str(), 10), 1);
    ASSERT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
    video.TerminateAviFile();
    // In the linked run the video is read through the second name, which shows that the shared
    // file itself was rewritten.
    EXPECT_TRUE(ParseAvi(secondName ? target + ".second" : target).ok);
    // The new start removed the two sets left by killed recordings of this target, 4 - 2 = 2, and
    // its own set went when it ended.
    EXPECT_EQ(files(), 2 * perRecording) << "the recording under way and the other target's stay";
    recordings.Go();
    EXPECT_TRUE(recordings.Succeeded(underway));
    // Once the live recording has ended, only the set of the killed recording of the other target
    // remains.
    EXPECT_EQ(files(), perRecording);
  }
}

TEST_F(TqHomeVideoTest, FramesOfAnotherSizeAreRefused) {
  const std::string path = m_folder.File("sizes.avi");
  CTqHomeVideo video;
  const CRect frame(0, 0, 64, 48);
  ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, path.c_str(), 5), 1);
  struct Case {
    CRect rect;
    int result;
  };
  // Sides are rounded up to a multiple of eight before they are compared. So 57 x 41 fits as 64 x
  // 48, while a height of 49 becomes 56 and is refused. An empty rectangle is refused as well, and
  // the last row shows that refusals do not end the recording.
  const Case cases[] = {
      {CRect(0, 0, 64, 48), 1}, {CRect(0, 0, 80, 48), 0},
      {CRect(0, 0, 64, 49), 0}, {CRect(10, 10, 67, 51), 1},  // 57 x 41 rounds to the recording's 64 x 48
      {CRect(0, 0, 0, 0), 0},   {CRect(0, 0, 64, 48), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(video.AddFrameToAviFile(&m_dc, c.rect, c.rect), c.result)
        << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
  video.TerminateAviFile();
  const SAvi avi = ParseAvi(path);
  ASSERT_TRUE(avi.ok);
  ASSERT_EQ(avi.frames.size(), 3u) << "refused frames leave no gap";
  for (const auto& rows : avi.frames) EXPECT_EQ(rows.size(), 64u * 3 * 48);
}

TEST_F(TqHomeVideoTest, RecordingStates) {
  const CRect frame(0, 0, 8, 8);
  CTqHomeVideo video;
  EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 0) << "nothing open";
  // Ending with nothing open does nothing, and it may be repeated.
  video.TerminateAviFile();
  video.TerminateAviFile();
  EXPECT_EQ(video.InitializeAviFile(&m_dc, frame, frame, "   ", 10), 0) << "no name";
  EXPECT_EQ(video.InitializeAviFile(&m_dc, frame, frame, m_folder.File("rate.avi").c_str(), 0), 0)
      << "no rate";
  // The rate is refused before any file of that name is created.
  EXPECT_FALSE(fs::exists(m_folder.File("rate.avi")));
  EXPECT_EQ(video.InitializeAviFile(&m_dc, frame, frame, m_folder.File("none/x.avi").c_str(), 10), 0)
      << "no folder";

  // A second start completes the first recording before it opens the new one.
  ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, m_folder.File("first.avi").c_str(), 10), 1);
  EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
  EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
  ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, m_folder.File("second.avi").c_str(), 10), 1);
  // The first file is complete although TerminateAviFile was not called for it.
  EXPECT_EQ(ParseAvi(m_folder.File("first.avi")).frames.size(), 2u);
  EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
  video.TerminateAviFile();
  video.TerminateAviFile();
  EXPECT_EQ(ParseAvi(m_folder.File("second.avi")).frames.size(), 1u);
  EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 0) << "closed";
}

// Calls the recorder makes while its start waits for the compression choice.
CTqHomeVideo* g_video = nullptr;
// The handler's parameters have no room for a context, so the recorder and its device context
// reach it through globals.
CDC* g_dc = nullptr;
std::vector<int> g_duringStart;

BOOL ChooseWhileRecording(int streams, PAVISTREAM* list, LPAVICOMPRESSOPTIONS* options) {
  const CRect frame(0, 0, 8, 8);
  // A braced list is evaluated from left to right, so the state is read first. The calls on the
  // busy recorder then return 1 without taking effect.
  g_duringStart = {g_video->IsInitializing(), g_video->InitializeAviFile(g_dc, frame, frame, "other.avi", 5),
                   g_video->AddFrameToAviFile(g_dc, frame, frame)};
  g_video->TerminateAviFile();
  // With the handler cleared, the nested AVISaveOptions gives the default answer instead of coming
  // back to this function. It is set again afterwards, and the test clears it at the end.
  TqSetAviSaveOptionsHandler(nullptr);
  const BOOL chosen = AVISaveOptions(nullptr, 0, streams, list, options);
  TqSetAviSaveOptionsHandler(ChooseWhileRecording);
  return chosen;
}

TEST_F(TqHomeVideoTest, CallsDuringTheStartAreIgnored) {
  CTqHomeVideo video;
  g_video = &video;
  g_dc = &m_dc;
  TqSetAviSaveOptionsHandler(ChooseWhileRecording);
  const CRect frame(0, 0, 8, 8);
  ASSERT_EQ(video.InitializeAviFile(&m_dc, frame, frame, m_folder.File("start.avi").c_str(), 5), 1);
  TqSetAviSaveOptionsHandler(nullptr);
  EXPECT_EQ(g_duringStart, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(video.IsInitializing(), 0);
  // The name passed during the start had no folder, so a file would have appeared in the working
  // directory.
  EXPECT_FALSE(fs::exists("other.avi"));
  // A frame is still accepted, so the TerminateAviFile called during the start did not close the
  // recording.
  EXPECT_EQ(video.AddFrameToAviFile(&m_dc, frame, frame), 1);
  video.TerminateAviFile();
  EXPECT_EQ(ParseAvi(m_folder.File("start.avi")).frames.size(), 1u) << "the ignored frame was not written";
}

}  // namespace
