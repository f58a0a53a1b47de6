// Damaged files: every failure is a clear status, never a crash or an oversized allocation.
#include <algorithm>
#include <cstring>
#include <functional>

#include "XfioTestUtil.h"

using namespace xfiotest;

namespace {

constexpr char kMarker[] = "MARKER";  // name of the first dynamic item, to find its fields

// A small file with a custom block, a 2-D non-equidistant item, a static item and two steps.
std::vector<unsigned char> ValidFile(const TempDir& dir) {
  const std::string path = dir.File("valid.grd2");
  const double x[] = {0, 1, 2}, y[] = {0, 1};
  const int32_t block[] = {3, 1, 2};
  const int32_t codes[] = {7, 8, 9};
  GrdHeader* h = nullptr;
  EXPECT_EQ(grdHeaderCreate(2, "T", "", 1, 1, 1, &h), XFIO_OK);
  grdAddCustomBlock(h, "B", 3, block);
  grdSetNeqTimeAxis(h, 1400, 0, 0);
  grdSetItemInfo(h, grdItemD(h, 1), 100000, kMarker, 1000, XFIO_FLOAT);
  grdSetItemAxisNeqD2(grdItemD(h, 1), 1000, 2, 1, x, y);
  GrdItem* st = nullptr;
  grdAddStaticItem(h, &st);
  grdSetItemInfo(h, st, 999, "Codes", 0, XFIO_INT32);
  grdSetItemAxisMesh(st, 0, 2, 3);
  grdSetStaticData(h, st, codes);
  xfioFile* f = nullptr;
  EXPECT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
  WriteFixtureSteps(h, f, 2, {0.0, 5.0});
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  return ReadBytes(path);
}

size_t MarkerOffset(const std::vector<unsigned char>& bytes) {
  const auto it = std::search(bytes.begin(), bytes.end(), kMarker, kMarker + 6);
  EXPECT_NE(it, bytes.end());
  return static_cast<size_t>(it - bytes.begin());
}

void Put32(std::vector<unsigned char>* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }
void Put64(std::vector<unsigned char>* b, size_t at, uint64_t v) { std::memcpy(b->data() + at, &v, 8); }

// Opens bytes from a file; returns the status and checks that a failure leaves no handles.
int OpenBytes(const TempDir& dir, const std::vector<unsigned char>& bytes) {
  const std::string path = dir.File("damaged.grd2");
  WriteBytes(path, bytes);
  GrdHeader* h = reinterpret_cast<GrdHeader*>(1);
  xfioFile* f = reinterpret_cast<xfioFile*>(1);
  const int rc = grdFileRead(path.c_str(), &h, &f);
  if (rc != XFIO_OK) {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(f, nullptr);
    EXPECT_STRNE(grdGetLastErrorText(), "");
    return rc;
  }
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  return rc;
}

TEST(XfioCorrupt, EveryTruncationIsRefused) {
  TempDir dir;
  const std::vector<unsigned char> valid = ValidFile(dir);
  ASSERT_EQ(OpenBytes(dir, valid), XFIO_OK);
  for (size_t n = 0; n < valid.size(); ++n)
    ASSERT_EQ(OpenBytes(dir, std::vector<unsigned char>(valid.begin(), valid.begin() + n)), XFIO_ERR_FORMAT)
        << "prefix of " << n << " bytes";
}

TEST(XfioCorrupt, DamagedFieldsAreRefused) {
  TempDir dir;
  const std::vector<unsigned char> valid = ValidFile(dir);
  const size_t name = MarkerOffset(valid);
  const size_t itemCount = name - 8;    // u32 count, then the name's u32 length
  const size_t J = name + 6 + 16 + 12;  // after the name: 4 item fields, then axis type, dimension, unit
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>*)> damage;
  };
  const Case cases[] = {
      {"wrong magic", [](auto* b) { (*b)[0] = 'Y'; }},
      {"newer version", [](auto* b) { Put32(b, 8, 2); }},
      {"preamble size", [](auto* b) { Put32(b, 12, 96); }},
      {"header length beyond the file", [](auto* b) { Put64(b, 24, uint64_t{1} << 40); }},
      {"statistics offset", [](auto* b) { Put64(b, 32, 7); }},
      {"static block length", [](auto* b) { Put64(b, 48, 1u << 20); }},
      {"step length", [](auto* b) { Put64(b, 64, 4); }},
      {"step count beyond the file", [](auto* b) { Put64(b, 72, 3); }},
      {"huge step count", [](auto* b) { Put64(b, 72, ~uint64_t{0} / 2); }},
      {"huge item count", [itemCount](auto* b) { Put32(b, itemCount, 0xffffffffu); }},
      {"huge dimensions", [J](auto* b) { Put32(b, J, 0x7fffffff), Put32(b, J + 4, 0x7fffffff); }},
      {"coordinates beyond the header", [J](auto* b) { Put32(b, J, 0x10000000); }},
      {"negative dimension", [J](auto* b) { Put32(b, J + 4, 0xffffffffu); }},
      {"unknown value type", [name](auto* b) { Put32(b, name + 6 + 8, 3); }},
      {"unknown axis type", [name](auto* b) { Put32(b, name + 6 + 16, 77); }},
      {"bad time axis type",
       [](auto* b) {
         // The time axis type follows the fixed fields and the first strings of the header.
         const size_t at = 80 + 16 + (4 + 1) + 4 + 4 + 8 + 4 + 4 + 24;
         Put32(b, at, 9);
       }},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = valid;
    c.damage(&bytes);
    EXPECT_EQ(OpenBytes(dir, bytes), XFIO_ERR_FORMAT) << c.name;
  }
}

