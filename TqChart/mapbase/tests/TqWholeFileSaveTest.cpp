// Every writer that saves a whole file a user names, failing part way (a full
// disk) over the user's files, with no file there, and on a device: what was at
// the path stays as it was and nothing the save made is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqImage.h"
#include "TqIsolineTestOverlay.h"
#include "platform/avi/AviFile.h"
#include "platform/core/MessageBox.h"
#include "platform/core/tests/SaveFailureSupport.h"
#include "platform/core/tests/TestTemp.h"
#include "platform/emf/EnhMetaFile.h"
#include "platform/gdi/tests/GdiTestSupport.h"

namespace {

using isoline_test::OnChart;

const std::string kOld = "the user's own bytes, kept through a failed save";
// Every writer's output passes this size, so that the limit makes it fail part way.
constexpr rlim_t kLimitBytes = 64;

void DrawSomething(HDC dc) {
  for (int i = 0; i < 40; ++i) {
    MoveToEx(dc, i, 0, nullptr);
    LineTo(dc, 39 - i, 39);
    SetPixel(dc, i, (i * 7) % 40, RGB(i * 6, 255 - i * 6, i * 3));
  }
}

bool SavePng(const std::string& path) {
  TqImageDC image(40, 40);
  DrawSomething(image.dc);
  return TqSaveDCAsPng(image.dc, path.c_str());
}

bool SaveBmp(const std::string& path) {
  TqImageDC image(40, 40);
  DrawSomething(image.dc);
  return TqSaveDCAsBmp(image.dc, path.c_str());
}

bool SavePdf(const std::string& path) {
  CDC printer;
  if (!printer.Attach(TqCreatePdfPrinterDC(path.c_str(), 210, 297, 300))) return false;
  bool ok = printer.StartDoc("saved") > 0 && printer.StartPage() > 0;
  if (ok) DrawSomething(printer.GetSafeHdc());
  ok = ok && printer.EndPage() > 0 && printer.EndDoc() > 0;
  printer.DeleteDC();
  return ok;
}

bool SaveEmf(const std::string& path) {
  HDC meta = CreateEnhMetaFileA(nullptr, path.c_str(), nullptr, nullptr);
  DrawSomething(meta);
  HENHMETAFILE metafile = CloseEnhMetaFile(meta);
  if (metafile) DeleteEnhMetaFile(metafile);
  return metafile != nullptr;
}

// The recorder reports nothing when it closes; the files tell.
bool SaveAvi(const std::string& path) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  bool ok = AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == AVIERR_OK;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = header.biHeight = 8;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = 8 * 8 * 3;
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.dwScale = 1;
  info.dwRate = 5;
  info.rcFrame = {0, 0, 8, 8};
  ok = ok && AVIFileCreateStreamA(file, &stream, &info) == AVIERR_OK &&
       AVIStreamSetFormat(stream, 0, &header, sizeof header) == AVIERR_OK;
  std::vector<BYTE> frame(header.biSizeImage, 0x40);
  if (ok) AVIStreamWrite(stream, 0, 1, frame.data(), (LONG)frame.size(), AVIIF_KEYFRAME, nullptr, nullptr);
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  return true;
}

bool SaveImageBmp(const std::string& path) {
  CTqImage image;
  return image.CreateNewBitmap(30, 17, 24, 1) == 1 && image.SaveFile(path.c_str()) == 1;
}

void MakeLines(OnChart& t) {
  t.overlay.SetSegments({{0, 0, 0, 1, 0}, {0, 1, 0, 1, 1}, {1, 2, 2, 3, 2}, {1, 3, 2, 3, 3}});
  t.overlay.CreateIsolines(CTqRectangle(-1, -1, 4, 4), std::vector<float>{5.0f, 7.0f});
  t.overlay.ConnectIsolines();
}

// The XYZ export reports nothing; the files tell.
bool SaveXyz(const std::string& path) {
  OnChart t;
  MakeLines(t);
  t.overlay.WriteXYZFile(CString(path.c_str()));
  return true;
}

std::string g_message;
int CaptureMessage(const char* text, const char*, UINT, UINT) {
  g_message = text;
  return IDOK;
}

bool SaveShapefile(const std::string& path) {
  OnChart t;
  MakeLines(t);
  g_message.clear();
  TqMessageBoxHandler previous = TqSetMessageBoxHandler(CaptureMessage);
  t.overlay.WriteShapeFile(CString(path.c_str()));
  TqSetMessageBoxHandler(previous);
  return g_message.empty();
}

struct Writer {
  const char* name;
  std::vector<std::string> files;  // the target first, then the rest of its set
  std::function<bool(const std::string&)> save;
  bool reportsFailure;
  std::string begins;  // a good file's first bytes
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"PNG", {"mine.png"}, SavePng, true, "\x89PNG"},
      {"BMP", {"mine.bmp"}, SaveBmp, true, "BM"},
      {"PDF", {"mine.pdf"}, SavePdf, true, "%PDF"},
      {"EMF", {"mine.emf"}, SaveEmf, true, std::string("\x01\0\0\0", 4)},
      {"AVI", {"mine.avi"}, SaveAvi, false, "RIFF"},
      {"image BMP", {"mine.bmp"}, SaveImageBmp, true, "BM"},
      {"XYZ", {"mine.xyz"}, SaveXyz, false, ""},
      {"shapefile",
       {"mine.shp", "mine.shx", "mine.dbf", "mine.prj"},
       SaveShapefile,
       true,
       std::string("\0\0\x27\x0a", 4)},
  };
  return writers;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFileSave, ASuccessfulSaveReplacesTheFilesAndLeavesNothingElse) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TestTempDir dir;
    for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
    EXPECT_TRUE(w.save(dir.file(w.files[0])));
    EXPECT_EQ(FolderNames(dir.path()), Sorted(w.files));
    for (const std::string& name : w.files) EXPECT_NE(ReadBytes(dir.file(name)), kOld) << name;
    EXPECT_EQ(ReadBytes(dir.file(w.files[0])).compare(0, w.begins.size(), w.begins), 0);
  }
}

TEST(WholeFileSave, ASaveFailingPartWayLeavesWhatWasThere) {
  for (const bool existing : {true, false}) {
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(w.name) + (existing ? " over the user's files" : " with no file there"));
      TestTempDir dir;
      if (existing)
        for (const std::string& name : w.files) WriteBytes(dir.file(name), kOld);
      bool saved;
      {
        FileSizeLimit full(kLimitBytes);
        saved = w.save(dir.file(w.files[0]));
      }
      EXPECT_FALSE(saved && w.reportsFailure);
      EXPECT_EQ(FolderNames(dir.path()), existing ? Sorted(w.files) : std::vector<std::string>{});
      for (const std::string& name : existing ? w.files : std::vector<std::string>{})
        EXPECT_EQ(ReadBytes(dir.file(name)), kOld) << name;
    }
  }
}

TEST(WholeFileSave, ADeviceAtThePathIsNeverRemoved) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    TestTempDir dir;
    const std::string device = FailingDevice(dir.path());
    if (device.empty()) GTEST_SKIP() << "no device node can be made here";
    ASSERT_TRUE(IsCharDevice(device));
    const bool saved = w.save(device);
    EXPECT_FALSE(saved && w.reportsFailure);
    EXPECT_TRUE(IsCharDevice(device));
    const std::vector<std::string> left = FolderNames(dir.path());
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"full"});
  }
}

}  // namespace
