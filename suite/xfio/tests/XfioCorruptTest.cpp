// Damaged files: every failure is a clear status, never a crash or an oversized allocation; what
// opens reads as its header describes it.
#include <algorithm>
#include <cmath>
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

uint64_t Get64(const std::vector<unsigned char>& b, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

size_t ValueBytes(int dataType) { return dataType == XFIO_DOUBLE ? 8 : 4; }

// The value count an item's spatial axis implies, or -1 for an axis the getters refuse.
int64_t ElementsOfAxis(const GrdItem* item) {
  int J = 0, K = 0, n = 0, dimension = 0;
  float a = 0, b = 0, c = 0, d = 0;
  const float* xyz = nullptr;
  const double *x = nullptr, *y = nullptr;
  switch (grdGetItemAxisType(item)) {
    case XFIO_AXIS_EQ_D0:
      return grdGetItemAxisEqD0(item, nullptr, nullptr) == XFIO_OK ? 1 : -1;
    case XFIO_AXIS_EQ_D1:
      return grdGetItemAxisEqD1(item, nullptr, nullptr, &n, &a, &b) == XFIO_OK ? n : -1;
    case XFIO_AXIS_EQ_D2:
      return grdGetItemAxisEqD2(item, nullptr, nullptr, &J, &K, &a, &b, &c, &d) == XFIO_OK ? int64_t{J} * K
                                                                                           : -1;
    case XFIO_AXIS_NEQ:
      if (grdGetItemAxisNeqD2(item, nullptr, nullptr, &J, &K, &x, &y) == XFIO_OK) return int64_t{J} * K;
      return grdGetItemAxisNeqD1(item, nullptr, nullptr, &n, &xyz) == XFIO_OK ? n : -1;
    case XFIO_AXIS_CURVILINEAR_D2:
      return grdGetItemAxisCurveLinearD2(item, nullptr, nullptr, &J, &K, &x, &y) == XFIO_OK ? int64_t{J} * K
                                                                                            : -1;
    case XFIO_AXIS_MESH_D2:
    case XFIO_AXIS_MESH_D3:
      return grdGetItemAxisMesh(item, nullptr, nullptr, &dimension, &n) == XFIO_OK ? n : -1;
    default:
      return -1;
  }
}

// Everything an opened file holds past its header, as raw bytes: each step's time and item blocks,
// then each static block. Checks on the way that the file reads as its header describes it.
std::vector<unsigned char> ReadConsistently(const Reader& r, uint64_t fileSize) {
  std::vector<unsigned char> out;
  auto append = [&out](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
  };
  const int items = grdGetNoOfItems(r.header);
  EXPECT_GE(items, 0);
  std::vector<size_t> blockBytes;
  for (int i = 1; i <= items; ++i) {
    const GrdItem* item = grdItemD(r.header, i);
    const int n = grdGetItemElements(item);
    EXPECT_EQ(ElementsOfAxis(item), n) << "item " << i;
    int dataType = 0;
    grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &dataType);
    blockBytes.push_back(static_cast<size_t>(std::max(n, 0)) * ValueBytes(dataType));
    EXPECT_LE(blockBytes.back(), fileSize) << "item " << i;
  }
  int steps = 0;
  double span = 0;
  const int axis = grdGetTimeAxisType(r.header);
  if (axis == XFIO_TIME_NEQ)
    EXPECT_EQ(grdGetNeqTimeAxis(r.header, nullptr, nullptr, nullptr, &span, &steps, nullptr), XFIO_OK);
  else if (axis == XFIO_TIME_EQ)
    EXPECT_EQ(grdGetEqTimeAxis(r.header, nullptr, nullptr, nullptr, nullptr, &steps, nullptr), XFIO_OK);
  else
    ADD_FAILURE() << "time axis type " << axis << " accepted";
  for (int i = 1; i <= items; ++i) {
    double minimum = 0, maximum = 0;
    int count = -1;
    EXPECT_EQ(grdGetItemStatsGlobal(grdItemD(r.header, i), &minimum, &maximum, &count), XFIO_OK);
    EXPECT_GE(count, 0);
    EXPECT_LE(static_cast<int64_t>(count), int64_t{grdGetItemElements(grdItemD(r.header, i))} * steps);
    if (count > 0) {
      EXPECT_LE(minimum, maximum);
    }
  }
  std::vector<unsigned char> buffer;
  for (int s = 0; s < steps; ++s) {
    EXPECT_EQ(grdFindTimeStep(r.header, r.file, s), XFIO_OK) << "step " << s;
    for (int i = 1; i <= items; ++i) {
      buffer.assign(blockBytes[i - 1] + 8, 0);
      double time = 0;
      EXPECT_EQ(grdReadItemTimeStep(r.header, r.file, &time, buffer.data()), XFIO_OK) << "step " << s;
      if (i == 1) append(&time, sizeof time);
      append(buffer.data(), blockBytes[i - 1]);
      if (axis == XFIO_TIME_NEQ && i == 1 && s == steps - 1 && !std::isnan(time)) {
        EXPECT_EQ(time, span) << "the span is the time of the last step";
      }
    }
  }
  if (items > 0) {
    EXPECT_NE(grdFindItemDynamic(r.header, r.file, steps, 1), XFIO_OK) << "a step past the end";
  }
  int statics = 0;
  if (grdFindBlockStatic(r.header, r.file) == XFIO_OK) {
    int error = 0;
    while (GrdStatic* st = grdStaticRead(r.file, &error)) {
      ++statics;
      const GrdItem* item = grdItemS(st);
      int dataType = 0;
      grdGetItemInfo(item, nullptr, nullptr, nullptr, nullptr, nullptr, &dataType);
      EXPECT_EQ(ElementsOfAxis(item), grdGetItemElements(item));
      buffer.assign(static_cast<size_t>(grdGetItemElements(item)) * ValueBytes(dataType), 0);
      EXPECT_EQ(grdStaticGetData(st, buffer.data()), XFIO_OK);
      append(buffer.data(), buffer.size());
      grdStaticDestroy(&st);
    }
    EXPECT_EQ(error, XFIO_ERR_END);
  }
  EXPECT_EQ(statics, grdGetNoOfStaticItems(r.header));
  return out;
}

