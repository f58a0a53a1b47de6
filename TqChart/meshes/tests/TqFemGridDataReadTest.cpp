/*
 * Checks what CTqFemGridData makes of mesh text files, ".grdu" data files and plain arrays. The
 * file tests write a small file, read it for node values with ReadBathymetryData or for codes with
 * ReadCodeValueData, compare the resulting nodes, elements, border and item data, and delete the
 * file. A reader's 0 means the file was refused; a 1 means it was accepted, which for a data file
 * can still leave no mesh. The value that marks missing nodes is shared by all meshes of the
 * process, so the tests at the end save it first and put it back when done.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqQuadrangle.h"
#include "TqChart/mapbase/TqTriangle.h"
#include "TqChart/meshes/TqFemGridData.h"
#include "TqGrduTestFile.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

// The process id keeps test processes running side by side off each other's files. Within one
// process the same name gives the same path, so a later case overwrites the file of an earlier
// one. An unset or empty TQ_TEST_TMP means /tmp.
std::string TempPath(const std::string& name) {
  const char* root = std::getenv("TQ_TEST_TMP");
  return std::string(root && *root ? root : "/tmp") + "/meshread_" + std::to_string(getpid()) + "_" + name;
}

std::string WriteText(const std::string& name, const std::string& text) {
  // The stream is a temporary that is destroyed at the end of its statement, so the text is
  // flushed and the file closed before a caller reads it.
  const std::string path = TempPath(name);
  std::ofstream(path) << text;
  return path;
}

// Node lines of a right triangle with legs of 10: id, x, y, value, code. They follow a header line
// that counts 3 nodes, and the closing newline lets an element header be appended directly.
const char* const kNodes3 =
    "1 0.0 0.0 1.5 7\n"
    "2 10.0 0.0 2.5 8\n"
    "3 0.0 10.0 3.5 9\n";

// Gives -1 when there is no element array, so that "no mesh" stays distinct from a mesh with 0
// elements; the data-file tests expect both.
int ElementCount(CTqFemGridData& mesh) { return mesh.GetElements() ? mesh.GetElements()->size : -1; }

TEST(MeshTextFile, HeaderForms) {
  // The projection expected where the header names none, asked from the library so that the test
  // doesn't depend on its wording.
  const CString fallback = CTqMapProjection::IDtoProjectionString(1);
  // A projection text of well over 4,095 characters (a WKT with its full metadata) is read whole.
  const std::string longText = "PROJCS[\"" + std::string(6000, 'w') + "\"]";
  // Named strings, because the cases keep only pointers into them; they must live as long as the
  // array does.
  const std::string longA = "100000 1003 3 " + longText, longB = "3 " + longText;
  // The long form gives item type, unit, node count and projection; the short one only node count
  // and projection, with item type 100079 and unit 1000 filled in. "3 17 42" is therefore 3 nodes
  // in a projection called "17 42", not item type 3 with unit 17. Blanks after the projection are
  // dropped.
  struct Case {
    const char* header;
    long itemType, unit;
    const char* projection;  // null: the fallback
  } cases[] = {
      {"100000 1003 3 UTM-32", 100000, 1003, "UTM-32"},
      {"3 UTM-33  ", 100079, 1000, "UTM-33"},
      {"3", 100079, 1000, nullptr},
      {"3 17 42", 100079, 1000, "17 42"},  // three numbers alone are form B
      {longA.c_str(), 100000, 1003, longText.c_str()},
      {longB.c_str(), 100079, 1000, longText.c_str()},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters, or a failure in one of the long cases would print some 6,000
    // characters of projection.
    SCOPED_TRACE(std::string(c.header).substr(0, 40));
    const std::string path =
        WriteText("header.mesh", std::string(c.header) + "\n" + kNodes3 + "1 3\n1 1 2 3\n");
    CTqFemGridData mesh;
    ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
    EXPECT_EQ(mesh.GetQtyItemType(), c.itemType);
    EXPECT_EQ(mesh.GetQtyItemUnit(), c.unit);
    CString projection;
    mesh.GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
    EXPECT_STREQ(projection.GetString(), c.projection ? c.projection : fallback.GetString());
    EXPECT_EQ(mesh.GetNodes(nullptr, nullptr)->size, 3);
    EXPECT_EQ(ElementCount(mesh), 1);
    unlink(path.c_str());
  }
}

TEST(MeshTextFile, NodesElementsAndValues) {
  // The element header allows 4 corners; a fourth corner of 0 makes the element a triangle.
  // Element 21 is thus a quadrangle and 22 to 30 are triangles. Those nine all use the same
  // corners, which the reader accepts, so the count stays at 10.
  const std::string path = WriteText("body.mesh",
                                     "100079 1000 4 UTM-32\n"
                                     "1 0.0 0.0 1.5 7\n"
                                     "2 10.0 0.0 2.5 8\n"
                                     "3 10.0 10.0 3.5 9\n"
                                     "4 0.0 10.0 4.5 10\n"
                                     "012 4 further text\n"  // octal: 10 elements
                                     "21 1 2 3 4\n"
                                     "22 1 2 3 0\n"
                                     "23 1 2 3 0\n24 1 2 3 0\n25 1 2 3 0\n26 1 2 3 0\n27 1 2 3 0\n"
                                     "28 1 2 3 0\n29 1 2 3 0\n30 1 2 3 0\n");
  CTqFemGridData mesh;
  ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
  ASSERT_EQ(ElementCount(mesh), 10);
  CTqArray1D<CTqVertexElement*>& e = *mesh.GetElements();
  EXPECT_NE(dynamic_cast<CTqQuadrangle*>(e[0]), nullptr);
  EXPECT_NE(dynamic_cast<CTqTriangle*>(e[1]), nullptr);
  // The element keeps the id from its line and isn't renumbered by position.
  EXPECT_EQ(e[0]->GetIDNo(), 21);
  double lo = 0, hi = 0;
  mesh.GetZRange(lo, hi);
  EXPECT_EQ(lo, 1.5);
  EXPECT_EQ(hi, 4.5);
  // The geo origin is the geographic position of the lower-left extreme.
  double lon = 0, lat = 0, orientation = 0;
  mesh.GetGeoInfoA(nullptr, &lon, &lat, &orientation);
  double elon = 0, elat = 0;
  CTqMapProjection("UTM-32").Proj2Geo(0.0, 0.0, &elon, &elat);
  EXPECT_DOUBLE_EQ(lon, elon);
  EXPECT_DOUBLE_EQ(lat, elat);

  // Code values: the fifth number, item type 100370.
  CTqFemGridData codes;
  ASSERT_EQ(codes.ReadCodeValueData(path.c_str()), 1);
  EXPECT_EQ(codes.GetQtyItemType(), 100370);
  EXPECT_EQ(codes.GetQtyItemUnit(), 0);
  // Index 3 is the fourth node, whose line ends in code 10; its value 4.5 must not appear here.
  EXPECT_EQ((*codes.GetNodes(nullptr, nullptr))[3].z, 10.0);
  unlink(path.c_str());
}

TEST(MeshTextFile, TrianglesIgnoreAFifthNumberAndQuadranglesNeedTheirFourthCorner) {
  // The element line holds id 5, corners 1, 2, 3 and one more 3. With 3 corners per element in the
  // header that last number is ignored, so the border has three segments and no fourth corner.
  const std::string path = WriteText("tri.mesh", std::string("3\n") + kNodes3 + "1 3\n5 1 2 3 3\n");
  CTqFemGridData mesh;
  ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
  ASSERT_EQ(ElementCount(mesh), 1);
  EXPECT_EQ(mesh.GetBorderList()->size(), 3u);
  unlink(path.c_str());
}

// Corner numbers count node lines from 1 and don't refer to node ids: with ids 5, 9 and 70,
// corners 1 2 3 still mean the first, second and third node. The ids themselves are kept as
// written.
TEST(MeshTextFile, FormsTheFileMayTakeAreRead) {
  struct Case {
    const char* name;
    std::string text;
    int firstNodeId;
    bool quadrangle;
  } cases[] = {
      {"node ids from 0", "3\n0 0 0 1 1\n1 10 0 2 2\n2 0 10 3 3\n1 3\n1 1 2 3\n", 0, false},
      {"node ids with gaps", "3\n5 0 0 1 1\n9 10 0 2 2\n70 0 10 3 3\n1 3\n1 1 2 3\n", 5, false},
      {"element header without nodes per element", std::string("3\n") + kNodes3 + "1\n1 1 2 3\n", 1, false},
      {"triangle without a fourth number among quadrangles", std::string("3\n") + kNodes3 + "1 4\n1 1 2 3\n",
       1, false},
      {"quadrangle", "4\n1 0 0 1 1\n2 10 0 2 2\n3 10 10 3 3\n4 0 10 4 4\n1 4\n1 1 2 3 4\n", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteText("forms.mesh", c.text);
    CTqFemGridData mesh;
    ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
    ASSERT_EQ(ElementCount(mesh), 1);
    EXPECT_EQ((*mesh.GetNodes(nullptr, nullptr))[0].id, c.firstNodeId);
    const size_t corners = c.quadrangle ? 4 : 3;
    EXPECT_EQ((*mesh.GetElements())[0]->GetNoVertices(), static_cast<int>(corners));
    // The border follows the corners, whatever the ids.
    EXPECT_EQ(mesh.GetBorderList()->size(), corners);
    // A corner looked up by id instead of position would miss its node or give a wrong shape; a
    // positive area shows that the corners are distinct points.
    EXPECT_GT(mesh.GetTotalArea(), 0.0);
    unlink(path.c_str());
  }
}

TEST(MeshTextFile, NumbersIgnoreTheHostLocale) {
  const std::string path = WriteText("locale.mesh", std::string("3\n") + kNodes3 + "1 3\n1 1 2 3\n");
  int read = 0;
  CTqFemGridData mesh;
  {
    CTqDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    read = mesh.ReadBathymetryData(path.c_str());
  }
  ASSERT_EQ(read, 1);
  EXPECT_EQ((*mesh.GetNodes(nullptr, nullptr))[0].z, 1.5);
  unlink(path.c_str());
}

TEST(MeshTextFile, UserUnitConversion) {
  const std::string path =
      WriteText("feet.mesh", std::string("100079 1003 3 UTM-32\n") + kNodes3 + "1 3\n1 1 2 3\n");
  CTqFemGridData mesh;
  // Has to be set before the read, which does the conversion: the header's unit 1003 becomes 1000
  // and the value 1.5 becomes 1.5 x 0.3048 = 0.4572.
  mesh.SetUBGConversion(true);
  ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
  EXPECT_EQ(mesh.GetQtyItemUnit(), 1000);
  EXPECT_NEAR((*mesh.GetNodes(nullptr, nullptr))[0].z, 1.5 * 0.3048, 1e-9);
  unlink(path.c_str());
}

TEST(MeshTextFile, BadFilesFailWithAnEmptyMesh) {
  // Counts are held against the lines that are really there, and corners against 1 to the node
  // count. For a fourth corner 0 is allowed and means a triangle, but -1 is an error. The 20-digit
  // corner doesn't fit in 64 bits and must fail, not wrap round to some valid number.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"no node count", "UTM-32\n"},
      {"negative node count", "-3\n"},
      {"count beyond the lines", std::string("2000000000\n") + kNodes3},
      {"truncated node line", "3\n1 0 0 1 1\n2 1 0\n3 0 1 1 1\n1 3\n1 1 2 3\n"},
      {"corner out of range", std::string("3\n") + kNodes3 + "1 3\n1 1 2 4\n"},
      {"corner zero", std::string("3\n") + kNodes3 + "1 3\n1 0 2 3\n"},
      {"fourth corner out of range", std::string("3\n") + kNodes3 + "1 4\n1 1 2 3 -1\n"},
      {"element count beyond the lines", std::string("3\n") + kNodes3 + "99999999 3\n1 1 2 3\n"},
      {"negative element count", std::string("3\n") + kNodes3 + "-1 3\n"},
      {"no element header", std::string("3\n") + kNodes3},
      {"number too large", std::string("3\n") + kNodes3 + "1 3\n1 1 2 99999999999999999999\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteText("bad.mesh", c.text);
    CTqFemGridData mesh;
    tqmesh::GrduFile ok = tqmesh::SmallGrdu();
    std::vector<double> x = ok.x, y = ok.y;
    // The mesh is filled with 6 nodes and 3 elements first; otherwise the null checks below would
    // pass even if a failed read left the old mesh standing.
    mesh.CreateNodesAndElements(6, 3, x.data(), y.data(), ok.z.data(), ok.nodesPerElement.data(),
                                ok.connectivity.data());
    EXPECT_EQ(mesh.ReadBathymetryData(path.c_str()), 0);
    EXPECT_EQ(mesh.GetNodes(nullptr, nullptr), nullptr);
    EXPECT_EQ(mesh.GetElements(), nullptr);
    EXPECT_EQ(mesh.ReadCodeValueData(path.c_str()), 0);
    unlink(path.c_str());
  }
  // A file that cannot be opened leaves the mesh as it was.
  CTqFemGridData mesh;
  tqmesh::GrduFile ok = tqmesh::SmallGrdu();
  mesh.CreateNodesAndElements(6, 3, ok.x.data(), ok.y.data(), ok.z.data(), ok.nodesPerElement.data(),
                              ok.connectivity.data());
  // Nothing was read here, so the old mesh survives, unlike after a file that opens but turns out
  // bad.
  EXPECT_EQ(mesh.ReadBathymetryData("/nonexistent/folder/a.mesh"), 0);
  EXPECT_EQ(ElementCount(mesh), 3);
}

// ---- Mesh data files ----

TEST(MeshDataFile, TwoDimensionalMeshesInBothCoordinateTypes) {
  // Both types must give the same geometry, so one set of expected values serves for the two.
  for (int type : {XFIO_FLOAT, XFIO_DOUBLE}) {
    SCOPED_TRACE(type);
    tqmesh::GrduFile m = tqmesh::SmallGrdu();
    m.coordinateType = type;
    m.deleteValue = -99.0f;
    // Node 6 gets the file's own delete value. It then drops out of the value range, which would
    // otherwise start at -99, and counts as one missing corner in the third element.
    m.z[5] = -99.0f;
    const std::string path = TempPath("small.GRDU");  // the extension in any case
    ASSERT_TRUE(tqmesh::WriteGrdu(path, m));
    CTqFemGridData mesh;
    ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
    ASSERT_EQ(ElementCount(mesh), 3);
    EXPECT_EQ(mesh.GetNodes(nullptr, nullptr)->size, 6);
    EXPECT_EQ(mesh.GetQtyItemType(), 100079);
    EXPECT_EQ(mesh.GetQtyItemUnit(), 1000);
    EXPECT_EQ(mesh.GetElementDeleteValue(), -99.0);
    double lo = 0, hi = 0;
    mesh.GetZRange(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 20.0);  // node 6 holds the delete value
    EXPECT_EQ((*mesh.GetElements())[2]->GetNoDeleteValues(), 1);
    EXPECT_EQ(mesh.GetBorderList()->size(), 6u);
    EXPECT_DOUBLE_EQ(mesh.GetTotalArea(), 2.0);
    CString projection;
    mesh.GetGeoInfoA(&projection, nullptr, nullptr, nullptr);
    EXPECT_STREQ(projection.GetString(), "UTM-32");

    CTqFemGridData codes;
    ASSERT_EQ(codes.ReadCodeValueData(path.c_str()), 1);
    EXPECT_EQ(codes.GetQtyItemType(), 100370);
    EXPECT_EQ((*codes.GetNodes(nullptr, nullptr))[4].z, 5.0);
    unlink(path.c_str());
  }
}

TEST(MeshDataFile, LayeredMeshesGiveTheBedAndTheTopLayer) {
  tqmesh::GrduFile m = tqmesh::LayeredGrdu();
  const std::string path = TempPath("layered.grdu");
  ASSERT_TRUE(tqmesh::WriteGrdu(path, m));
  CTqFemGridData bed;
  ASSERT_EQ(bed.ReadBathymetryData(path.c_str()), 1);
  ASSERT_EQ(ElementCount(bed), 2);
  ASSERT_EQ(bed.GetNodes(nullptr, nullptr)->size, 4);
  // The values come from the lowest level, while the codes below come from the top one, although
  // both meshes have 4 nodes and 2 elements.
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*bed.GetNodes(nullptr, nullptr))[i].z, -3.0);
  CTqFemGridData codes;
  ASSERT_EQ(codes.ReadCodeValueData(path.c_str()), 1);
  ASSERT_EQ(codes.GetNodes(nullptr, nullptr)->size, 4);
  // The top faces' nodes in order of first use: verticals 1, 2, 3, then 4, at level 3.
  const double expected[4] = {103, 203, 303, 403};
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*codes.GetNodes(nullptr, nullptr))[i].z, expected[i]);
  unlink(path.c_str());
}

// Unlike in a text file, a bad corner costs only its own element: with 6 nodes, a corner of 7 or 0
// leaves 2 of the 3 elements. A dimension or coordinate type that can't be used leaves no element
// array at all (-1), while a file whose elements are all unsuitable gives an array of size 0.
TEST(MeshDataFile, UnbuildableMeshesReadAsNoMeshAndOddElementsAreLeftOut) {
  struct Case {
    const char* name;
    void (*change)(tqmesh::GrduFile&);
    int elements;  // -1: no mesh
  } cases[] = {
      {"dimension 4",
       [](tqmesh::GrduFile& m) {
         m.block = {6, 3, 4};
       },
       -1},
      {"integer coordinates", [](tqmesh::GrduFile& m) { m.coordinateType = XFIO_INT32; }, -1},
      {"corner out of range", [](tqmesh::GrduFile& m) { m.connectivity[4] = 7; }, 2},
      {"corner zero", [](tqmesh::GrduFile& m) { m.connectivity[0] = 0; }, 2},
      {"five nodes per element",
       [](tqmesh::GrduFile& m) {
         m.nodesPerElement[2] = 5;
         // Goes with the fifth corner: a connectivity list shorter than the corner counts add up
         // to would have the whole file refused.
         m.connectivity.push_back(1);
       },
       2},
      {"connectivity longer than the elements", [](tqmesh::GrduFile& m) { m.connectivity.push_back(1); }, 3},
      {"prisms in a 2-D file",
       [](tqmesh::GrduFile& m) {
         m.nodesPerElement = {6};
         m.connectivity = {1, 2, 3, 4, 5, 6};
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqmesh::GrduFile m = tqmesh::SmallGrdu();
    c.change(m);
    const std::string path = TempPath("odd.grdu");
    ASSERT_TRUE(tqmesh::WriteGrdu(path, m));
    for (bool codes : {false, true}) {
      CTqFemGridData mesh;
      // Both readers accept the file, even where no mesh comes of it, so a caller can't take 1 as
      // proof that GetElements gives an array.
      ASSERT_EQ(codes ? mesh.ReadCodeValueData(path.c_str()) : mesh.ReadBathymetryData(path.c_str()), 1);
      EXPECT_EQ(ElementCount(mesh), c.elements);
    }
    unlink(path.c_str());
  }
}

// The block holds node count, element count and dimension, followed by layer counts if the mesh is
// 3-D. It is set by hand here to contradict the items written with it; too large a count would
// otherwise lead to reading past their end.
TEST(MeshDataFile, BadFilesAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(tqmesh::GrduFile&);
  } cases[] = {
      {"no dimension",
       [](tqmesh::GrduFile& m) {
         m.block = {6, 3};
       }},
      {"3-D without layer counts",
       [](tqmesh::GrduFile& m) {
         m.block = {6, 3, 3};
       }},
      {"node count above the items",
       [](tqmesh::GrduFile& m) {
         m.block = {600000, 3, 2};
       }},
      {"element count above the items",
       [](tqmesh::GrduFile& m) {
         m.block = {6, 3000000, 2};
       }},
      {"negative count",
       [](tqmesh::GrduFile& m) {
         m.block = {-6, 3, 2};
       }},
      {"connectivity too short", [](tqmesh::GrduFile& m) { m.connectivity.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqmesh::GrduFile m = tqmesh::SmallGrdu();
    c.spoil(m);
    const std::string path = TempPath("bad.grdu");
    ASSERT_TRUE(tqmesh::WriteGrdu(path, m));
    CTqFemGridData mesh;
    EXPECT_EQ(mesh.ReadBathymetryData(path.c_str()), 0);
    EXPECT_EQ(mesh.GetElements(), nullptr);
    EXPECT_EQ(mesh.ReadCodeValueData(path.c_str()), 0);
    unlink(path.c_str());
  }
  CTqFemGridData mesh;
  EXPECT_EQ(mesh.ReadBathymetryData("/nonexistent/folder/a.grdu"), 0);
  // The extension selects the data-file reader, which has to turn down content that is plain text.
  const std::string text = TempPath("text.grdu");
  std::ofstream(text) << "3\n0 0 0 0 0\n";
  EXPECT_EQ(mesh.ReadBathymetryData(text.c_str()), 0);
  unlink(text.c_str());
}

// ---- Delete values ----

// Two triangles over four nodes with the given values; the value range.
void RangeOfTwoTriangles(CTqFemGridData& mesh, std::vector<float> z, double& lo, double& hi) {
  double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1};
  int perElement[] = {3, 3}, corners[] = {1, 2, 3, 1, 3, 4};
  mesh.CreateNodesAndElements(4, 2, x, y, z.data(), perElement, corners);
  mesh.GetZRange(lo, hi);
}

TEST(MeshDeleteValues, TheSharedValueMarksMissingNodesAsTheHostSetsIt) {
  const double previous = CTqVertexElement::GetDeleteValue();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // In the last case NaN sits at node 2 and infinity at node 4. Both count as missing whatever the
  // delete value is, which leaves 1 to 3 as the range and one missing corner in the first
  // triangle.
  struct Case {
    const char* name;
    double deleteValue;  // set by the host after the mesh is made; 0: left as the mesh set it
    std::vector<float> z;
    double lo, hi;
    int missingInFirst;
  } cases[] = {
      {"the mesh's own 1e-35", 0, {1, 1e-35f, 3, 4}, 1, 4, 1},
      {"a host's -999", -999, {1, -999, 3, 4}, 1, 4, 1},
      {"1e-35 is data under -999", -999, {1, 1e-35f, 3, 4}, 1e-35f, 4, 0},
      {"values that are not numbers", 0, {1, nan, 3, inf}, 1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTqFemGridData mesh;
    // Making a mesh resets the shared value, even after a case that set -999, so a host's own
    // value must be set after this point and before the nodes are built. The comparison uses the
    // float widened to double, which isn't equal to the double 1e-35.
    EXPECT_EQ(CTqVertexElement::GetDeleteValue(), static_cast<double>(1e-35f));
    if (c.deleteValue != 0) CTqVertexElement::SetDeleteValue(c.deleteValue);
    double lo = 0, hi = 0;
    RangeOfTwoTriangles(mesh, c.z, lo, hi);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    EXPECT_EQ((*mesh.GetElements())[0]->GetNoDeleteValues(), c.missingInFirst);
  }
  CTqVertexElement::SetDeleteValue(previous);
}

TEST(MeshDeleteValues, TextFilesMarkMissingNodesWith1eMinus35) {
  const double previous = CTqVertexElement::GetDeleteValue();
  const std::string text =
      "100079 1003 4 UTM-32\n1 0 0 1.5 1\n2 1 0 1e-35 2\n3 1 1 3.5 3\n4 0 1 4.5 4\n2 3\n1 1 2 3\n2 1 3 4\n";
  const std::string path = WriteText("missing.mesh", text);
  for (bool convert : {false, true}) {
    SCOPED_TRACE(convert);
    CTqFemGridData mesh;
    // If the mark were scaled like a depth it would become about 3.05e-36, no longer match the
    // delete value and turn up as the lowest value in place of 1.5 x 0.3048 = 0.4572.
    mesh.SetUBGConversion(convert);  // feet to metres: a missing node stays missing
    ASSERT_EQ(mesh.ReadBathymetryData(path.c_str()), 1);
    double lo = 0, hi = 0;
    mesh.GetZRange(lo, hi);
    const double factor = convert ? 0.3048 : 1.0;
    EXPECT_NEAR(lo, 1.5 * factor, 1e-12);
    EXPECT_NEAR(hi, 4.5 * factor, 1e-12);
    EXPECT_EQ((*mesh.GetElements())[0]->GetNoDeleteValues(), 1);
  }
  unlink(path.c_str());
  // Later tests in this process would otherwise run with the value the last mesh left behind.
  CTqVertexElement::SetDeleteValue(previous);
}

}  // namespace
