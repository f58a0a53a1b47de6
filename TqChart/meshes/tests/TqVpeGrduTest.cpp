// The file-backed finite-volume layers: stepping through the items and time
// steps of a result file, the geometry readers, and the overlay's reloading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TqChart/meshes/TqVpeGrduOverlay.h"
#include "TqFvolTestFile.h"
#include "platform/core/MessageBox.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

// The process id in the name keeps test processes that run at the same time from overwriting one
// another's files. TQ_TEST_TMP counts only when it is set and not empty.
std::string TempPath(const std::string& name) {
  const char* root = std::getenv("TQ_TEST_TMP");
  return std::string(root && *root ? root : "/tmp") + "/vpegrdu_" + std::to_string(getpid()) + "_" + name;
}

// Item i (from 1) at step t gives element e the value 100 i + 10 t + e.
float Value(int item, int step, int element) { return static_cast<float>(100 * item + 10 * step + element); }

// The small mesh (two triangles and a quadrangle) with 2 items over 3 steps.
tqmesh::FvolResult SteppedResult() {
  // Steps count from 0 but items from 1, so the blocks are pushed in item order: Value(2, 1, 0) =
  // 210 ends up in steps[1][1][0].
  tqmesh::FvolResult r;
  r.mesh = tqmesh::SmallGrdu();
  for (int t = 0; t < 3; ++t) {
    r.steps.emplace_back();
    for (int i = 1; i <= 2; ++i) r.steps.back().push_back({Value(i, t, 0), Value(i, t, 1), Value(i, t, 2)});
  }
  return r;
}

// Reads the cell values back as the z of the elements' mass centres, in element order, so a test
// can compare them with a plain list. Data without an element array give an empty list.
std::vector<double> Cells(CTqVpeGrduData& data) {
  std::vector<double> cells;
  CTqArray1D<CTqVertexElement*>* elements = data.GetElements();
  for (int i = 0; elements && i < elements->count; ++i)
    cells.push_back(elements->data[i]->GetMassCenter()->z);
  return cells;
}

// The path is set by its member initialiser, before SetUp runs, so the file can be written there
// and fixtures built on this one find it ready.
class ResultFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tqmesh::WriteFvolGrdu(path, SteppedResult())); }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path = TempPath("result.grdu");
};

TEST_F(ResultFile, SteppingThroughItemsAndTimeStepsGivesEachStepsValues) {
  CTqVpeGrduData data;
  // A read answers 1 on success and by default leaves the file open, which the UpdateItem calls
  // below depend on.
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 0), 1);
  EXPECT_TRUE(data.IsFileOpen());
  EXPECT_EQ(Cells(data), (std::vector<double>{Value(1, 0, 0), Value(1, 0, 1), Value(1, 0, 2)}));
  EXPECT_EQ(data.GetQtyItemType(), 100079);

  // The order jumps between items and goes back in time, so a reader that could only move forward
  // would fail. It ends on item 1, step 0, whose values the checks after the loop expect.
  const int order[][2] = {{1, 1}, {1, 2}, {2, 0}, {2, 2}, {1, 0}};
  for (const auto& s : order) {
    ASSERT_TRUE(data.UpdateItem(s[0], s[1])) << s[0] << "/" << s[1];
    EXPECT_EQ(Cells(data),
              (std::vector<double>{Value(s[0], s[1], 0), Value(s[0], s[1], 1), Value(s[0], s[1], 2)}));
    double lo = 0, hi = 0;
    data.GetZMinMax(&lo, &hi);
    EXPECT_GE(lo, Value(s[0], s[1], 0));  // node values lie within the cells' range
    EXPECT_LE(hi, Value(s[0], s[1], 2) + 1e-9);
  }
  // Steps and items outside the file leave the values as they were.
  EXPECT_FALSE(data.UpdateItem(1, 3));
  EXPECT_FALSE(data.UpdateItem(3, 0));
  // The last good update was item 1, step 0, so the third cell must still hold 102 after both
  // refusals.
  EXPECT_EQ(Cells(data)[2], Value(1, 0, 2));

  // With the file not kept open, the next read closes it.
  data.SetKeepFileOpen(false);
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 2, 1), 1);
  EXPECT_EQ(Cells(data)[0], Value(2, 1, 0));
  EXPECT_FALSE(data.IsFileOpen());
  // UpdateItem reads from the open file only; once that is closed, even an item and step the file
  // does have are refused.
  EXPECT_FALSE(data.UpdateItem(2, 2));
}

