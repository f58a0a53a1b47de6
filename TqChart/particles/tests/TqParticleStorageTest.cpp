#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "MessageCapture.h"
#include "TqChart/foundation/TqLibraryTexts.h"
#include "TqChart/frame/TqProgressSocket.h"
#include "TqChart/particles/TqParticleData.h"
#include "TqChart/particles/TqParticleStorage.h"
#include "TqChart/particles/TqParticleValidator.h"
#include "TqParticleFixtures.h"
#include "platform/core/MessageBox.h"
#include "platform/core/tests/TestTemp.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "suite/TqCart/TqCartography.h"
#include "trk/trkBase/trkException.h"

namespace {

using namespace tqparticles;

class ParticleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    folder = temp.path();
    previous = TqSetMessageBoxHandler(CaptureMessage);
    g_lastMessage.clear();
    g_messages = 0;
    // XML files go to the chart's own reader unless a test asks for the
    // track library's.
    libraryType = TqXMLreaderLibraryType;
    TqXMLreaderLibraryType = "xml";
  }
  void TearDown() override {
    TqSetMessageBoxHandler(previous);
    TqXMLreaderLibraryType = libraryType;
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  std::string Xml(const std::string& name, const SXmlOptions& o = SXmlOptions()) {
    const std::string path = Path(name);
    WriteFile(path, TrackXml(o));
    return path;
  }
  std::string Database(const std::string& name, int variables = 3, int xItem = 100183, int yItem = 100183) {
    const std::string path = Path(name);
    EXPECT_EQ(WriteTrackDatabase(path, variables, xItem, yItem), trkOK);
    return path;
  }

  TestTempDir temp;  // the test's files, removed when it ends
  std::filesystem::path folder;
  TqMessageBoxHandler previous = nullptr;
  CString libraryType;
};

// Every value of the model, as the data gives it back.
void ExpectModel(const CTqParticleData& data) {
  ASSERT_EQ(data.GetParticleClassCount(), 1);
  EXPECT_EQ(data.GetTimeStepCount(), kTimeSteps);
  const CTqParticleClass* cls = data.GetParticleClass(1);
  EXPECT_EQ(cls->GetName(), CString("Drifters"));
  ASSERT_EQ(cls->GetVariableCount(), 3);
  EXPECT_EQ(cls->GetVariable(2)->GetText(CTqParticleVariable::E_TEXT_CODE), CString("Depth"));
  EXPECT_EQ(cls->GetVariable(0)->GetQtyItem(), 100183);
  ASSERT_EQ(cls->GetParticleCount(), uint64_t(kParticles));
  for (const CTqParticle* particle : cls->GetParticleVector()) {
    const int p = particle->GetParticleID();
    for (int t = 0; t < kTimeSteps; ++t) {
      const SValues v = Values(p, t);
      double x = 0, y = 0;
      const bool present = particle->GetCoordinates(t, x, y);
      EXPECT_EQ(present, v.x != kMissing) << p << " at " << t;
      if (present) {
        EXPECT_DOUBLE_EQ(x, v.x) << p << " at " << t;
        EXPECT_DOUBLE_EQ(y, v.y) << p << " at " << t;
        EXPECT_DOUBLE_EQ((*particle)(t, 0), v.x);
      }
      EXPECT_DOUBLE_EQ((*particle)(t, 2), v.depth) << p << " at " << t;
    }
  }
  // The colour range comes from the depths that exist.
  EXPECT_DOUBLE_EQ(cls->GetVariable(2)->GetMin(), 1.5);
  EXPECT_DOUBLE_EQ(cls->GetVariable(2)->GetMax(), 4.5 + 0.75);
}

TEST_F(ParticleFiles, TrackDatabaseAndBothXmlLayoutsGiveTheSameParticles) {
  SXmlOptions compressed;
  compressed.compressed = true;
  const std::string files[] = {Database("same.track"), Xml("same.xml"),
                               Xml("same_compressed.xml", compressed)};
  for (const char* reader : {"xml", "trk"}) {
    TqXMLreaderLibraryType = reader;
    for (const std::string& file : files) {
      SCOPED_TRACE(file + " read by " + reader);
      CTqParticleData data;
      ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1) << g_lastMessage;
      EXPECT_EQ(data.GetFileName(), CString(file.c_str()));
      ExpectModel(data);
    }
  }
  EXPECT_EQ(g_messages, 0) << g_lastMessage;
}

