#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TqChart/features/TqSimpleRiverOverlay.h"
#include "TqFeatureCanvas.h"
#include "TqLineSeriesTestFile.h"
#include "TqPointFiles.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

using Branch = std::pair<std::string, std::vector<int>>;

// Each branch's name and the numbers of its points, in order.
std::vector<Branch> Branches(CTqSimpleRiverData& data) {
  std::vector<Branch> out;
  CObList* rivers = data.GetRiverList();
  for (POSITION r = rivers->GetHeadPosition(); r;) {
    auto* river = static_cast<CTqSimpleRiver*>(rivers->GetNext(r));
    Branch branch{river->m_name.GetString(), {}};
    for (POSITION p = river->m_points.GetHeadPosition(); p;)
      branch.second.push_back(static_cast<CTqSimpleRiverPoint*>(river->m_points.GetNext(p))->m_number);
    out.push_back(branch);
  }
  return out;
}

CTqPoint PointOf(CTqSimpleRiverData& data, long number) {
  POSITION position = nullptr;
  CTqSimpleRiverPoint* point = data.GetPointListPointSlow(number, position);
  return point ? CTqPoint(point->m_point->X(), point->m_point->Y()) : CTqPoint(-999, -999);
}

TEST(SimpleRiverData, BothLayoutsGiveTheirBranchesInOrder) {
  tqpoints::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    int (CTqSimpleRiverData::*read)(const char*);
    std::vector<Branch> branches;
    std::vector<std::pair<long, CTqPoint>> points;
    double xMin, xMax;
  } cases[] = {
      // A branch naming point 7, which does not exist, gets no point.
      {"editor.nwk",
       tqseries::NetworkEditor(),
       &CTqSimpleRiverData::ReadRvlnwkfromFile,
       {{"Main", {3, 4, 5}}, {"Back", {5, 3}}, {"Lost", {}}},
       {{1, CTqPoint(0, 10)}, {4, CTqPoint(30, 20)}},
       0,
       40},
      // Numbers run on across branches; ",," counts as one comma; "LINESTRING()" has no vertex.
      {"basin.bm",
       tqseries::kBasinmark,
       &CTqSimpleRiverData::ReadBasinmarkfromFile,
       {{"Upper", {1, 2, 3}}, {"Lower", {4, 5}}, {"Stub", {}}},
       {{2, CTqPoint(10, 5)}, {3, CTqPoint(20, 10)}, {4, CTqPoint(20, 10)}, {5, CTqPoint(30, 30)}},
       0,
       30},
  };
  for (const Case& c : cases) {
    CTqSimpleRiverData data;
    const std::string path = dir.Plain(c.name, c.text);
    ASSERT_EQ((data.*c.read)(path.c_str()), 1) << c.name;
    EXPECT_EQ(Branches(data), c.branches) << c.name;
    for (const auto& [number, at] : c.points) {
      EXPECT_EQ(PointOf(data, number).x, at.x) << c.name << " point " << number;
      EXPECT_EQ(PointOf(data, number).y, at.y) << c.name << " point " << number;
    }
    double min = 0, max = 0;
    data.GetXextreme(min, max);
    EXPECT_EQ(min, c.xMin) << c.name;
    EXPECT_EQ(max, c.xMax) << c.name;
    // Every point has z 0: the flat z range is widened by a half on each side.
    data.GetZextreme(min, max);
    EXPECT_EQ(min, -0.5) << c.name;
    EXPECT_EQ(max, 0.5) << c.name;
    EXPECT_EQ(data.GetFileName(0), CString(c.name));
  }
}

TEST(SimpleRiverData, BasinmarkVerticesKeepTheirDecimalsUnderADecimalCommaLocale) {
  tqpoints::TempDir dir;
  std::string text = tqseries::kBasinmark;
  const std::string upper = "LINESTRING(0 0, 10 5,,20 10)";
  text.replace(text.find(upper), upper.size(), "LINESTRING(0.5 1.25, 10.75 5.5)");
  const std::string path = dir.Plain("basin.bm", text);
  tqpoints::GermanLocale german;
  if (!german.ok()) GTEST_SKIP() << "no German locale could be made";
  CTqSimpleRiverData data;
  ASSERT_EQ(data.ReadBasinmarkfromFile(path.c_str()), 1);
  EXPECT_EQ(PointOf(data, 1).x, 0.5);
  EXPECT_EQ(PointOf(data, 1).y, 1.25);
  EXPECT_EQ(PointOf(data, 2).x, 10.75);
  EXPECT_EQ(PointOf(data, 2).y, 5.5);
}