// Items are valid from 1 to 2 and steps from 0 to 2, so the cases sit just outside both ends of
// each range, followed by two paths that cannot be read.
TEST_F(ResultFile, ReadsOutsideTheFileFailCloseItAndKeepTheMesh) {
  struct Case {
    const char* what;
    std::string file;
    int item, step;
  } cases[] = {
      {"item 0", path, 0, 0},
      {"item above the count", path, 3, 0},
      {"step at the count", path, 1, 3},
      {"negative step", path, 1, -1},
      {"missing file", TempPath("missing.grdu"), 1, 0},
      {"not a .grdu path", TempPath("result.txt"), 1, 0},
  };
  for (const Case& c : cases) {
    CTqVpeGrduData data;
    // A good read comes first, so that the failed one has values to spoil: 220, 221 and 222 must
    // still be there afterwards.
    ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 2, 2), 1);
    EXPECT_EQ(data.ReadDynamicItem(c.file.c_str(), c.item, c.step), 0) << c.what;
    // The closing is checked only where the failed read named the same file; for the other two
    // paths the test leaves the state of the first file open.
    if (c.file == path) {
      EXPECT_FALSE(data.IsFileOpen()) << c.what;
    }
    EXPECT_EQ(Cells(data), (std::vector<double>{Value(2, 2, 0), Value(2, 2, 1), Value(2, 2, 2)})) << c.what;
  }
}

TEST_F(ResultFile, TheScalingRangeTakesEveryNodeDeleteValuesIncluded) {
  tqmesh::FvolResult r = SteppedResult();
  const float dry = r.mesh.deleteValue;
  r.steps[0][0][2] = dry;  // the quadrangle is dry; nodes 5 and 6 belong to it alone
  ASSERT_TRUE(tqmesh::WriteFvolGrdu(path, r));
  CTqVpeGrduData data;
  ASSERT_EQ(data.ReadDynamicItem(path.c_str(), 1, 0), 1);
  double lo = 0, hi = 0;
  data.GetZMinMax(&lo, &hi);
  // Nodes 5 and 6 have no other cell to take a value from, so they carry the delete value itself,
  // and the range's lower end is exactly that.
  EXPECT_EQ(lo, static_cast<double>(dry));
  // The two cells that are not dry hold 100 and 101, so no node may lie above 101.
  EXPECT_LE(hi, Value(1, 0, 1) + 1e-9);
  // Values that are not numbers stay out.
  CTqArray1D<CTqTriNode>* nodes = data.GetNodes(nullptr, nullptr);
  // The NaN goes into the first node on purpose: a scan that started from that node's value would
  // keep it, since ordered comparisons with NaN are false. Writing z directly does not renew the
  // range, hence the explicit call that follows.
  for (int i = 0; i < nodes->count; ++i) nodes->data[i].z = i == 0 ? NAN : 7.0;
  data.SetMinMaxForScaling();
  data.GetZMinMax(&lo, &hi);
  EXPECT_EQ(lo, 7.0);
  EXPECT_EQ(hi, 7.0);
}