TEST_F(ParticleFiles, BothXmlLayoutsReadUnderADecimalCommaLocale) {
  SXmlOptions compressed;
  compressed.compressed = true;
  const std::string files[] = {Xml("comma.xml"), Xml("comma_compressed.xml", compressed)};
  CTqDecimalCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  for (const char* reader : {"xml", "trk"}) {
    TqXMLreaderLibraryType = reader;
    for (const std::string& file : files) {
      SCOPED_TRACE(file + " read by " + reader);
      CTqParticleData data;
      ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1) << g_lastMessage;
      ExpectModel(data);
    }
  }
}

TEST_F(ParticleFiles, FilesThatCannotBeShownFailClearlyAndLeaveNothing) {
  SXmlOptions two;
  two.variables = 2;
  SXmlOptions swapped;
  swapped.xItem = 100157;
  swapped.yItem = 2;  // an item that is not a coordinate
  SXmlOptions noSteps;
  noSteps.timeSteps = 0;
  const std::string comma = Path("comma.xml");
  {
    std::string text = TrackXml();
    text.replace(text.find("<x>100</x>"), 10, "<x>100,5</x>");
    WriteFile(comma, text);
  }
  const std::string extra = Path("extra.xml");
  {
    SXmlOptions o;
    o.compressed = true;
    std::string text = TrackXml(o);
    const size_t at = text.find("]]>");
    text.insert(at, ", 9");
    WriteFile(extra, text);
  }
  const std::string truncated = Path("truncated.xml");
  {
    const std::string text = TrackXml();
    WriteFile(truncated, text.substr(0, text.size() / 2));
  }
  const std::string damaged = Path("damaged.track");
  WriteFile(damaged, std::string(4096, 'Z'));
  const struct {
    std::string file;
    const char* message;  // a part of the message shown, or null for none
  } cases[] = {
      {Xml("two.xml", two), "Each particle class should contain at least 3 variables."},
      {Database("two.track", 2), "Each particle class should contain at least 3 variables."},
      {Xml("swapped.xml", swapped), "XY-position is missing from particle file."},
      {Database("swapped.track", 3, 100183, 100157), "XY-position is missing from particle file."},
      {comma, "Node: <x>, value: 100,5 could not be converted"},
      {extra, "CDATA section (Time step no.: 0, Particle no.: 1)"},
      {truncated, "File may be corrupt or not completely written!"},
      {Path("missing.xml"), "File may be corrupt or not completely written!"},
      {Xml("nosteps.xml", noSteps), nullptr},
      // What the track library throws while opening a file is told the same way.
      {damaged, "not a Norhaven Particle Track Database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CTqParticleData data;
    ASSERT_EQ(data.ReadData(Database("before.track").c_str(), nullptr), 1);
    g_lastMessage.clear();
    g_messages = 0;
    EXPECT_EQ(data.ReadData(c.file.c_str(), nullptr), 0);
    // The previous file is gone; classes read before the failure may stay.
    EXPECT_TRUE(data.GetFileName().IsEmpty());
    if (c.message) {
      EXPECT_EQ(g_messages, 1);
      EXPECT_NE(g_lastMessage.find(c.message), std::string::npos) << g_lastMessage;
    } else {
      EXPECT_EQ(g_messages, 0) << g_lastMessage;
    }
  }
  // A file no format claims goes to the format asked last: the registry's last.
  int count = 0, last = -1;
  void* countOut = &count;
  ASSERT_EQ(trkLibraryGetDetail(static_cast<int>(0x40200002u), 0, &countOut), trkOK);  // the format count
  ASSERT_GT(count, 0);
  ASSERT_EQ(trkLibraryGetFormatID(count - 1, &last), trkOK);
  EXPECT_EQ(CTqParticleStorage::FormatOfFile(CString(Path("tracks.dat").c_str())), last);
  // The validator lets what the track library throws reach its caller.
  for (const std::string& file : {damaged}) {
    SCOPED_TRACE(file);
    std::unique_ptr<CTqParticleFileValidator> validator(CTqParticleFileValidator::Create(file.c_str()));
    ASSERT_NE(dynamic_cast<CTqParticleTRKValidator*>(validator.get()), nullptr);
    CString error;
    EXPECT_THROW(validator->ValidateData(file.c_str(), error), trkException);
  }
}

// A time step of the database is read when first asked for: a read that
// fails (its table moved away for the moment) throws the library's error, not
// a particle missing at that step, and the step is read again, whole, when
// next asked for.
TEST_F(ParticleFiles, ATimeStepWhoseReadFailsThrowsAndIsReadAgain) {
  const std::string file = Database("moved.track");
  const auto exec = [&](const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  };
  // Ranges that need no value: reading the file reads no time step yet.
  ASSERT_NO_FATAL_FAILURE(
      exec("UPDATE VARIABLES SET MinValue=-1000, MaxValue=1000 WHERE Code<>'Depth'; "
           "UPDATE VARIABLES SET MinValue=1.5, MaxValue=5.25 WHERE Code='Depth'"));
  CTqParticleData data;
  ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1);
  const auto rename = [&](const std::string& from, const std::string& to) {
    exec("ALTER TABLE " + from + " RENAME TO " + to);
  };
  ASSERT_NO_FATAL_FAILURE(rename("PARTICLE_TIMESTEP_DATA_T1_C1", "MOVED"));
  const CTqParticle* particle = data.GetParticleClass(1)->GetParticleVector().front();
  for (int attempt = 0; attempt < 2; ++attempt) {
    double x = 0, y = 0;
    EXPECT_THROW(particle->GetCoordinates(1, x, y), trkException);
    EXPECT_THROW((*particle)(1, 2), trkException);
  }
  ASSERT_NO_FATAL_FAILURE(rename("MOVED", "PARTICLE_TIMESTEP_DATA_T1_C1"));
  ExpectModel(data);
}