TEST(SimpleRiverData, TheProjectionKeywordCountsUnlessEmptyOrNoProjection) {
  tqpoints::TempDir dir;
  const CString none = CTqMapProjection::IDtoProjectionString(1);
  CString lowered = none;
  lowered.MakeLower();
  struct Case {
    const char* keyword;  // null: no keyword
    CString expected;
  } cases[] = {{nullptr, "UTM-33"}, {"", "UTM-33"}, {lowered.GetString(), "UTM-33"}, {"UTM-32", "UTM-32"}};
  for (const Case& c : cases) {
    CTqSimpleRiverData data;
    data.SetSourceProjection("UTM-33");
    const std::string path = dir.Plain("n.nwk", tqseries::NetworkEditor(c.keyword));
    ASSERT_EQ(data.ReadRvlnwkfromFile(path.c_str()), 1);
    EXPECT_EQ(data.GetSourceProjection(), c.expected) << (c.keyword ? c.keyword : "(none)");
    EXPECT_EQ(Branches(data).size(), 3u);
  }
}

TEST(SimpleRiverData, AFailedReadKeepsTheNetworkAndANewReadItsOwnExtent) {
  tqpoints::TempDir dir;
  CTqSimpleRiverData data;
  ASSERT_EQ(data.ReadRvlnwkfromFile(dir.Plain("a.nwk", tqseries::NetworkEditor()).c_str()), 1);
  const std::string noSystem =
      dir.Plain("b.bm",
                "[Basinmark]\n  [BM_River_Network]\n    [Branches]\n"
                "      NorhavenSEPsetListItemCount = 0\n    EndSect\n  EndSect\nEndSect\n");
  EXPECT_EQ(data.ReadBasinmarkfromFile(noSystem.c_str()), 0);
  EXPECT_EQ(data.ReadRvlnwkfromFile(dir.Plain("c.nwk", "[Broken\n").c_str()), 0);
  EXPECT_EQ(data.ReadBasinmarkfromFile((dir.Plain("d", "") + "-missing").c_str()), 0);
  EXPECT_EQ(data.GetPointList()->GetCount(), 5);
  EXPECT_EQ(Branches(data).size(), 3u);

  // The basin network lies in 0..30: the editor network's 40 is gone.
  ASSERT_EQ(data.ReadBasinmarkfromFile(dir.Plain("e.bm", tqseries::kBasinmark).c_str()), 1);
  double min = 0, max = 0;
  data.GetXextreme(min, max);
  EXPECT_EQ(max, 30);
  data.GetYextreme(min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 30);
  EXPECT_EQ(data.GetPointList()->GetCount(), 5);
}

TEST(SimpleRiverData, TheFastLookupWalksFromItsHintAndFallsBackToTheScan) {
  tqpoints::TempDir dir;
  CTqSimpleRiverData data;
  // Points in the order 1, 2, 3, 9, 5: the walk from 3 towards 5 meets 9 and gives up.
  const std::string text =
      "[Riverline_Network_editor]\n  [POINTS]\n"
      "    point = 1, 0, 0\n    point = 2, 1, 0\n    point = 3, 2, 0\n    point = 9, 3, 0\n    point = 5, 4, "
      "0\n"
      "  EndSect\nEndSect\n";
  ASSERT_EQ(data.ReadRvlnwkfromFile(dir.Plain("f.nwk", text).c_str()), 1);
  CObList& list = *data.GetPointList();
  POSITION hint = nullptr;
  auto numberAt = [&](POSITION p) {
    return p ? static_cast<CTqSimpleRiverPoint*>(list.GetAt(p))->m_number : 0;
  };
  struct Step {
    long number;
    int found;      // the number found, 0 for none
    int hintAfter;  // the number at the hint afterwards, 0 for none
  } steps[] = {
      {2, 2, 3},             // empty hint: the scan, ending after the point found
      {3, 3, 3},             // the point at the hint: it stays
      {1, 1, 0},             // backwards past 2: the hint ends beyond the head
      {5, 5, 0},             // empty hint again: the scan finds the last point
      {2, 2, 3}, {5, 5, 0},  // forwards from 3 meets 9 > 5: the scan answers
      {7, 0, 0},
  };
  for (const Step& s : steps) {
    CTqSimpleRiverPoint* point = data.GetPointListPointFast(s.number, hint);
    EXPECT_EQ(point ? point->m_number : 0, s.found) << s.number;
    EXPECT_EQ(numberAt(hint), s.hintAfter) << s.number;
  }
}