// A one-item result on the small mesh whose item has the given data type.
bool WriteTypedItem(const std::string& file, int dataType) {
  const tqmesh::GrduFile m = tqmesh::SmallGrdu();
  grdInitSystem();
  GrdHeader* h = nullptr;
  if (grdHeaderCreate(4, "Result", "tq", 1, 1, 1, &h) != 0) return false;
  grdSetDeleteValFloat(h, m.deleteValue);
  grdSetEqTimeAxis(h, 1400, 0.0, 3600.0, 0);
  grdAddCustomBlock(h, "Mesh", 3, std::vector<int32_t>{m.Nodes(), m.Elements(), 2}.data());
  GrdItem* item = grdItemD(h, 1);
  // The calls are chained through ok, so the first failure skips the rest of the writing while the
  // closing and freeing at the end still run.
  bool ok =
      grdSetItemInfo(h, item, 100079, "Typed", 1000, dataType) == 0 && grdSetItemAxisMesh(item, 0, 2, 3) == 0;
  const int n = m.Nodes(), e = m.Elements();
  // The six ids serve the nodes and the elements alike; the element item takes just the first
  // three of them.
  std::vector<int32_t> ids{1, 2, 3, 4, 5, 6}, codes(6, 0), types(3, 1);
  // The static items describe the geometry. The connectivity has 10 entries, 3 + 3 + 4, for the
  // corners of two triangles and a quadrangle.
  ok = ok && tqmesh::AddStaticItem(h, "Node id", 999, 0, XFIO_INT32, 2, n, ids.data()) &&
       tqmesh::AddStaticItem(h, "X", 100183, 1000, XFIO_DOUBLE, 2, n, m.x.data()) &&
       tqmesh::AddStaticItem(h, "Y", 100183, 1000, XFIO_DOUBLE, 2, n, m.y.data()) &&
       tqmesh::AddStaticItem(h, "Z", 100079, 1000, XFIO_FLOAT, 2, n, m.z.data()) &&
       tqmesh::AddStaticItem(h, "Code", 100370, 0, XFIO_INT32, 2, n, codes.data()) &&
       tqmesh::AddStaticItem(h, "Element id", 999, 0, XFIO_INT32, 2, e, ids.data()) &&
       tqmesh::AddStaticItem(h, "Element type", 999, 0, XFIO_INT32, 2, e, types.data()) &&
       tqmesh::AddStaticItem(h, "No of nodes", 999, 0, XFIO_INT32, 2, e, m.nodesPerElement.data()) &&
       tqmesh::AddStaticItem(h, "Connectivity", 999, 0, XFIO_INT32, 2, 10, m.connectivity.data());
  xfioFile* f = nullptr;
  ok = ok && grdFileCreate(file.c_str(), h, &f) == 0;
  const int32_t ints[3] = {7, 8, 9};
  const double doubles[3] = {7, 8, 9};
  // The block is passed without a type, so the array chosen must match the data type the item was
  // declared with. Types other than XFIO_INT32 get the doubles.
  const void* block =
      dataType == XFIO_INT32 ? static_cast<const void*>(ints) : static_cast<const void*>(doubles);
  ok = ok && grdWriteItemTimeStep(h, f, 0.0, block) == 0 && grdFileFlushTimeStep(h, f) == 0;
  // The file pointer is still null if an earlier failure kept the file from being created. The
  // header is destroyed last because closing the file takes it as an argument.
  if (f) grdFileClose(h, &f);
  grdHeaderDestroy(&h);
  return ok;
}

TEST(TqVpeGrduData, IntegerItemsAreReadAsNumbersAndDoubleItemsFail) {
  const std::string file = TempPath("typed.grdu");
  ASSERT_TRUE(WriteTypedItem(file, XFIO_INT32));
  CTqVpeGrduData data;
  ASSERT_EQ(data.ReadDynamicItem(file.c_str(), 1, 0), 1);
  EXPECT_EQ(Cells(data), (std::vector<double>{7, 8, 9}));
  // The same path and the same three numbers are written again, so the data type is the only
  // difference between the read that succeeds and the one that fails.
  ASSERT_TRUE(WriteTypedItem(file, XFIO_DOUBLE));
  EXPECT_EQ(data.ReadDynamicItem(file.c_str(), 1, 0), 0);
  EXPECT_EQ(Cells(data), (std::vector<double>{7, 8, 9}));
  std::remove(file.c_str());
}

// ---- Geometry ----

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string file = TempPath(name);
  // The stream is a temporary, destroyed at the end of the statement; the text is therefore
  // flushed and the file closed before the caller opens it.
  std::ofstream(file) << text;
  return file;
}

// Each line holds id, x, y and z. The nodes are the corners of a 10.5 by 10 rectangle, and the z
// from -5 down to -8 give the ranges expected below.
const char* kSquareNodes =
    "1 0 0 -5\n"
    "2 10.5 0 -6\n"
    "3 10.5 10 -7\n"
    "4 0 10 -8\n";

