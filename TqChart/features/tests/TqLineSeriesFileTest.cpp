#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TqChart/features/TqLineSeriesFile.h"
#include "TqChart/features/TqMapProfileData.h"
#include "TqChart/foundation/datetime/TqDateTimeSpan.h"
#include "TqLineSeriesTestFile.h"
#include "TqPointFiles.h"

namespace {

using tqseries::kDelete;

CTqDateTime Hours(double hours) { return CTqDateTime(2024, 1, 1, 0, 0, 0, 0) + CTqDateTimeSpan(hours / 24.0); }

std::vector<float> Values(const CTqLineSeriesFile& file, size_t k, int n) {
  const float* data = (*file.GetItemData())[k];
  return std::vector<float>(data, data + n);
}

// Four steps from hour 1, two hours apart; value 10 s + j at element j of step
// s, with a missing value at (step 1, element 1) and at (step 2, element 2).
tqseries::Series FourSteps() {
  tqseries::Series s;
  s.items = {{100000, "Level", 1000}, {100000, "Other", 1000}};
  s.steps = 4;
  s.startOffset = 1.0;
  s.step = 2.0;
  s.value = [](int i, int step, int j) {
    if ((step == 1 && j == 1) || (step == 2 && j == 2)) return kDelete;
    return static_cast<float>(10 * step + j + 100 * i);
  };
  return s;
}

TEST(LineSeriesFile, ValuesBlendBetweenTheBracketingStepsWithoutMissingOnes) {
  tqpoints::TempDir dir;
  const std::string path = dir.Plain("a.lser", "");
  ASSERT_EQ(tqseries::Write(path, FourSteps()), 0);
  CTqLineSeriesFile file;
  ASSERT_EQ(file.OpenFile(path.c_str()), 1);
  file.AddItem(1);
  EXPECT_EQ(file.GetStartTime(), Hours(1));
  EXPECT_EQ(file.GetEndTime(), Hours(7));
  struct Case {
    double hours;
    std::vector<float> values;
  } cases[] = {
      {0.0, {0, 1, 2}},              // before the first step: step 0
      {2.0, {5, kDelete, 7}},        // halfway from step 0 to step 1; a missing value stays missing
      {3.0, {10, kDelete, 12}},      // exactly step 1: step 2's missing value has no weight and no part
      {6.0, {25, 26, kDelete}},      // start + 2.5 steps: steps 2 and 3, half each
      {5.5, {22.5f, 23.5f, kDelete}},
      {7.0, {30, 31, 32}},           // the last step
      {40.0, {30, 31, 32}},          // after it
      {1.5, {2.5f, kDelete, 4.5f}},  // back again: the weights follow
  };
  for (const Case& c : cases) {
    file.ReadItems(Hours(c.hours));
    EXPECT_EQ(Values(file, 0, 3), c.values) << c.hours << " h";
  }
}

TEST(LineSeriesFile, ItemsAddedLaterAreFilledAndRepeatsGetTheirOwnArrays) {
  tqpoints::TempDir dir;
  const std::string path = dir.Plain("b.lser", "");
  ASSERT_EQ(tqseries::Write(path, FourSteps()), 0);
  CTqLineSeriesFile file;
  ASSERT_EQ(file.OpenFile(path.c_str()), 1);
  file.AddItem(1);
  file.ReadItems(Hours(6.0));
  // The bracket is unchanged, yet the new items are read.
  file.AddItem(2);
  file.AddItem(2);
  file.AddItem(3);  // no such item: nothing is added
  file.UpdateItems();
  ASSERT_EQ(file.GetItemNo()->size(), 3u);
  EXPECT_EQ(Values(file, 1, 3), (std::vector<float>{125, 126, kDelete}));
  EXPECT_EQ(Values(file, 2, 3), Values(file, 1, 3));
  EXPECT_NE((*file.GetItemData())[1], (*file.GetItemData())[2]);
  EXPECT_EQ(Values(file, 0, 3), (std::vector<float>{25, 26, kDelete}));
}

TEST(LineSeriesFile, FilesWithoutStepsOrWithOneHaveADefinedAnswer) {
  tqpoints::TempDir dir;
  struct Case {
    int steps;
    std::vector<float> values;
  } cases[] = {{0, {kDelete, kDelete, kDelete}}, {1, {0, 1, 2}}};
  for (const Case& c : cases) {
    tqseries::Series series;
    series.items = {{100000, "Level", 1000}};
    series.steps = c.steps;
    std::string name = "c";
    const std::string path = dir.Plain(name.append(std::to_string(c.steps)).append(".lser"), "");
    ASSERT_EQ(tqseries::Write(path, series), 0);
    CTqLineSeriesFile file;
    ASSERT_EQ(file.OpenFile(path.c_str()), 1) << c.steps;
    EXPECT_EQ(file.GetNumberOfTimeSteps(), c.steps);
    file.AddItem(1);
    for (double hours : {-5.0, 0.0, 30.0}) {
      file.ReadItems(Hours(hours));
      EXPECT_EQ(Values(file, 0, 3), c.values) << c.steps << " steps at " << hours << " h";
    }
  }
}

TEST(LineSeriesFile, AClosedFileGivesTheFixedAnswers) {
  tqpoints::TempDir dir;
  CTqLineSeriesFile file;
  EXPECT_EQ(file.OpenFile((dir.Plain("d.lser", "not a data file")).c_str()), 0);
  file.AddItem(1);
  file.ReadItems(Hours(1));
  EXPECT_TRUE(file.GetItemNo()->empty());
  EXPECT_EQ(file.GetHeader(), nullptr);
  EXPECT_EQ(file.GetFileName(), CString());
  EXPECT_EQ(file.GetItemCount(), 0);
  EXPECT_EQ(file.GetItemName(1), CString());
  EXPECT_EQ(file.GetQtyItemType(1), 999);
  EXPECT_EQ(file.GetItemSize(1), 0u);
  EXPECT_EQ(file.GetDeleteValueDouble(), -1e-255);
  EXPECT_EQ(file.GetDeleteValueFloat(), -1e-35f);
  double minimum = 3, maximum = 4;
  file.GetItemMinMax(1, minimum, maximum);
  EXPECT_EQ(minimum, 3);
  EXPECT_EQ(maximum, 4);
}

// A file without a stored step backs no values: its axis length is all it
// declares, and a profile would size its arrays and geometry by it.
TEST(LineSeriesFile, AxesTheFileCannotBackAreRefused) {
  tqpoints::TempDir dir;
  constexpr int kLimit = 1 << 20;
  struct Case {
    const char* what;
    int n;
    int steps;
    bool listed;  // the axis lists its points
    int opened;
  } cases[] = {
      {"the longest axis the format holds, no step", 0x7FFFFFFF, 0, false, 0},
      {"one beyond the limit, no step", kLimit + 1, 0, false, 0},
      {"at the limit, no step", kLimit, 0, false, 1},
      {"one beyond the limit with a step", kLimit + 1, 1, false, 1},
      {"one beyond the limit, points listed", kLimit + 1, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tqseries::Series series;
    series.items = {{100000, "Level", 1000}, {100000, "Other", 1000}};
    series.n = c.n;
    series.steps = c.steps;
    if (c.listed) series.xyz.assign(3 * static_cast<size_t>(c.n), 1.0f);
    const std::string path = dir.Plain("long.lser", "");
    ASSERT_EQ(tqseries::Write(path, series), 0);
    CTqMapProfileGrdReader reader;
    ASSERT_EQ(reader.OpenFile(path.c_str()), c.opened);
    CTqMapProfileData profile;
    profile.CreateGeometry(reader);
    if (c.opened) {
      EXPECT_EQ(reader.GetItemNo()->size(), 4u);
      EXPECT_EQ(reader.GetItemSize(1), static_cast<unsigned long>(c.n));
      EXPECT_EQ(profile.GetBaseline()->size(), static_cast<size_t>(c.n));
    } else {
      // Refused as a file the data-file library refuses: closed, nothing selected.
      EXPECT_EQ(reader.GetHeader(), nullptr);
      EXPECT_EQ(reader.GetFileName(), CString());
      EXPECT_TRUE(reader.GetItemNo()->empty());
      EXPECT_TRUE(profile.GetBaseline()->empty());
    }
  }
}

TEST(MapProfileGrdReader, TheLineLocationChoosesTheItemsRead) {
  tqpoints::TempDir dir;
  tqseries::Series series;
  for (int i = 0; i < 6; ++i) series.items.push_back({100000, "Item", 1000});
  const std::string path = dir.Plain("e.lser", "");
  ASSERT_EQ(tqseries::Write(path, series), 0);
  struct Case {
    int location;
    std::vector<int> items;
  } cases[] = {{0, {1, 4, 5, 6}}, {1, {2, 3, 4, 5, 6}}, {2, {4, 5, 6}}};
  for (const Case& c : cases) {
    CTqMapProfileGrdReader reader;
    reader.SetLineLocation(static_cast<CTqMapProfileGrdReader::ELineLocation>(c.location));
    reader.SetLineItems(1, 2, 3);
    reader.SetPointItems(4, 5, 6);
    ASSERT_EQ(reader.OpenFile(path.c_str()), 1);
    EXPECT_EQ(*reader.GetItemNo(), c.items) << c.location;
    reader.CloseFile();
    EXPECT_TRUE(reader.GetItemNo()->empty());
  }
}

}  // namespace