// Every byte inverted in turn: the file is refused with a format status, or it reads as its header
// says. Damage to the header that is accepted leaves every value and time as written; damage to the
// data changes exactly the byte that was hit (the data are not checked) and is never refused.
TEST(XfioCorrupt, SingleByteDamageIsRefusedOrReadsConsistently) {
  TempDir dir;
  const std::vector<unsigned char> valid = ValidFile(dir);
  const uint64_t dataStart = Get64(valid, 40);  // the static block, then the time steps
  ASSERT_LT(dataStart, valid.size());
  const std::string path = dir.File("flipped.grd2");
  WriteBytes(path, valid);
  std::vector<unsigned char> original;
  {
    Reader r(path);
    ASSERT_TRUE(r.ok());
    original = ReadConsistently(r, valid.size());
  }
  ASSERT_EQ(original.size(), 8 * 2 + 2 * 2 * 4 + 3 * 4u);  // 2 steps of a time and 2 floats, 3 codes
  int refused = 0;
  for (size_t at = 0; at < valid.size(); ++at) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::vector<unsigned char> bytes = valid;
    bytes[at] ^= 0xff;
    WriteBytes(path, bytes);
    Reader r(path, false, true);
    if (!r.ok()) {
      ++refused;
      EXPECT_LT(at, dataStart) << "data bytes are not checked";
      EXPECT_EQ(grdFileRead(path.c_str(), &r.header, &r.file), XFIO_ERR_FORMAT) << grdGetLastErrorText();
      EXPECT_EQ(r.header, nullptr);
      EXPECT_STRNE(grdGetLastErrorText(), "");
      continue;
    }
    const std::vector<unsigned char> read = ReadConsistently(r, bytes.size());
    ASSERT_EQ(read.size(), original.size());
    size_t differing = 0;
    for (size_t k = 0; k < read.size(); ++k) differing += read[k] != original[k];
    EXPECT_EQ(differing, at < dataStart ? 0u : 1u);
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