TEST_F(ParticleFiles, XmlTimeStepsAddressClassesByTheirPositionInTheHeader) {
  SXmlOptions byPosition;
  byPosition.classId = 7;
  byPosition.referencedClass = 1;
  SXmlOptions byId;
  byId.classId = byId.referencedClass = 7;
  CTqParticleData data;
  ASSERT_EQ(data.ReadData(Xml("class7by1.xml", byPosition).c_str(), nullptr), 1);
  ASSERT_EQ(data.GetParticleClassCount(), 1);
  EXPECT_EQ(data.GetParticleClass(1)->GetClassID(), 7);
  EXPECT_EQ(data.GetParticleClass(1)->GetParticleCount(), uint64_t(kParticles));
  double x = 0, y = 0;
  EXPECT_TRUE(data.GetParticleClass(1)->GetParticleVector()[0]->GetCoordinates(3, x, y));
  EXPECT_DOUBLE_EQ(x, Values(1, 3).x);
  // Id 7 names no seventh class: its time steps add nothing.
  ASSERT_EQ(data.ReadData(Xml("class7.xml", byId).c_str(), nullptr), 1);
  EXPECT_EQ(data.GetParticleClass(1)->GetParticleCount(), 0u);
}

TEST_F(ParticleFiles, ConvertedMissingValuesStayMissing) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    SXmlOptions km;
    km.unit = 1001;  // kilometres, converted to the coordinates' metres
    km.writeAbsent = true;
    km.compressed = compressed;
    CTqParticleData data;
    data.SetUBGConversion(1);
    ASSERT_EQ(data.ReadData(Xml("km.xml", km).c_str(), nullptr), 1);
    const CTqParticleClass& cls = *data.GetParticleClass(1);
    const CTqParticle& late = *cls.GetParticleVector()[2];  // particle 3, released at time step 2
    double x = 0, y = 0;
    EXPECT_FALSE(late.GetCoordinates(0, x, y));
    ASSERT_TRUE(late.GetCoordinates(2, x, y));
    EXPECT_DOUBLE_EQ(x, Values(3, 2).x * 1000);
    // The range holds the converted positions only, none near the origin.
    EXPECT_DOUBLE_EQ(cls.GetVariable(0)->GetMin(), Values(1, 0).x * 1000);
    EXPECT_DOUBLE_EQ(cls.GetVariable(1)->GetMax(), Values(1, 3).y * 1000);
  }
}