// The text starts with the node count and an optional projection. After the node lines come the
// element count and the nodes per element, then one line per element with its own number first. A
// fourth node of 0 marks a triangle in a file of quadrangles.
TEST(TqVpeGrduData, MeshTextFilesGiveNodesElementsAndProjection) {
  struct Case {
    const char* what;
    std::string text;
    int elements;
    int cornersOfFirst;
    bool defaultProjection;
  } cases[] = {
      {"quadrangle", std::string("4 UTM-32 \n") + kSquareNodes + "1 4\n1 1 2 3 4\n", 1, 4, false},
      {"fourth node 0", std::string("4\tUTM-32\n") + kSquareNodes + "2 4\n1 1 2 3 0\n2 1 3 4 0\n", 2, 3,
       false},
      {"triangles, no projection", std::string("4\n") + kSquareNodes + "2 3\n1 1 2 3\n2 1 3 4\n", 2, 3, true},
  };
  for (const Case& c : cases) {
    const std::string file = WriteText("mesh.txt", c.text);
    CTqVpeGrduData data;
    ASSERT_EQ(data.ReadBathymetryData(file.c_str()), 1) << c.what;
    ASSERT_EQ(data.GetElements()->count, c.elements) << c.what;
    EXPECT_EQ(data.GetElements()->data[0]->GetNoVertices(), c.cornersOfFirst) << c.what;
    EXPECT_EQ(data.GetNodes(nullptr, nullptr)->count, 4);
    CString projection;
    data.GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
    // A file that names no projection gets the string of projection id 1 instead of an empty one.
    EXPECT_EQ(projection, c.defaultProjection ? CTqMapProjection::IDtoProjectionString(1) : CString("UTM-32"))
        << c.what;
    double x0 = 0, x1 = 0;
    data.GetXRange(x0, x1);
    EXPECT_EQ(x1, 10.5);
    double lo = 0, hi = 0;
    data.GetZMinMax(&lo, &hi);
    EXPECT_EQ(lo, -8.0);
    EXPECT_EQ(hi, -5.0);
    // Both shapes have the same outline. Two triangles have 6 sides, but the diagonal from node 1
    // to node 3 belongs to both and is no border, which leaves 4.
    EXPECT_EQ(data.GetBorderList()->size(), 4u) << c.what;
    std::remove(file.c_str());
  }
}

TEST(TqVpeGrduData, EveryFormOfMeshTextFileIsRead) {
  // The delete value is static, shared by all elements, so the old one is kept and put back at the
  // end for the other tests. Going through float matters: 1e-35f widened to double is not the same
  // number as the double 1e-35.
  const double previous = CTqVertexElement::SetDeleteValue(static_cast<double>(1e-35f));
  struct Case {
    const char* what;
    std::string text;
    int triangles, quadrangles;
    int firstNodeId;
    double lo;  // smallest node value
    // How many corners of the first element hold the delete value; cases that leave it out expect
    // 0.
    int missingInFirst = 0;
  } cases[] = {
      {"text glued to the count", "3;UTM-32\n1 0 0 -1\n2 1 0 -2\n3 0 1 -3\n1 3\n1 1 2 3\n", 1, 0, 1, -3},
      {"node ids from 0", "3\n0 0 0 -1\n1 1 0 -2\n2 0 1 -3\n1 3\n1 1 2 3\n", 1, 0, 0, -3},
      {"node ids with gaps", "3\n4 0 0 -1\n8 1 0 -2\n15 0 1 -3\n1 3\n1 1 2 3\n", 1, 0, 4, -3},
      {"a triangle without its fourth number among quadrangles",
       std::string("4\n") + kSquareNodes + "2 4\n1 1 2 3\n2 1 2 3 4\n", 1, 1, 1, -8},
      {"five nodes per element read as triangles", std::string("4\n") + kSquareNodes + "1 5\n1 1 2 3 4 1\n",
       1, 0, 1, -8},
      {"no nodes per element", std::string("4\n") + kSquareNodes + "1\n1 1 2 3\n", 1, 0, 1, -8},
      {"a node missing as 1e-35", "3\n1 0 0 -1\n2 1 0 1e-35\n3 0 1 -3\n1 3\n1 1 2 3\n", 1, 0, 1, -3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = WriteText("forms.txt", c.text);
    CTqVpeGrduData data;
    ASSERT_EQ(data.ReadBathymetryData(file.c_str()), 1);
    int triangles = 0, quadrangles = 0;
    for (int i = 0; i < data.GetElements()->count; ++i)
      ++(data.GetElements()->data[i]->GetNoVertices() == 4 ? quadrangles : triangles);
    EXPECT_EQ(triangles, c.triangles);
    EXPECT_EQ(quadrangles, c.quadrangles);
    // Nodes keep the ids of the file, yet element lines refer to them by position, counted from 1.
    // With ids 4, 8 and 15 the element is still written 1 2 3, and with ids 0, 1 and 2 its node 3
    // is the one with id 2.
    EXPECT_EQ(data.GetNodes(nullptr, nullptr)->data[0].id, c.firstNodeId);
    double lo = 0, hi = 0;
    data.GetZRange(lo, hi);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(data.GetElements()->data[0]->GetNoDeleteValues(), c.missingInFirst);
    std::remove(file.c_str());
  }
  CTqVertexElement::SetDeleteValue(previous);
}

// The announced counts must be met, so "3 3" followed by two element lines fails. Node numbers
// must lie between 1 and the node count: with four nodes, both 0 and 5 are refused.
TEST(TqVpeGrduData, BrokenMeshTextFilesFailAndKeepTheMesh) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"ends among the nodes", "4\n1 0 0 1\n2 1 0 1\n"},
      {"ends among the elements", std::string("4\n") + kSquareNodes + "3 3\n1 1 2 3\n2 1 3 4\n"},
      {"no element line", std::string("4\n") + kSquareNodes},
      {"node number beyond the nodes", std::string("4\n") + kSquareNodes + "1 3\n1 1 2 5\n"},
      {"node number 0", std::string("4\n") + kSquareNodes + "1 3\n1 0 2 3\n"},
      {"unreadable coordinate", "1\n1 east 0 0\n0 3\n"},
      {"node ids spread far beyond the nodes", "3\n1 0 0 0\n2 1 0 0\n2000000000 0 1 0\n1 3\n1 1 2 3\n"},
      {"no node count", "UTM-32\n"},
      {"empty", ""},
  };
  const std::string good = WriteText("good.txt", std::string("4\n") + kSquareNodes + "1 4\n1 1 2 3 4\n");
  for (const Case& c : cases) {
    CTqVpeGrduData data;
    // Every case starts with a fresh object that already holds a quadrangle, so a reader that
    // cleared its mesh before finding the error would be caught.
    ASSERT_EQ(data.ReadBathymetryData(good.c_str()), 1);
    const std::string file = WriteText("broken.txt", c.text);
    EXPECT_EQ(data.ReadBathymetryData(file.c_str()), 0) << c.what;
    EXPECT_EQ(data.GetElements()->count, 1) << c.what;
    EXPECT_EQ(data.GetNodes(nullptr, nullptr)->count, 4) << c.what;
    std::remove(file.c_str());
  }
  std::remove(good.c_str());
}