// A network file of the given points (number, x, y) in file order and branches (name, point numbers).
std::string NetworkFile(const std::vector<std::vector<int>>& points, const std::vector<Branch>& branches) {
  std::string text = "[Riverline_Network_editor]\n  [POINTS]\n";
  for (const auto& p : points)
    text += "    point = " + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
            std::to_string(p[2]) + "\n";
  text += "  EndSect\n  [BRANCHES]\n";
  for (const auto& [name, numbers] : branches) {
    text += "    [branch]\n      definitions = \"" + name + "\"\n      points = ";
    for (size_t i = 0; i < numbers.size(); ++i) text += (i ? ", " : "") + std::to_string(numbers[i]);
    text += "\n    EndSect\n";
  }
  return text + "  EndSect\nEndSect\n";
}

// Counts the scans of the whole point list.
class ScanCounter : public CTqSimpleRiverData {
 public:
  CTqSimpleRiverPoint* GetPointListPointSlow(long number, POSITION& position) override {
    ++scans;
    return CTqSimpleRiverData::GetPointListPointSlow(number, position);
  }
  int scans = 0;
};

TEST(SimpleRiverData, ANetworkInAnyOrderReadsAsInFileOrderWithoutScans) {
  tqpoints::TempDir dir;
  const int n = 300;
  auto pointOf = [](int number) { return std::vector<int>{number, number * 3, 1000 - number}; };
  std::vector<std::vector<int>> sorted, scattered;
  for (int i = 1; i <= n; ++i) sorted.push_back(pointOf(i));
  for (int i = 0; i < n; ++i) scattered.push_back(pointOf(i * 97 % n + 1));  // 97 is prime to 300
  // Odd points backwards, even points in a stride order, and a branch back and forth across both.
  Branch odd{"Odd", {}}, even{"Even", {}}, zigzag{"Zigzag", {}};
  for (int i = n - 1; i >= 1; i -= 2) odd.second.push_back(i);
  for (int i = 0; i < n / 2; ++i) even.second.push_back((i * 37 % (n / 2) + 1) * 2);
  for (int i = 1; i <= 20; ++i)
    zigzag.second.insert(zigzag.second.end(), {i, n + 1 - i, n + 5});  // n + 5: none
  const std::vector<Branch> branches{odd, even, zigzag};

  ScanCounter inOrder, anyOrder;
  ASSERT_EQ(inOrder.ReadRvlnwkfromFile(dir.Plain("sorted.nwk", NetworkFile(sorted, branches)).c_str()), 1);
  ASSERT_EQ(anyOrder.ReadRvlnwkfromFile(dir.Plain("scattered.nwk", NetworkFile(scattered, branches)).c_str()),
            1);
  std::vector<Branch> expected = branches;
  expected[2].second.erase(std::remove(expected[2].second.begin(), expected[2].second.end(), n + 5),
                           expected[2].second.end());
  EXPECT_EQ(Branches(inOrder), expected);
  EXPECT_EQ(Branches(anyOrder), expected);
  // Each branch point carries the coordinates its number has in the file.
  CObList* rivers = anyOrder.GetRiverList();
  for (POSITION r = rivers->GetHeadPosition(); r;) {
    auto* river = static_cast<CTqSimpleRiver*>(rivers->GetNext(r));
    for (POSITION p = river->m_points.GetHeadPosition(); p;) {
      auto* point = static_cast<CTqSimpleRiverPoint*>(river->m_points.GetNext(p));
      ASSERT_EQ(point->m_point->X(), point->m_number * 3) << point->m_number;
      ASSERT_EQ(point->m_point->Y(), 1000 - point->m_number) << point->m_number;
    }
  }
  // A scan per point out of order, or after a number without a point, would cost the square.
  EXPECT_EQ(anyOrder.scans, 0);
  EXPECT_EQ(inOrder.scans, 0);
}

