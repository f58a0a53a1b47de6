// libFuzzer target: the reader on arbitrary bytes. Whatever opens is read completely (header,
// axes, custom blocks, static items, every item of every time step) into buffers sized by what the
// file declares, so a size the reader failed to check shows up as an overflow or a huge allocation.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "suite/xfio/xfio.h"

namespace {

// Tries the getter of each axis kind on the item, whatever axis it has. The locals start
// uninitialised, so array pointers and sizes are used only after XFIO_OK.
void ReadAxis(const GrdItem* item) {
  int32_t unit;
  const char* text;
  int J, K, n, dimension;
  float x0, y0, dx, dy;
  const float* xyz;
  const double *x, *y;
  grdGetItemAxisEqD0(item, &unit, &text);
  grdGetItemAxisEqD1(item, &unit, &text, &n, &x0, &dx);
  // n triples hold 3 * n floats, so n = 2 ends at index 5; n = 0 would give index -1.
  if (grdGetItemAxisNeqD1(item, &unit, &text, &n, &xyz) == XFIO_OK && n > 0) (void)xyz[3 * n - 1];
  grdGetItemAxisEqD2(item, &unit, &text, &J, &K, &x0, &y0, &dx, &dy);
  // J and K count cells, and the coordinate arrays hold one value more: J = 2 means x[0] to x[2].
  if (grdGetItemAxisNeqD2(item, &unit, &text, &J, &K, &x, &y) == XFIO_OK) (void)(x[J] + y[K]);
  if (grdGetItemAxisCurveLinearD2(item, &unit, &text, &J, &K, &x, &y) == XFIO_OK) {
    // Curvilinear coordinates are given per cell corner: J = K = 2 gives 3 * 3 corners, last index
    // 8. Widening before the + 1 keeps a J or K at the int limit from overflowing.
    const size_t last = (static_cast<size_t>(J) + 1) * (static_cast<size_t>(K) + 1) - 1;
    (void)(x[last] + y[last]);
  }
  grdGetItemAxisMesh(item, &unit, &text, &dimension, &n);
}

void ReadFile(GrdHeader* h, xfioFile* f) {
  const char *text, *date, *time;
  int32_t unit;
  double a, b, c;
  // The four time-axis getters below share steps, which then bounds the loop over time steps; the
  // 0 gives that loop a defined bound if none of them sets it.
  int steps = 0, first, count, type;
  grdGetGeoInfoUTMProj(h, &text, &a, &b, &c);
  grdGetEqTimeAxis(h, &unit, &text, &a, &b, &steps, &first);
  grdGetNeqTimeAxis(h, &unit, &text, &a, &b, &steps, &first);
  grdGetEqCalendarAxis(h, &date, &time, &unit, &text, &a, &b, &steps, &first);
  grdGetNeqCalendarAxis(h, &date, &time, &unit, &text, &a, &b, &steps, &first);
  const GrdCustomBlock* block = nullptr;
  grdGetCustomBlockRef(h, &block);
  while (block) {
    const int32_t* values;
    // The last argument receives the next block, so this call also advances the loop, and a null
    // there ends it.
    grdGetCustomBlock(block, &text, &type, &count, &values, &block);
    if (count > 0) (void)values[count - 1];
  }

  std::vector<unsigned char> buffer;
  for (int i = 1; i <= grdGetNoOfItems(h); ++i) {
    GrdItem* item = grdItemD(h, i);
    ReadAxis(item);
    grdGetItemInfo(item, &unit, &text, &text, &unit, &text, &type);
    grdGetItemStatsGlobal(item, &a, &b, &count);
    grdSetItemUnitConversion(item, XFIO_CONVERT_USER_UNIT, 0);
    // Odd items ask for a type other than the stored one (double as float, anything else as
    // double) and even items keep theirs, so both ways of delivery run. type was filled by
    // grdGetItemInfo above.
    if (i % 2) grdSetItemReadType(item, type == XFIO_DOUBLE ? XFIO_FLOAT : XFIO_DOUBLE);
  }
  if (grdFindBlockDynamic(h, f) == XFIO_OK)
    for (int s = 0; s < steps; ++s)
      for (int i = 1; i <= grdGetNoOfItems(h); ++i) {
        // A file without time steps may declare any size; with steps the sizes were checked.
        buffer.resize(static_cast<size_t>(grdGetItemElements(grdItemD(h, i))) * 8);
        // No item number is passed: the read takes the block at the file's position, so i must
        // follow file order for the buffer to fit. A failure leaves the function, skipping the
        // static items too.
        if (grdReadItemTimeStep(h, f, &a, buffer.data()) != XFIO_OK) return;
      }
  if (grdFindBlockStatic(h, f) == XFIO_OK) {
    int error = 0;
    while (GrdStatic* st = grdStaticRead(f, &error)) {
      ReadAxis(grdItemS(st));
      // Must precede grdStaticGetData, which delivers in the type set here.
      grdSetItemReadType(grdItemS(st), XFIO_FLOAT);
      buffer.resize(static_cast<size_t>(grdGetItemElements(grdItemS(st))) * 8);
      grdStaticGetData(st, buffer.data());
      grdStaticDestroy(&st);
    }
  }
}

// Files of every axis type, with custom blocks, static items and both kinds of time axis, written
// by the library itself into the corpus folder given by TQ_FUZZ_SEED_DIR.
void WriteSeed(const std::string& path, int timeAxis) {
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(2, "seed", "fuzz", 1, 7, 1, &h) != XFIO_OK) return;
  grdSetGeoInfoUTMProj(h, "UTM-33", 1, 2, 3);
  const int32_t block[] = {4, 2, 2};
  grdAddCustomBlock(h, "MESH", 3, block);
  if (timeAxis == XFIO_TIME_EQ_CALENDAR)
    grdSetEqCalendarAxis(h, "2020-01-02", "03:04:05", 1400, 0, 60, 0);
  else
    grdSetNeqTimeAxis(h, 1400, 0, 0);
  const float xyz[] = {0, 0, 0, 1, 1, 1};
  const double x[] = {0, 1, 2}, y[] = {0, 1, 2};
  // Nine corners for J = K = 2, with the J direction running fastest.
  const double X[] = {0, 1, 2, 0, 1, 2, 0, 1, 2}, Y[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  grdSetItemAxisEqD0(grdItemD(h, 1), 1000);
  grdSetItemAxisEqD1(grdItemD(h, 2), 1000, 2, 0, 1);
  grdSetItemAxisNeqD1(grdItemD(h, 3), 1000, 2, xyz);
  grdSetItemAxisEqD2(grdItemD(h, 4), 1000, 2, 2, 0, 0, 1, 1);
  grdSetItemAxisNeqD2(grdItemD(h, 5), 1000, 2, 2, x, y);
  grdSetItemAxisCurveLinearD2(grdItemD(h, 6), 1000, 2, 2, X, Y);
  grdSetItemAxisMesh(grdItemD(h, 7), 1000, 3, 4);
  for (int i = 1; i <= 7; ++i)
    grdSetItemInfo(h, grdItemD(h, i), 100000 + i, "item", 1000, i == 4 ? XFIO_DOUBLE : XFIO_FLOAT);
  GrdItem* item = nullptr;
  grdAddStaticItem(h, &item);
  grdSetItemInfo(h, item, 999, "ids", 0, XFIO_INT32);
  grdSetItemAxisMesh(item, 0, 2, 3);
  const int32_t ids[] = {1, 2, 3};
  grdSetStaticData(h, item, ids);
  xfioFile* f = nullptr;
  // Axes, item details and static data are set before this point because the layout is fixed once
  // the header belongs to a file.
  if (grdFileCreate(path.c_str(), h, &f) == XFIO_OK) {
    // Large enough for the biggest block: item 4, the only double item, has 2 * 2 values and takes
    // all 32 bytes.
    const double values[4] = {1.5, -2, 3, 1e-35};
    for (int s = 0; s < 2; ++s)
      for (int i = 1; i <= 7; ++i) grdWriteItemTimeStep(h, f, 10.0 * s, values);
    grdFileClose(h, &f);
  }
  grdHeaderDestroy(&h);
}

}  // namespace

// libFuzzer calls this once, before it runs inputs; seeds are written only when the variable is
// set.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) {
    WriteSeed(std::string(dir) + "/calendar.grd2", XFIO_TIME_EQ_CALENDAR);
    WriteSeed(std::string(dir) + "/neq.grd2", XFIO_TIME_NEQ);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("xfio-fuzz", 0);
  // The descriptor is reused, so it is emptied first: 60 bytes written over an earlier 100 would
  // otherwise keep a stale tail of 40. An input that cannot be stored whole is skipped.
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  // grdFileRead takes a path, and this one lets it open the memory file by name.
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  GrdHeader* h = nullptr;
  xfioFile* f = nullptr;
  if (grdFileRead(path.c_str(), &h, &f) == XFIO_OK) {
    ReadFile(h, f);
    grdFileClose(h, &f);
    grdHeaderDestroy(&h);
  }
  // A refused input is a normal result, so 0 is returned whether or not the file opened.
  return 0;
}
