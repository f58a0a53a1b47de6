// The file-backed grid data: item names and ranges from a grid file, and the
// item shown.
#include <gtest/gtest.h>

#include <functional>

#include "TqChart/grids/TqVpeGrd2Data.h"
#include "TqGridTestFiles.h"
#include "platform/core/AfxException.h"

namespace {

// A 3 x 2 grid file with the items "Depth" (metres) and "Speed".
void WriteTwoItems(const std::string& path) {
  grdInitSystem();
  GrdHeader* h = nullptr;
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(grdHeaderCreate(2, "grid", "tests", 1, 2, 1, &h), XFIO_OK);
  grdSetDeleteValFloat(h, -1e-35f);
  grdSetEqTimeAxis(h, 1400, 0.0, 3600.0, 0);
  const char* names[2] = {"Depth", "Speed"};
  for (int i = 0; i < 2; ++i) {
    // Items are numbered from 1, while the name array starts at 0.
    GrdItem* item = grdItemD(h, i + 1);
    grdSetItemInfo(h, item, 100079, names[i], 1000, XFIO_FLOAT);
    grdSetItemAxisEqD2(item, 1000, 3, 2, 0, 0, 1, 1);
  }
  xfioFile* f = nullptr;
  ASSERT_EQ(grdFileCreate(path.c_str(), h, &f), XFIO_OK);
  const float values[6] = {1, 2, 3, 4, 5, 6};
  // One write per item, in item order, fills the single time step; both items get the same six
  // values.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(grdWriteItemTimeStep(h, f, 0.0, values), XFIO_OK);
  // Closing still needs the header, so the header is destroyed last.
  grdFileClose(h, &f);
  grdHeaderDestroy(&h);
}

bool ThrowsInvalidArg(const std::function<void()>& call) {
  try {
    call();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

}  // namespace

TEST(TqVpeGrd2Data, ReadsNamesAndUnsetRangesAndRemembersThePath) {
  gridtest::TempFolder folder;
  const std::string path = folder.File("two.grd2");
  WriteTwoItems(path);

  CTqVpeGrd2Data data;
  data.ReadItemNames(path.c_str());
  CStringArray names;
  // GetItemNames must replace the array's contents; a call that appended would leave three
  // entries.
  names.Add("stale");
  data.GetItemNames(names);
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(names[0], "Depth");
  EXPECT_EQ(names[1], "Speed");
  EXPECT_EQ(data.GetFilePath(), path.c_str());
  for (int item = 1; item <= 2; ++item) {
    // Reading the names does not derive ranges from the stored values 1 to 6. Both ends hold
    // -1e-155 until SetItemRange is called.
    EXPECT_EQ(data.GetItemMinimum(item), -1e-155);
    EXPECT_EQ(data.GetItemMaximum(item), -1e-155);
  }
  data.SetCurrentItem(2);
  EXPECT_EQ(data.GetItemName(), "Speed");

  // A file that cannot be opened leaves names, ranges and path as they were.
  data.SetItemRange(2, 1.0, 7.0);
  data.ReadItemNames(folder.File("missing.grd2").c_str());
  data.GetItemNames(names);
  EXPECT_EQ(names.GetSize(), 2);
  EXPECT_EQ(data.GetItemMaximum(2), 7.0);
  EXPECT_EQ(data.GetFilePath(), path.c_str());

  // Copies keep the items.
  CTqVpeGrd2Data copy(data);
  // The current item travels with the copy as well, since the name is that of item 2.
  EXPECT_EQ(copy.GetItemName(), "Speed");
  EXPECT_EQ(copy.GetItemMinimum(2), 1.0);
}

TEST(TqVpeGrd2Data, ItemsOutsideTheNamesAndRangesThrow) {
  CTqVpeGrd2Data data;  // never given names
  EXPECT_TRUE(ThrowsInvalidArg([&] { data.GetItemName(); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { data.GetItemMaximum(1); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { data.SetItemRange(1, 0, 1); }));
  // HasItemRange answers false where the range getters and setter throw, so it can be asked first.
  EXPECT_FALSE(data.HasItemRange(1));
}

TEST(TqVpeGrd2Data, SteppingThroughTheFilesStepsGivesEachStepsValues) {
  gridtest::TempFolder folder;
  const std::string path = folder.File("steps.grd2");
  gridtest::GridFile spec;
  spec.steps = 3;
  spec.dynamicItems = {gridtest::GridItem{}, gridtest::GridItem{}};
  // Makes item 2 flat, so that it is told apart from item 1 and its range has no width.
  spec.dynamicItems[1].values = {9, 9, 9, 9, 9, 9};
  gridtest::Write(path, spec);

  CTqVpeGrd2Data data;
  data.ReadItemNames(path.c_str());
  const CString file = data.GetFilePath();
  for (int step = 0; step < 3; ++step) {
    // Items count from 1 but steps from 0. Step 2 of item 1 holds 200 to 205.
    ASSERT_EQ(data.ReadDynamicItem(file.GetString(), 1, step), 1) << step;
    double lo = 0, hi = 0;
    data.GetZMinMax(&lo, &hi);
    EXPECT_EQ(lo, 100.0 * step);  // cell e holds e + 100 step
    EXPECT_EQ(hi, 100.0 * step + 5);
  }
  data.SetCurrentItem(2);
  ASSERT_EQ(data.ReadDynamicItem(file.GetString(), data.GetCurrentItem(), 1), 1);
  double lo = 0, hi = 0;
  data.GetZMinMax(&lo, &hi);
  EXPECT_EQ(lo, 8.5);  // a flat item is widened by 0.5 each way
  EXPECT_EQ(hi, 9.5);
}