// The places in file order of the points a branch got, the file giving each point its place as x.
std::vector<int> Places(const CObList& points) {
  std::vector<int> places;
  for (POSITION p = points.GetHeadPosition(); p;)
    places.push_back(int(static_cast<CTqSimpleRiverPoint*>(points.GetNext(p))->m_point->X()));
  return places;
}

// The places of the points the lookup finds outside a read, where it walks
// from its hint, for a branch's numbers in order: what a read found before
// its index.
std::vector<int> Walked(CTqSimpleRiverData& data, const std::vector<int>& numbers) {
  CObList found;
  POSITION hint = nullptr;
  for (int number : numbers)
    if (CTqSimpleRiverPoint* point = data.GetPointListPointFast(number, hint)) found.AddTail(point);
  return Places(found);
}

// With a number given to several points, which of them a branch gets
// depends on where the walk stands: the read gives each branch the walk's
// points, without a scan.
TEST(SimpleRiverData, RepeatedNumbersReadAsTheWalkFindsThem) {
  tqpoints::TempDir dir;
  auto file = [&](const char* name, const std::vector<int>& numbers, const std::vector<Branch>& branches) {
    std::vector<std::vector<int>> points;
    for (size_t place = 0; place < numbers.size(); ++place) points.push_back({numbers[place], int(place), 0});
    return dir.Plain(name, NetworkFile(points, branches));
  };
  struct Case {
    const char* name;
    std::vector<int> numbers;  // of the points in file order
    std::vector<int> branch;
    std::vector<int> places;  // of the points the branch gets
  } cases[] = {
      {"a repeat beside the hint, walked past", {1, 2, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 3, 4}},
      {"a repeat at the hint", {1, 2, 3, 2}, {3, 2}, {2, 3}},
      {"the same number again at the hint", {1, 2, 1}, {2, 1, 1}, {1, 2, 2}},
      {"a repeat after the hint, walked to", {5, 1, 2, 3, 5}, {1, 5}, {1, 4}},
      {"a repeat after the hint behind a larger number: the first", {5, 1, 2, 9, 5}, {1, 5}, {1, 0}},
      {"no repeat after the hint: the first", {4, 4, 1, 2, 3}, {1, 4}, {2, 0}},
      {"a repeat before the hint, walked back to", {1, 4, 1, 3, 2}, {3, 2, 1}, {3, 4, 2}},
      {"a repeat before the hint behind a smaller number: the first", {2, 1, 5, 6, 2}, {5, 2}, {2, 0}},
      // Walking back, the hint ends before the point found.
      {"the hint after a walk back", {9, 3, 1, 3, 5, 8}, {5, 1, 3}, {4, 2, 1}},
      // A walk back to the head leaves no hint: the next lookup scans.
      {"a walk back to the head", {1, 3, 2, 3}, {2, 1, 3}, {2, 0, 1}},
      // A number without a point leaves no hint either.
      {"a number without a point", {2, 1, 2, 3}, {1, 7, 2}, {1, 0}},
  };
  for (const Case& c : cases) {
    ScanCounter data;
    ASSERT_EQ(data.ReadRvlnwkfromFile(file("r.nwk", c.numbers, {{"B", c.branch}}).c_str()), 1) << c.name;
    ASSERT_EQ(data.GetRiverList()->GetCount(), 1) << c.name;
    EXPECT_EQ(Places(static_cast<CTqSimpleRiver*>(data.GetRiverList()->GetHead())->m_points), c.places)
        << c.name;
    EXPECT_EQ(data.scans, 0) << c.name;
    EXPECT_EQ(Walked(data, c.branch), c.places) << c.name;
  }

  // Small networks of few numbers, many repeated, and branches of any of
  // them and of numbers without a point.
  std::mt19937 random(148);
  for (int network = 0; network < 150; ++network) {
    std::vector<int> numbers(std::uniform_int_distribution<int>(1, 12)(random));
    for (int& number : numbers) number = std::uniform_int_distribution<int>(1, 6)(random);
    std::vector<Branch> branches;
    for (int b = 0; b < 6; ++b) {
      branches.push_back({"B" + std::to_string(b), {}});
      const int length = std::uniform_int_distribution<int>(0, 10)(random);
      for (int i = 0; i < length; ++i)
        branches.back().second.push_back(std::uniform_int_distribution<int>(0, 7)(random));
    }
    ScanCounter data;
    ASSERT_EQ(data.ReadRvlnwkfromFile(file("random.nwk", numbers, branches).c_str()), 1);
    EXPECT_EQ(data.scans, 0);
    CObList* rivers = data.GetRiverList();
    ASSERT_EQ(rivers->GetCount(), 6);
    POSITION r = rivers->GetHeadPosition();
    for (const Branch& branch : branches) {
      const std::vector<int> read = Places(static_cast<CTqSimpleRiver*>(rivers->GetNext(r))->m_points);
      ASSERT_EQ(read, Walked(data, branch.second))
          << ::testing::PrintToString(numbers) << " branch " << ::testing::PrintToString(branch.second);
    }
  }
}