// Writes a track of one particle over four time steps through the track
// library in the format: Depth is NaN, 5, NaN, 9 and Empty never a number;
// x and y in the unit given.
int WriteNotANumberTrack(const std::string& path, int format, int xyUnit = 1000) {
  std::remove(path.c_str());
  const double nan = std::nan("");
  void* file = nullptr;
  int rc = trkCreateFile(path.c_str(), static_cast<int>(path.size()), format, 0, &file);
  if (rc != trkOK) return rc;
  void* track = nullptr;
  void* cls = nullptr;
  int trackNo = 0, classNo = 0;
  auto check = [&rc](int code) {
    if (rc == trkOK) rc = code;
    return rc == trkOK;
  };
  check(trkAddTrack(file, &track, &trackNo));
  check(trkSetTrackDetail(track, 0x10040008, 19, const_cast<char*>("2026-06-01 00:00:00")));
  double length = 3600.0;
  int expected = kTimeSteps;
  check(trkSetTrackDetail(track, 0x10200006, 0, &length));
  check(trkSetTrackDetail(track, 0x10200007, 0, &expected));
  check(trkAddParticleClass(track, &cls, &classNo));
  check(trkSetParticleClassDetail(cls, 0x08C00001, 8, const_cast<char*>("Drifters")));
  for (const std::string code : {"x", "y", "Depth", "Empty"}) {
    void* variable = nullptr;
    int index = 0, item = code.size() == 1 ? 100183 : 100001, unit = code.size() == 1 ? xyUnit : 1000;
    check(trkAddClassVariable(cls, &variable, &index));
    check(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(code.size()),
                                    const_cast<char*>(code.c_str())));
    check(trkSetClassVariableDetail(variable, 0x04200007, 0, &item));
    check(trkSetClassVariableDetail(variable, 0x04200008, 0, &unit));
  }
  check(trkPrepareDataAccess(track));
  const double depths[kTimeSteps] = {nan, 5.0, nan, 9.0};
  for (int t = 0; t < kTimeSteps && rc == trkOK; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    int index = -1, pid = 0;
    double values[] = {100.0 + t, 50.0 + t, depths[t], nan};
    check(trkAddTimestep(track, time, t, &index));
    check(trkAddParticle(track, classNo, 1, 0, &pid));
    check(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values));
    check(trkFinaliseTimestep(track));
  }
  check(trkSaveTrack(track));
  if (track) trkRelaseTrack(&track);
  trkReleaseFile(&file);
  return rc;
}

// A variable's colour range comes from its values that are numbers; one
// without any has no range (its bounds stay the delete value), not 0 .. 0 or
// NaN .. NaN: in every format, with either reader, and from a database whose
// statistics of both are null with a count (as an earlier writer stored a
// variable whose first value was NaN). A maximum alone stored as null is no
// bound either: the range comes from the values, not from the minimum alone.
TEST_F(ParticleFiles, ValuesThatAreNotNumbersGiveNoRange) {
  const struct {
    const char* name;
    int format;
    const char* sql;  // run on the file written
  } files[] = {{"nan.track", 2, nullptr},
               {"nan_null.track", 2,
                "UPDATE VARIABLES SET MinValue=NULL, MaxValue=NULL, SumValue=NULL, NValues=4 "
                "WHERE Code IN ('Depth', 'Empty')"},
               {"nan_max_null.track", 2, "UPDATE VARIABLES SET MaxValue=NULL WHERE Code='Depth'"},
               {"nan.xml", 0, nullptr},
               {"nan_compressed.xml", 1, nullptr}};
  for (const auto& f : files) {
    const std::string file = Path(f.name);
    ASSERT_EQ(WriteNotANumberTrack(file, f.format), trkOK) << f.name;
    if (f.sql) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, f.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
    for (const char* reader : {"xml", "trk"}) {
      SCOPED_TRACE(file + " read by " + reader);
      TqXMLreaderLibraryType = reader;
      CTqParticleData data;
      ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1) << g_lastMessage;
      const CTqParticleClass& cls = *data.GetParticleClass(1);
      ASSERT_EQ(cls.GetVariableCount(), 4);
      EXPECT_EQ(cls.GetVariable(2)->GetMin(), 5.0);
      EXPECT_EQ(cls.GetVariable(2)->GetMax(), 9.0);
      EXPECT_EQ(cls.GetVariable(3)->GetMin(), kMissing);
      EXPECT_EQ(cls.GetVariable(3)->GetMax(), kMissing);
    }
  }
  EXPECT_EQ(g_messages, 0) << g_lastMessage;
}