TEST_F(ResultFile, GrduGeometryIsTakenWhateverTheExtensionsCaseAndRebuildsTheBorder) {
  const std::string upper = TempPath("RESULT.GRDU");
  ASSERT_TRUE(tqmesh::WriteFvolGrdu(upper, SteppedResult()));
  CTqVpeGrduData data;
  const std::string triangle = WriteText("one.txt", "3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n1 3\n1 1 2 3\n");
  // The triangle's border of 3 edges is built first; only then does the count of 6 below prove
  // that the second read replaced it. The new mesh has 3 + 3 + 4 = 10 sides, and two of them are
  // shared, so 10 - 4 = 6 remain.
  ASSERT_EQ(data.ReadBathymetryData(triangle.c_str()), 1);
  EXPECT_EQ(data.GetBorderList()->size(), 3u);
  ASSERT_EQ(data.ReadBathymetryData(upper.c_str()), 1);
  EXPECT_EQ(data.GetElements()->count, 3);
  EXPECT_EQ(data.GetBorderList()->size(), 6u);  // the outline of [0, 2] x [0, 1] through six nodes
  EXPECT_TRUE(data.IsFileOpen());
  // The values of the file held open come onto that geometry.
  ASSERT_TRUE(data.UpdateItem(2, 1));
  EXPECT_EQ(Cells(data)[1], Value(2, 1, 1));
  std::remove(upper.c_str());
  std::remove(triangle.c_str());
}

// ---- The overlay ----

std::vector<std::string> g_messages;
// Takes the place of the message box, so a failing read does not wait for a user. The texts go to
// a global because the handler's arguments have no room for the fixture.
int Collect(const char* text, const char*, UINT, UINT) {
  g_messages.push_back(text);
  return IDOK;
}

class OverlayReload : public ResultFile {
 protected:
  void SetUp() override {
    ResultFile::SetUp();
    // The list outlives the single test, so messages of an earlier one must go before they are
    // counted.
    g_messages.clear();
    previous = TqSetMessageBoxHandler(Collect);
    overlay.SetGridData(&data);
  }
  // Undone in the reverse order of SetUp: the overlay lets go of the data, the former message
  // handler returns for later tests, and the base class removes the file.
  void TearDown() override {
    overlay.SetGridData(nullptr);
    TqSetMessageBoxHandler(previous);
    ResultFile::TearDown();
  }
  TqMessageBoxHandler previous = nullptr;
  CTqVpeGrduData data;
  CTqVpeGrduOverlay overlay;
};

