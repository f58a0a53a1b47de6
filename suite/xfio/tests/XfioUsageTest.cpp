// Calls out of order or with wrong handles answer with a status and change nothing.
#include <climits>
#include <tuple>

#include "XfioTestUtil.h"

using namespace xfiotest;

namespace {

// Checks that the library answers misuse with an error status and leaves its state intact:
// incomplete headers, bad arguments, mismatched pairs of header and file, released or invented
// handles, and excessive item counts. The tests first bring handles into a known state, then make
// the wrong call, and often follow with a getter or a valid call to show that nothing changed.
// Tables of this type hold results, not calls: every listed call runs while the table is being
// built, and the loop afterwards only compares the statuses.
struct Case {
  const char* name;
  int status;
};

// Completes the header one requirement at a time and tries to create the file after each. A failed
// attempt must leave the header usable, as the same one finally succeeds.
TEST(XfioUsage, FileCreationNeedsCompleteItems) {
  TempDir dir;
  const std::string path = dir.File("x.grd0");
  GrdHeader* h = nullptr;
  ASSERT_EQ(grdHeaderCreate(1, "", "", 1, 2, 1, &h), XFIO_OK);
  xfioFile* f = nullptr;
  ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, 1), 0), XFIO_OK);
  EXPECT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_ERR_ARGUMENT) << "item 2 has no axis";
  ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(h, 2), 0), XFIO_OK);
  GrdItem* st = nullptr;
  ASSERT_EQ(grdAddStaticItem(h, &st), XFIO_OK);
  EXPECT_EQ(grdSetStaticData(h, st, nullptr), XFIO_ERR_ARGUMENT) << "no axis yet";
  ASSERT_EQ(grdSetItemAxisEqD1(st, 0, 2, 0, 1), XFIO_OK);
  EXPECT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_ERR_ARGUMENT) << "static item without data";
  const float values[] = {1, 2};
  ASSERT_EQ(grdSetStaticData(h, st, values), XFIO_OK);
  // Growing the axis to three elements is itself allowed, but the two values set before no longer
  // fill it. Going back to two makes them fit again without setting them anew.
  ASSERT_EQ(grdSetItemAxisEqD1(st, 0, 3, 0, 1), XFIO_OK);
  EXPECT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_ERR_ARGUMENT) << "data no longer fits the axis";
  ASSERT_EQ(grdSetItemAxisEqD1(st, 0, 2, 0, 1), XFIO_OK);
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);

  // The layout is fixed once the file exists.
  EXPECT_EQ(grdSetDeleteValFloat(h, 1), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdSetItemInfo(h, grdItemD(h, 1), 1, "n", 0, XFIO_FLOAT), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdSetItemAxisEqD1(grdItemD(h, 1), 0, 5, 0, 1), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdAddStaticItem(h, &st), XFIO_ERR_ARGUMENT);
  xfioFile* second = nullptr;
  // A header serves one open file, so a second path is refused too.
  EXPECT_EQ(grdFileCreate(dir.File("y.grd0").c_str(), h, &second), XFIO_ERR_ARGUMENT);
  // Still the single element of the D0 axis, so the refused five-element axis left no trace.
  EXPECT_EQ(grdGetItemElements(grdItemD(h, 1)), 1);
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
}