// An earlier writer counted the none value -1e-35 in a variable's
// statistics, so a file may store it as a minimum: no bound, also where a
// unit conversion (kilometres to metres here) would move it off -1e-35.
TEST_F(ParticleFiles, AStoredMinimumOfTheNoneValueIsNoBound) {
  const std::string file = Path("none_min_km.track");
  ASSERT_EQ(WriteNotANumberTrack(file, 2, 1001), trkOK);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "UPDATE VARIABLES SET MinValue=-1e-35, NValues=6 WHERE Code='x'", nullptr,
                         nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  TqXMLreaderLibraryType = "trk";
  CTqParticleData data;
  data.SetUBGConversion(1);
  ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1) << g_lastMessage;
  const CTqParticleVariable& x = *data.GetParticleClass(1)->GetVariable(0);
  EXPECT_EQ(x.GetMin(), 100000.0);
  EXPECT_EQ(x.GetMax(), 103000.0);
}

TEST_F(ParticleFiles, MapCoordinatesBecomeLocalGridCells) {
  SXmlOptions utm;
  utm.projection = "UTM-32";
  CTqParticleData data;
  ASSERT_EQ(data.ReadData(Xml("utm.xml", utm).c_str(), nullptr), 1);
  EXPECT_EQ(data.GetMapProjection(), CString("UTM-32"));
  // Without a projection nothing changes.
  data.TransformToReferenceMapProjection("");
  const CTqParticle& first = *data.GetParticleClass(1)->GetParticleVector()[0];
  double x = 0, y = 0;
  ASSERT_TRUE(first.GetCoordinates(1, x, y));
  EXPECT_DOUBLE_EQ(x, Values(1, 1).x);
  // A grid of 100 m cells placed at 9 E, 55 N turned by 30 degrees.
  data.TransformToLocalCoordinates("UTM-32", 9.0, 55.0, 30.0, 100.0, 50.0);
  EXPECT_EQ(data.GetDx(), 100.0);
  const CTqCartography grid("UTM-32", 9.0, 55.0, 30.0);
  double lx = 0, ly = 0;
  grid.Proj2Xy(Values(1, 1).x, Values(1, 1).y, &lx, &ly);
  ASSERT_TRUE(first.GetCoordinates(1, x, y));
  EXPECT_NEAR(x, lx / 100.0, 1e-9);
  EXPECT_NEAR(y, ly / 50.0, 1e-9);
  EXPECT_NEAR(first(1, 1), ly / 50.0, 1e-9);
  // A missing position stays missing.
  const CTqParticle& late = *data.GetParticleClass(1)->GetParticleVector()[2];
  EXPECT_FALSE(late.GetCoordinates(0, x, y));
}

// Cancels when asked for the given time step.
class CancellingSocket : public CTqProgressSocket {
 public:
  explicit CancellingSocket(int at) : m_at(at) {}
  void NotifyStart() override { ++started; }
  void NotifyStop() override { ++stopped; }
  void NotifyNumberOfIterations(int n) override { iterations = n; }
  int Iterate(int t) override {
    last = t;
    return t < m_at ? 1 : 0;
  }
  int started = 0, stopped = 0, iterations = 0, last = -1;

 private:
  int m_at;
};