TEST(XfioCorrupt, UnreadablePathsAreOpenErrors) {
  TempDir dir;
  GrdHeader* h = nullptr;
  xfioFile* f = nullptr;
  EXPECT_EQ(grdFileRead(dir.File("missing.grd0").c_str(), &h, &f), XFIO_ERR_OPEN);
  EXPECT_EQ(grdFileRead(dir.File("").c_str(), &h, &f), XFIO_ERR_OPEN) << "a folder";
  EXPECT_EQ(grdFileRead(nullptr, &h, &f), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(OpenBytes(dir, {}), XFIO_ERR_FORMAT);
  // Creating below a regular file fails (CI runs as root, so no permission bits).
  WriteBytes(dir.File("plain"), {1});
  ASSERT_EQ(grdHeaderCreate(1, "", "", 1, 0, 1, &h), XFIO_OK);
  EXPECT_EQ(grdFileCreate(dir.File("plain/x.grd0").c_str(), h, &f), XFIO_ERR_OPEN);
  EXPECT_EQ(f, nullptr);
  grdHeaderDestroy(&h);
}

// Every byte inverted in turn: the file opens or is refused, and whatever opens reads safely.
TEST(XfioCorrupt, SingleByteDamageNeverCrashes) {
  TempDir dir;
  const std::vector<unsigned char> valid = ValidFile(dir);
  const std::string path = dir.File("flipped.grd2");
  for (size_t at = 0; at < valid.size(); ++at) {
    std::vector<unsigned char> bytes = valid;
    bytes[at] ^= 0xff;
    WriteBytes(path, bytes);
    Reader r(path, false, true);
    if (!r.ok()) continue;
    std::vector<unsigned char> buffer;
    for (int i = 1; i <= grdGetNoOfItems(r.header); ++i) {
      const int n = grdGetItemElements(grdItemD(r.header, i));
      if (n > (1 << 20)) continue;  // declared but without data: not ours to allocate
      buffer.resize(static_cast<size_t>(n) * 8 + 8);
      for (int s = 0; grdFindItemDynamic(r.header, r.file, s, i) == XFIO_OK; ++s)
        grdReadItemTimeStep(r.header, r.file, nullptr, buffer.data());
    }
    if (grdFindBlockStatic(r.header, r.file) == XFIO_OK) {
      int error = 0;
      while (GrdStatic* st = grdStaticRead(r.file, &error)) {
        buffer.resize(static_cast<size_t>(grdGetItemElements(grdItemS(st))) * 8 + 8);
        grdStaticGetData(st, buffer.data());
        grdStaticDestroy(&st);
      }
    }
  }
}

}  // namespace