TEST(XfioUsage, BadArgumentsAreRefused) {
  GrdHeader* h = nullptr;
  EXPECT_EQ(grdHeaderCreate(1, "", "", 1, -1, 1, &h), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(h, nullptr);
  // Null is accepted for both texts, unlike the negative item count above.
  ASSERT_EQ(grdHeaderCreate(1, nullptr, nullptr, 1, 1, 1, &h), XFIO_OK);
  GrdItem* item = grdItemD(h, 1);
  // Gives the negative block count a valid pointer, so the count is the only thing wrong in that
  // call.
  const int32_t one = 1;
  // The axis calls all aim at the same item, which has no axis yet, so one check after the loop
  // covers them. The cell count 65536 * 65536 = 4294967296 does not fit in 32 bits, though each
  // side does.
  const Case cases[] = {
      {"unknown value type", grdSetItemInfo(h, item, 1, "x", 0, 3)},
      {"negative axis count", grdSetItemAxisEqD1(item, 0, -1, 0, 1)},
      {"too many cells", grdSetItemAxisEqD2(item, 0, 1 << 16, 1 << 16, 0, 0, 1, 1)},
      {"mesh of dimension 1", grdSetItemAxisMesh(item, 0, 1, 4)},
      {"null coordinates", grdSetItemAxisNeqD2(item, 0, 2, 2, nullptr, nullptr)},
      {"custom block without values", grdAddCustomBlock(h, "b", 2, nullptr)},
      {"negative custom block", grdAddCustomBlock(h, "b", -1, &one)},
      {"item of another header", grdSetItemInfo(nullptr, item, 1, "x", 0, XFIO_FLOAT)},
      {"null header", grdSetDataType(nullptr, 1)},
      {"geo without projection", grdSetGeoInfoUTMProj(h, nullptr, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_NE(c.status, XFIO_OK) << c.name;
  EXPECT_EQ(grdGetItemAxisType(item), 0) << "no failed call set an axis";
  EXPECT_EQ(grdGetGeoInfoType(h), 0);
  // With no projection set, the header is valid but holds nothing of the kind asked for, hence a
  // mismatch and not an argument error.
  EXPECT_EQ(grdGetGeoInfoUTMProj(h, nullptr, nullptr, nullptr, nullptr), XFIO_ERR_MISMATCH);
  grdHeaderDestroy(&h);
  EXPECT_EQ(grdHeaderDestroy(&h), XFIO_ERR_ARGUMENT) << "twice";
}

TEST(XfioUsage, HandlesMustBelongTogether) {
  TempDir dir;
  GrdHeader *a = nullptr, *b = nullptr;
  xfioFile *fa = nullptr, *fb = nullptr;
  // The tuples carry addresses of the variables, so the loop fills a, fa, b and fb themselves.
  // Both pairs get the same layout, which leaves the wrong pairing as the only cause for the
  // refusals below.
  for (auto [h, f, name] : {std::tuple{&a, &fa, "a.grd0"}, std::tuple{&b, &fb, "b.grd0"}}) {
    ASSERT_EQ(grdHeaderCreate(1, "", "", 1, 1, 1, h), XFIO_OK);
    ASSERT_EQ(grdSetItemAxisEqD0(grdItemD(*h, 1), 0), XFIO_OK);
    ASSERT_EQ(grdFileCreate(dir.File(name).c_str(), *h, f), XFIO_OK);
  }
  const float v = 1;
  EXPECT_EQ(grdWriteItemTimeStep(a, fb, 0, &v), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdFindTimeStep(b, fa, 0), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdFileClose(a, &fb), XFIO_ERR_ARGUMENT);
  EXPECT_NE(fb, nullptr) << "a refused close keeps the file";

  // A header destroyed before its file: the file can still be closed, nothing else.
  ASSERT_EQ(grdWriteItemTimeStep(b, fb, 0, &v), XFIO_OK);
  ASSERT_EQ(grdHeaderDestroy(&b), XFIO_OK);
  int error = 0;
  // This call takes no header, yet it depends on the one the file was opened with and must notice
  // that it is gone.
  EXPECT_EQ(grdStaticRead(fb, &error), nullptr);
  EXPECT_EQ(error, XFIO_ERR_ARGUMENT);
  // A null header is accepted here because the file's own no longer exists. The close also resets
  // the pointer.
  EXPECT_EQ(grdFileClose(nullptr, &fb), XFIO_OK);
  EXPECT_EQ(fb, nullptr);
  grdFileClose(a, &fa);
  grdHeaderDestroy(&a);

  // The step written before the header went away was stored.
  Reader r(dir.File("b.grd0"));
  EXPECT_EQ(grdGetTimeAxisType(r.header), XFIO_TIME_NONE);
  // Steps count from 0 and items from 1. The file has one of each, so step 0 with item 1 is found,
  // while step 1 and item 2 are just out of range.
  EXPECT_EQ(grdFindItemDynamic(r.header, r.file, 0, 1), XFIO_OK);
  EXPECT_EQ(grdFindItemDynamic(r.header, r.file, 1, 1), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdFindItemDynamic(r.header, r.file, 0, 2), XFIO_ERR_ARGUMENT);
}

// Handles that were released, or never given out, are answered with an error
// and never used; getters give what they give for a null handle.
TEST(XfioUsage, ReleasedAndUnknownHandlesAreRefused) {
  TempDir dir;
  const std::string path = dir.File("h.grd1");
  {
    // Writes a file with a custom block, a static item and one time step, so that a handle of each
    // kind can be fetched below. The inner scope keeps these handles apart from the ones tested
    // later.
    GrdHeader* h = nullptr;
    ASSERT_EQ(grdHeaderCreate(1, "t", "a", 1, 1, 1, &h), XFIO_OK);
    ASSERT_EQ(grdSetItemAxisEqD1(grdItemD(h, 1), 0, 2, 0, 1), XFIO_OK);
    const int32_t block[] = {1, 2};
    ASSERT_EQ(grdAddCustomBlock(h, "b", 2, block), XFIO_OK);
    GrdItem* st = nullptr;
    ASSERT_EQ(grdAddStaticItem(h, &st), XFIO_OK);
    ASSERT_EQ(grdSetItemAxisEqD1(st, 0, 2, 0, 1), XFIO_OK);
    const float values[] = {1, 2};
    ASSERT_EQ(grdSetStaticData(h, st, values), XFIO_OK);
    xfioFile* f = nullptr;
    ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
    ASSERT_EQ(grdWriteItemTimeStep(h, f, 0, values), XFIO_OK);
    ASSERT_EQ(grdFileClose(h, &f), XFIO_OK);
    ASSERT_EQ(grdHeaderDestroy(&h), XFIO_OK);
  }
  GrdHeader* h = nullptr;
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileRead(path.c_str(), &h, &f), XFIO_OK);
  GrdItem* item = grdItemD(h, 1);
  const GrdCustomBlock* block = nullptr;
  ASSERT_EQ(grdGetCustomBlockRef(h, &block), XFIO_OK);
  // Moves to the static items, from which grdStaticRead then takes the first.
  ASSERT_EQ(grdFindBlockStatic(h, f), XFIO_OK);
  int error = 0;
  GrdStatic* st = grdStaticRead(f, &error);
  ASSERT_NE(st, nullptr);

  // The file closed: calls with it are refused, the header still answers.
  xfioFile* staleFile = f;
  ASSERT_EQ(grdFileClose(h, &f), XFIO_OK);
  float buffer[2] = {0, 0};
  double time = 0;
  EXPECT_EQ(grdFindTimeStep(h, staleFile, 0), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdReadItemTimeStep(h, staleFile, &time, buffer), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdStaticRead(staleFile, &error), nullptr);
  EXPECT_EQ(grdFileClose(h, &staleFile), XFIO_ERR_ARGUMENT) << "closed twice";
  EXPECT_EQ(grdGetNoOfItems(h), 1);

  // The header destroyed: it, its items, its custom blocks and the static
  // items read from it are all refused.
  GrdHeader* staleHeader = h;
  ASSERT_EQ(grdHeaderDestroy(&h), XFIO_OK);
  int32_t unit = 0;
  double lo = 0, hi = 0;
  int count = 0;
  // The handles here came from the destroyed header or were read through its file. The output
  // variables are real, so a refusal can only come from the stale handle.
  const Case cases[] = {
      {"header destroyed twice", grdHeaderDestroy(&staleHeader)},
      {"item info", grdGetItemInfo(item, &unit, nullptr, nullptr, nullptr, nullptr, nullptr)},
      {"item statistics", grdGetItemStatsGlobal(item, &lo, &hi, &count)},
      {"item conversion", grdSetItemUnitConversion(item, XFIO_CONVERT_USER_UNIT, 0)},
      {"item axis", grdGetItemAxisEqD1(item, &unit, nullptr, &count, nullptr, nullptr)},
      {"custom block", grdGetCustomBlock(block, nullptr, nullptr, &count, nullptr, nullptr)},
      {"time axis", grdGetEqTimeAxis(staleHeader, &unit, nullptr, &lo, &hi, &count, nullptr)},
      {"static data", grdStaticGetData(st, buffer)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, XFIO_ERR_ARGUMENT) << c.name;
  // Getters without a status fall back to 0 or null, the same answer as for a null handle.
  EXPECT_EQ(grdGetNoOfItems(staleHeader), 0);
  EXPECT_EQ(grdItemD(staleHeader, 1), nullptr);
  EXPECT_EQ(grdItemS(st), nullptr);
  EXPECT_EQ(grdGetItemElements(item), 0);
  // The static item's data is already refused at this point, but its handle must still be released
  // by the caller, and exactly once.
  EXPECT_EQ(grdStaticDestroy(&st), XFIO_OK) << "a static item outlives its header until destroyed";
  EXPECT_EQ(grdStaticDestroy(&st), XFIO_ERR_ARGUMENT);

  // Pointers the library never gave out.
  alignas(64) unsigned char junk[512] = {};
  auto* fakeHeader = reinterpret_cast<GrdHeader*>(junk);
  auto* fakeFile = reinterpret_cast<xfioFile*>(junk);
  EXPECT_EQ(grdGetNoOfItems(fakeHeader), 0);
  EXPECT_EQ(grdFindBlockDynamic(fakeHeader, fakeFile), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(
      grdGetItemInfo(reinterpret_cast<GrdItem*>(junk), &unit, nullptr, nullptr, nullptr, nullptr, nullptr),
      XFIO_ERR_ARGUMENT);
  // Here a refusal also matters for memory: the buffer is on the stack and must not be freed.
  EXPECT_EQ(grdHeaderDestroy(&fakeHeader), XFIO_ERR_ARGUMENT);
}

// Item counts are bounded by what a file may hold; a count beyond it is
// refused at once instead of building millions of items.
TEST(XfioUsage, ItemCountsAreBoundedByWhatAFileHolds) {
  // 65537 is the first count past the limit, and INT_MAX is the largest an int can hold. The
  // pointer must stay null in both cases.
  for (int count : {65537, INT_MAX}) {
    GrdHeader* h = nullptr;
    EXPECT_EQ(grdHeaderCreate(1, "", "", 1, count, 1, &h), XFIO_ERR_ARGUMENT) << count;
    EXPECT_EQ(h, nullptr);
  }
  GrdHeader* h = nullptr;
  // The limit itself is still allowed, which pins the boundary between 65536 and 65537.
  ASSERT_EQ(grdHeaderCreate(1, "", "", 1, 65536, 1, &h), XFIO_OK);
  EXPECT_EQ(grdGetNoOfItems(h), 65536);
  grdHeaderDestroy(&h);
}

}  // namespace
