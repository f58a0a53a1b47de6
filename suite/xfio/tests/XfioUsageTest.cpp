// Calls out of order or with wrong handles answer with a status and change nothing.
#include <tuple>

#include "XfioTestUtil.h"

using namespace xfiotest;

namespace {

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
  EXPECT_EQ(grdFileCreate(dir.File("y.grd0").c_str(), h, &second), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdGetItemElements(grdItemD(h, 1)), 1);
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
}

TEST(XfioUsage, BadArgumentsAreRefused) {
  GrdHeader* h = nullptr;
  EXPECT_EQ(grdHeaderCreate(1, "", "", 1, -1, 1, &h), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(grdHeaderCreate(1, nullptr, nullptr, 1, 1, 1, &h), XFIO_OK);
  GrdItem* item = grdItemD(h, 1);
  struct Case {
    const char* name;
    int status;
  };
  const int32_t one = 1;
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
  EXPECT_EQ(grdGetGeoInfoUTMProj(h, nullptr, nullptr, nullptr, nullptr), XFIO_ERR_MISMATCH);
  grdHeaderDestroy(&h);
  EXPECT_EQ(grdHeaderDestroy(&h), XFIO_ERR_ARGUMENT) << "twice";
}

TEST(XfioUsage, HandlesMustBelongTogether) {
  TempDir dir;
  GrdHeader *a = nullptr, *b = nullptr;
  xfioFile *fa = nullptr, *fb = nullptr;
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
  EXPECT_EQ(grdStaticRead(fb, &error), nullptr);
  EXPECT_EQ(error, XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdFileClose(nullptr, &fb), XFIO_OK);
  EXPECT_EQ(fb, nullptr);
  grdFileClose(a, &fa);
  grdHeaderDestroy(&a);

  // The step written before the header went away was stored.
  Reader r(dir.File("b.grd0"));
  EXPECT_EQ(grdGetTimeAxisType(r.header), XFIO_TIME_NONE);
  EXPECT_EQ(grdFindItemDynamic(r.header, r.file, 0, 1), XFIO_OK);
  EXPECT_EQ(grdFindItemDynamic(r.header, r.file, 1, 1), XFIO_ERR_ARGUMENT);
  EXPECT_EQ(grdFindItemDynamic(r.header, r.file, 0, 2), XFIO_ERR_ARGUMENT);
}

}  // namespace