TEST_F(OverlayReload, ReadsTheDatasFileNotTheTitleAndChangingTheItemReloads) {
  // This gives the data both their file path and the list of items; the minimum and maximum per
  // item, checked below, need that list.
  data.ReadItemNames(path.c_str());
  overlay.SetOverlayTitle("Water level, run 3");  // a display text, not a path
  // Going back to item 1 shows that the values are loaded again and not left over from item 2.
  for (int item : {1, 2, 1}) {
    ASSERT_EQ(overlay.UpdateData("UTM-32", 0, item), 1) << item;
    EXPECT_EQ(overlay.GetCurrentItem(), item);
    EXPECT_EQ(Cells(data)[0], Value(item, 0, 0));
    double lo = 0, hi = 0;
    data.GetZMinMax(&lo, &hi);
    EXPECT_EQ(data.GetItemMinimum(item), lo);
    EXPECT_EQ(data.GetItemMaximum(item), hi);
  }
  EXPECT_TRUE(g_messages.empty());
  // The loop ended on item 1, so the range set on the overlay is stored in the data as that item's
  // range.
  overlay.SetMinMax(-1.0, 1.0);
  EXPECT_EQ(data.GetItemMaximum(1), 1.0);
}

TEST_F(OverlayReload, FailuresShowTheMessageAndNeverThrow) {
  // No file path and no title: nothing to read.
  EXPECT_EQ(overlay.UpdateData("UTM-32", 0, 1), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Cannot read file: ");

  // A path without item names reads, with nowhere to keep the range.
  data.SetFilePath(path.c_str());
  EXPECT_NO_THROW(EXPECT_EQ(overlay.UpdateData("UTM-32", 0, 2), 1));
  // Only the absence of an exception matters here; the value itself is not checked.
  EXPECT_NO_THROW(overlay.GetZMax());

  // An item the file does not have.
  EXPECT_EQ(overlay.UpdateData("UTM-32", 0, 5), 0);
  // A count of two, not three, also shows that the successful read in between put up no message.
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[1], "Cannot read file: " + path);

  // An overlay that was given no data answers 0, and still names item 1 as the current one.
  CTqVpeGrduOverlay empty;
  EXPECT_EQ(empty.UpdateData("UTM-32", 0, 1), 0);
  EXPECT_EQ(empty.GetCurrentItem(), 1);
}

TEST_F(OverlayReload, DataWithoutAFileAreReadFromTheFileTheTitleNames) {
  overlay.SetOverlayTitle(path.c_str());
  ASSERT_EQ(overlay.UpdateData("UTM-32", 0, 2), 1);
  EXPECT_EQ(Cells(data)[0], Value(2, 0, 0));
  overlay.SetOverlayTitle(TempPath("absent.grdu").c_str());
  // A new object is needed because the first one has been read from a file by now, and a file of
  // the data's own goes before the title.
  CTqVpeGrduData fresh;
  overlay.SetGridData(&fresh);
  EXPECT_EQ(overlay.UpdateData("UTM-32", 0, 1), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Cannot read file: " + TempPath("absent.grdu"));
}

TEST_F(OverlayReload, TheMeshIsBroughtIntoTheChartsProjection) {
  data.ReadItemNames(path.c_str());
  ASSERT_EQ(overlay.UpdateData("UTM-32", 0, 1), 1);
  double x0 = 0, x1 = 0;
  data.GetXRange(x0, x1);
  EXPECT_EQ(x1, 2.0);  // same projection: untouched
  // The central meridians of zones 32 and 33 lie six degrees apart, so the x range moves by
  // hundreds of kilometres. The bound of 1000 below merely has to be far above rounding.
  ASSERT_EQ(overlay.UpdateData("UTM-33", 0, 1), 1);
  CString projection;
  data.GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
  EXPECT_EQ(projection, "UTM-33");
  data.GetXRange(x0, x1);
  EXPECT_GT(std::abs(x1 - 2.0), 1000.0);
  // Only positions are converted; the third cell keeps its value of 102.
  EXPECT_EQ(Cells(data)[2], Value(1, 0, 2));
}

}  // namespace