TEST_F(ParticleFiles, CancellingALoadStopsItWithoutAMessage) {
  const std::string first = Database("first.track");
  CTqParticleData data;
  ASSERT_EQ(data.ReadData(first.c_str(), nullptr), 1);
  CancellingSocket socket(2);
  EXPECT_EQ(data.ReadData(Xml("cancelled.xml").c_str(), &socket), 0);
  EXPECT_EQ(socket.started, 1);
  EXPECT_GE(socket.stopped, 1);
  EXPECT_EQ(socket.iterations, kTimeSteps);
  EXPECT_EQ(socket.last, 2);
  EXPECT_EQ(g_messages, 0) << g_lastMessage;
  // The read began by emptying the data: what it had read stays, without a file.
  EXPECT_TRUE(data.GetFileName().IsEmpty());
  EXPECT_EQ(data.GetParticleClassCount(), 1);
  // Without cancelling the same socket sees every time step.
  CancellingSocket patient(100);
  EXPECT_EQ(data.ReadData(Xml("cancelled.xml").c_str(), &patient), 1);
  EXPECT_EQ(patient.last, kTimeSteps - 1);
  ExpectModel(data);
}

TEST_F(ParticleFiles, ValidatorsTellWhetherAFileCanBeShown) {
  SXmlOptions two;
  two.variables = 2;
  SXmlOptions noSteps;
  noSteps.timeSteps = 0;
  const struct {
    std::string file;
    int result;
    const char* error;
  } cases[] = {
      {Database("good.track"), 1, ""},
      {Xml("good.xml"), 1, ""},
      {Xml("nosteps2.xml", noSteps), 1, ""},
      {Database("bad2.track", 2), 0, "Each particle class should contain at least 3 variables."},
      {Xml("bad2.xml", two), 0, "Each particle class should contain at least 3 variables."},
      {Database("xy.track", 3, 100157, 100183), 0, "XY-position is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<CTqParticleFileValidator> validator(CTqParticleFileValidator::Create(c.file.c_str()));
    ASSERT_TRUE(validator);
    CString error("stale");
    EXPECT_EQ(validator->ValidateData(c.file.c_str(), error), c.result);
    if (c.error)
      EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
    else
      EXPECT_FALSE(error.IsEmpty());
  }
  // Unlike the library's validator, the XML one only wants coordinate items.
  SXmlOptions mixed;
  mixed.xItem = 100157;
  CString error;
  EXPECT_EQ(CTqParticleXMLValidator().ValidateData(Xml("mixed.xml", mixed).c_str(), error), 1) << error;
}

TEST(ParticleModel, ClassesParticlesAndVariables) {
  CTqParticleClass cls(nullptr);
  cls.SetVariableCount(3);
  cls.GetVariable(0)->SetText(CTqParticleVariable::E_TEXT_CODE, "x");
  EXPECT_EQ(cls.VariableNameToIndex("x"), 0);
  EXPECT_EQ(cls.VariableNameToIndex("X"), -1);
  CTqParticle* found = cls.FindParticle(5);
  EXPECT_EQ(cls.FindParticle(5), found);
  EXPECT_NE(cls.AddParticle(6), cls.AddParticle(6));
  EXPECT_EQ(cls.GetParticleCount(), 3u);

  CTqParticleVariable v;
  v.ScanMinMax(4.0);
  EXPECT_EQ(v.GetMin(), 4.0);
  EXPECT_EQ(v.GetMax(), 4.0);
  v.SetMinMax(5, 2);
  EXPECT_EQ(v.GetMin(), 2.0);
  EXPECT_EQ(v.GetMax(), 5.0);
  const struct {
    long item;
    long user;
  } units[] = {{999, 0}, {100157, 2401}, {100183, 1000}};
  for (const auto& u : units) {
    v.SetQtyItem(u.item);
    EXPECT_EQ(v.GetQtyUserUnit(), u.user) << u.item;
  }
}

TEST(ParticleTrackCore, ValuesOutsideTheTrackAreMissing) {
  TRK::CTrack track;
  const TRK::CTrack& reading = track;
  EXPECT_EQ(reading.GetValue(0, 1, 0, 0), -1e-35);
  EXPECT_EQ(reading.GetValue(1, 1, -1, 0), -1e-35);
  // Writing to a position the track does not hold reaches only a scratch value.
  double& scratch = track.GetValue(3, 1, 0, 0);
  scratch = 42.0;
  EXPECT_EQ(reading.GetValue(3, 1, 0, 0), -1e-35);
  TRK::IFileDriver* none = nullptr;
  TRK::ReleaseFileDriver(none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