// ---- overlay

class RiverProbe : public CTqSimpleRiverOverlay {
 public:
  using CTqOverlay::DrawTextA;
  int DrawTextA(CDC*, double, double, const CString& text, int) override {
    texts.push_back(text.GetString());
    return 1;
  }
  std::vector<std::string> texts;
};

using RiverCanvas = tqfeatures::Canvas<RiverProbe>;

TEST_F(RiverCanvas, BranchesAreJoinedSymbolsInTheirDisplayType) {
  tqpoints::TempDir dir;
  CTqSimpleRiverData data;
  // One branch along y = 20 from x = 4 through x = -1 (outside the view) and back to x = 36.
  const std::string text =
      "[Riverline_Network_editor]\n  [POINTS]\n"
      "    point = 1, 4, 20\n    point = 2, -1, 20\n    point = 3, 36, 20\n  EndSect\n"
      "  [BRANCHES]\n    [branch]\n      definitions = \"B\"\n      points = 1, 2, 3\n    EndSect\n  "
      "EndSect\n"
      "EndSect\n";
  ASSERT_EQ(data.ReadRvlnwkfromFile(dir.Plain("r.nwk", text).c_str()), 1);
  overlay.GetPointStyle()->SetSizeIn_mm(2.0f);
  // Solid palette pens, so that frameless lines show their value colour.
  overlay.OutlinePolygons(1);
  delete overlay.SwapCurrentPalette(tqmesh::ThreeClassPalette());
  EXPECT_EQ(overlay.SetSimpleRiverData(&data), nullptr);
  EXPECT_EQ(overlay.IsDataValid(), 1);
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  struct Case {
    CTqSimpleRiverOverlay::ESimpleRiverDisplay type;
    COLORREF symbol, line;
    std::vector<std::string> labels;
  } cases[] = {
      // z is 0 for read points: the first class, red, through the palette.
      {CTqSimpleRiverOverlay::E_FRAME_POINTS, tqmesh::kClass[0], black, {}},
      {CTqSimpleRiverOverlay::E_FRAMELESS_POINTS, tqmesh::kClass[0], tqmesh::kClass[0], {}},
      {CTqSimpleRiverOverlay::E_LABELLED_POINTS, tqmesh::kClass[0], black, {"  0", "  0"}},
      {CTqSimpleRiverOverlay::E_CUSTOM_POINTS, white, black, {}},
      {static_cast<CTqSimpleRiverOverlay::ESimpleRiverDisplay>(9), tqmesh::kCanvas, tqmesh::kCanvas, {}},
  };
  for (const Case& c : cases) {
    Clear();
    overlay.texts.clear();
    overlay.SetDisplayType(c.type);
    overlay.Draw(&dc);
    EXPECT_EQ(At(36, 20), c.symbol) << c.type;
    // The line from x = -1 to x = 36 crosses the middle of the canvas.
    EXPECT_EQ(At(20, 20), c.line) << c.type;
    EXPECT_EQ(At(20, 30), tqmesh::kCanvas) << c.type;
    // Labels go only to the symbols inside the view.
    EXPECT_EQ(overlay.texts, c.labels) << c.type;
  }
  EXPECT_EQ(overlay.SetSimpleRiverData(nullptr), &data);
  EXPECT_EQ(overlay.IsDataValid(), 0);
}

}  // namespace
