// Files written elsewhere: a database made with plain SQL, as another writer
// of the format makes it, must read through the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "FileDriverSQLite.h"
#include "TestFolder.h"
#include "TrackDBSchema.h"
#include "TrackFixture.h"

namespace {

// One track with two classes, the second without variables. A NULL key takes the next row id, so
// timesteps 0 and 1 get ids 1 and 2, which the data rows refer to. Particle ids 7 and 3 are out of
// order and differ from the numbers 700 and 300, and one data row names particle 99, which has no
// particle row. The last table comes from a SELECT and so has no primary key. There are no
// PARTICLE_TIMESTEP_ROWS tables, so reading must work without them.
const char kForeignFile[] = R"SQL(
CREATE TABLE TRACK(_TrackID INTEGER PRIMARY KEY,Dataformat INTEGER,EngineName TEXT,Projection TEXT,TimestepLen DOUBLE,Timesteps INTEGER,StartTime DATETIME,ExpectedEndTime DATETIME,Created DATETIME);
CREATE TABLE VARIABLES(_VarID INTEGER PRIMARY KEY,_ClassID INTEGER,VarNumber INTEGER,Code TEXT,Description TEXT,QTYItem INTEGER,QTYUnit INTEGER,Conversion INTEGER,MinValue DOUBLE,MaxValue DOUBLE,SumValue DOUBLE,NValues INTEGER,HasDeleteValue INTEGER,DeleteValue DOUBLE,MinInfo INTEGER,MaxInfo INTEGER,FOREIGN KEY(_ClassID) REFERENCES CLASSES(_ClassID) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE CLASSES(_ClassID INTEGER PRIMARY KEY,_TrackID INTEGER,ClassNumber INTEGER,ClassName TEXT,ClassDesciption TEXT,FOREIGN KEY(_TrackID) REFERENCES TRACK(_TrackID) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE TIMESTEPS(_TimestepID INTEGER PRIMARY KEY,_TrackID INTEGER,TimestepNumber INTEGER,TimestepValue DATETIME,FOREIGN KEY(_TrackID) REFERENCES TRACK(_TrackID) ON UPDATE CASCADE ON DELETE CASCADE);
INSERT INTO TRACK VALUES (NULL,1,'sim','WGS84',3600.0,2,'2021-06-01 12:00:00',NULL,'2021-06-02 00:00:00');
INSERT INTO CLASSES VALUES (NULL,1,1,'floats','surface floats');
INSERT INTO CLASSES VALUES (NULL,1,2,'markers','no values');
INSERT INTO VARIABLES VALUES (NULL,1,0,'x','east',100,1000,5,1.5,7.25,8.75,2,0,-1e-35,3,1);
INSERT INTO VARIABLES VALUES (NULL,1,1,'y','north',101,1001,2,-2.0,4.0,2.0,2,1,1e-20,1,3);
INSERT INTO TIMESTEPS VALUES (NULL,1,0,'2021-06-01 12:00:00');
INSERT INTO TIMESTEPS VALUES (NULL,1,1,'2021-06-01 13:00:00');
CREATE TABLE PARTICLES_T1_C1(_ParticleID INTEGER,ParticleNumber INTEGER,SourceNumber INTEGER);
INSERT INTO PARTICLES_T1_C1 VALUES (7,700,2);
INSERT INTO PARTICLES_T1_C1 VALUES (3,300,1);
CREATE TABLE PARTICLE_TIMESTEP_DATA_T1_C1(_PTSD_ID INTEGER PRIMARY KEY,_TimestepID INTEGER,_ParticleID INTEGER,V0,V1,FOREIGN KEY(_TimestepID) REFERENCES TIMESTEPS(_TimestepID) ON UPDATE CASCADE ON DELETE CASCADE);
INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 VALUES (NULL,1,3,1.5,-2.0);
INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 VALUES (NULL,1,7,7.25,NULL);
INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 VALUES (NULL,2,3,0.1,0.2);
INSERT INTO PARTICLE_TIMESTEP_DATA_T1_C1 VALUES (NULL,2,99,5.0,5.0);
CREATE TABLE PARTICLES_T1_C2(_ParticleID INTEGER,ParticleNumber INTEGER,SourceNumber INTEGER);
INSERT INTO PARTICLES_T1_C2 VALUES (1,5,0);
CREATE TABLE PARTICLE_TIMESTEP_DATA_T1_C2 AS SELECT 1 AS _PTSD_ID, 2 AS _TimestepID, 1 AS _ParticleID;
)SQL";

// The format's CREATE statements, as every writer of the format uses them.
const char kTrackTable[] =
    "CREATE TABLE IF NOT EXISTS TRACK(_TrackID INTEGER PRIMARY KEY,Dataformat INTEGER,EngineName TEXT,"
    "Projection TEXT,TimestepLen DOUBLE,Timesteps INTEGER,StartTime DATETIME,ExpectedEndTime DATETIME,"
    "Created DATETIME)";
// The column name ClassDesciption is part of the format's text as spelled here, and the foreign
// file uses the same spelling. Any other spelling makes the comparisons below fail.
const char kClassesTable[] =
    "CREATE TABLE IF NOT EXISTS CLASSES(_ClassID INTEGER PRIMARY KEY,_TrackID INTEGER,ClassNumber INTEGER,"
    "ClassName TEXT,ClassDesciption TEXT,FOREIGN KEY(_TrackID) REFERENCES TRACK(_TrackID) ON UPDATE CASCADE "
    "ON DELETE CASCADE)";
// The foreign file inserts into its VARIABLES table by position, in this same column order. Its
// row for x, for example, ends in 0, -1e-35, 3, 1 for HasDeleteValue, DeleteValue, MinInfo and
// MaxInfo.
const char kVariablesTable[] =
    "CREATE TABLE IF NOT EXISTS VARIABLES(_VarID INTEGER PRIMARY KEY,_ClassID INTEGER,VarNumber INTEGER,"
    "Code TEXT,Description TEXT,QTYItem INTEGER,QTYUnit INTEGER,Conversion INTEGER,MinValue DOUBLE,"
    "MaxValue DOUBLE,SumValue DOUBLE,NValues INTEGER,HasDeleteValue INTEGER,DeleteValue DOUBLE,"
    "MinInfo INTEGER,MaxInfo INTEGER,FOREIGN KEY(_ClassID) REFERENCES CLASSES(_ClassID) ON UPDATE CASCADE "
    "ON DELETE CASCADE)";
const char kTimestepsTable[] =
    "CREATE TABLE IF NOT EXISTS TIMESTEPS(_TimestepID INTEGER PRIMARY KEY,_TrackID INTEGER,"
    "TimestepNumber INTEGER,TimestepValue DATETIME,FOREIGN KEY(_TrackID) REFERENCES TRACK(_TrackID) "
    "ON UPDATE CASCADE ON DELETE CASCADE)";
// The end of a data table's statement, closing parenthesis included. It is kept apart because the
// number of value columns before it varies by class.
const char kTimestepKey[] =
    ",FOREIGN KEY(_TimestepID) REFERENCES TIMESTEPS(_TimestepID) ON UPDATE CASCADE ON DELETE CASCADE)";

// SQLite keeps a table's CREATE statement without "IF NOT EXISTS".
std::string AsStored(std::string create) {
  // The trailing blank is part of the clause, so that "CREATE TABLE IF NOT EXISTS TRACK(" becomes
  // "CREATE TABLE TRACK(" with a single blank. A text without the clause comes back unchanged.
  const std::string clause = "IF NOT EXISTS ";
  const std::size_t at = create.find(clause);
  if (at != std::string::npos) create.erase(at, clause.size());
  return create;
}

// The driver's statements, and what a file it writes holds, statement by
// statement against the format's texts.
TEST(TrackDBSchema, DriverCreatesTheFormatsTables) {
  // The comparison is of whole texts, so even a changed blank or column order in the driver's
  // constants fails here.
  EXPECT_STREQ(TrackDB::kCreateTrack, kTrackTable);
  EXPECT_STREQ(TrackDB::kCreateClasses, kClassesTable);
  EXPECT_STREQ(TrackDB::kCreateVariables, kVariablesTable);
  EXPECT_STREQ(TrackDB::kCreateTimesteps, kTimestepsTable);

  std::map<std::string, std::string> expected = {
      {"TRACK", kTrackTable},
      {"CLASSES", kClassesTable},
      {"VARIABLES", kVariablesTable},
      {"TIMESTEPS", kTimestepsTable},
  };
  // These entries must agree with the classes given to WriteTrackFile below: positions count from
  // 1, and there is one V column per variable, so drops has three, oil one and bare none.
  const struct {
    int classPosition;
    std::vector<std::string> columns;
  } classes[] = {{1, {"V0", "V1", "V2"}}, {2, {"V0"}}, {3, {}}};
  for (const auto& c : classes) {
    const std::string suffix = "_T1_C" + std::to_string(c.classPosition);
    expected["PARTICLES" + suffix] = "CREATE TABLE IF NOT EXISTS PARTICLES" + suffix +
                                     "(_ParticleID INTEGER,ParticleNumber INTEGER,SourceNumber INTEGER)";
    std::string data = "CREATE TABLE IF NOT EXISTS PARTICLE_TIMESTEP_DATA" + suffix +
                       "(_PTSD_ID INTEGER PRIMARY KEY,_TimestepID INTEGER,_ParticleID INTEGER";
    // For class 2 this gives "_ParticleID INTEGER,V0" followed by the foreign key. Class 3 adds
    // nothing, and the key follows _ParticleID directly.
    for (const std::string& column : c.columns) data += "," + column;
    expected["PARTICLE_TIMESTEP_DATA" + suffix] = data + kTimestepKey;
    // Beside each data table, the writer's record of where it wrote each
    // timestep's rows.
    expected["PARTICLE_TIMESTEP_ROWS" + suffix] = "CREATE TABLE IF NOT EXISTS PARTICLE_TIMESTEP_ROWS" +
                                                  suffix +
                                                  "(_TimestepID INTEGER,FirstRow INTEGER,LastRow INTEGER)";

    const std::size_t position = static_cast<std::size_t>(c.classPosition);
    // The functions that build the texts are checked on their own as well as through the file, so
    // a failure shows whether the text or the writing is at fault.
    EXPECT_EQ(TrackDB::ParticleTableTexts(1, position).create, expected["PARTICLES" + suffix]);
    EXPECT_EQ(TrackDB::DataTableTexts(1, position, c.columns.size(), true).create,
              expected["PARTICLE_TIMESTEP_DATA" + suffix]);
  }

  TestFolder folder;
  const std::string file = folder.File("schema.track");
  WriteTrackFile(file, {{{"drops", {"x", "y", "z"}, 5}, {"oil", {"depth"}, 3}, {"bare", {}, 2}}, 4});
  // WriteTrackFile has closed the track and destroyed its driver by now, so this connection reads
  // the finished file.
  RawDB db(file);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.Handle(), "SELECT name, sql FROM sqlite_master WHERE type='table'", -1,
                               &stmt, nullptr),
            SQLITE_OK);
  std::map<std::string, std::string> stored;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // SQLite's text pointers last until the next step or finalize, so both columns are copied into
    // strings at once.
    stored[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
  }
  sqlite3_finalize(stmt);
  // Four fixed tables and three for each of the three classes make 13. Equal counts, together with
  // the lookup of each name below, rule out additional tables.
  EXPECT_EQ(stored.size(), expected.size());
  for (const auto& [name, create] : expected) {
    // Stops the test before the next line, where the [] operator would add an empty entry for a
    // missing table.
    ASSERT_TRUE(stored.count(name)) << name;
    EXPECT_EQ(stored[name], AsStored(create)) << name;
  }
  // Indexes that SQLite makes by itself have a null sql and are left out of the count. An INTEGER
  // PRIMARY KEY is the row id itself and needs no index.
  EXPECT_EQ(db.Int("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"), 0)
      << "a file as written has no indexes beyond the row ids";
}

TEST(TrackDBSchema, FileWrittenWithPlainSQLReadsThroughTheDriver) {
  // Both values of option 1 must give the same track from the same file; a fresh folder per pass
  // keeps the passes apart.
  for (int readOption : {1, 0}) {
    SCOPED_TRACE(readOption);
    TestFolder folder;
    const std::string file = folder.File("foreign.track");
    {
      // The connection lives in its own block, so it is closed before the driver opens the file.
      CSQL_DB db;
      db.Open(file);
      db.Exec(kForeignFile);
    }
    CFileDriverSQLite driver;
    // The option is set before Open and LoadTrack, so that it is in place for the whole read.
    driver.SetOptionInt(1, readOption);
    driver.Open(file, 1);
    TRK::CTrack track;
    // The track loads through its driver, so the driver has to be attached before LoadTrack.
    track.SetFileDriver(&driver);
    track.LoadTrack(1, nullptr);

    EXPECT_EQ(track.m_EngineName, "sim");
    EXPECT_EQ(track.m_Projection, "WGS84");
    EXPECT_EQ(track.m_TimestepLength, 3600.0);
    EXPECT_TRUE(track.m_StartTime == tq::CDateTime(2021, 6, 1, 12, 0, 0, 0));
    ASSERT_EQ(track.CountTimesteps(), 2u);
    // Inventory indexes start at 0, so index 1 is the row with TimestepNumber 1 and row id 2.
    EXPECT_TRUE(track.m_TimestepInventory.GetTime(1) == tq::CDateTime(2021, 6, 1, 13, 0, 0, 0));
    EXPECT_EQ(track.m_TimestepInventory.GetValue(1), 1u);

    ASSERT_EQ(track.CountParticleClasses(), 2u);
    TRK::CParticleClass& floats = track.GetnthParticleClass(0);
    EXPECT_EQ(floats.m_Name, "floats");
    EXPECT_EQ(floats.m_Description, "surface floats");
    ASSERT_EQ(floats.CountVariables(), 2u);
    const TRK::CClassVariable& x = floats.GetVariable(0);
    const TRK::CClassVariable& y = floats.GetVariable(1);
    EXPECT_EQ(x.m_Code, "x");
    EXPECT_EQ(x.m_Description, "east");
    EXPECT_EQ(x.m_QtyItem, 100);
    EXPECT_EQ(x.m_QtyUnit, 1000);
    EXPECT_EQ(x.m_Conversion, 0);  // unknown conversion modes read as none
    // Mode 2 is kept as stored, unlike the 5 of variable x.
    EXPECT_EQ(y.m_Conversion, 2);
    EXPECT_EQ(x.m_Statistics.m_Min, 1.5);
    EXPECT_EQ(x.m_Statistics.m_Max, 7.25);
    EXPECT_EQ(x.m_Statistics.m_Sum, 8.75);
    EXPECT_EQ(x.m_Statistics.m_Count, 2u);
    EXPECT_EQ(x.m_Statistics.m_MinInfo, 3u);
    EXPECT_FALSE(x.m_Statistics.m_HasDeleteValue);
    EXPECT_TRUE(y.m_Statistics.m_HasDeleteValue);
    EXPECT_EQ(y.m_Statistics.m_DeleteValue, 1e-20);

    // Particles get new ids in the particle table's row order; values reach
    // them through their particle numbers.
    uint64_t pid700 = 0, pid300 = 0;
    // The lookup goes by ParticleNumber. The file's own _ParticleID values, 7 and 3, do not serve
    // as ids in the loaded track.
    ASSERT_TRUE(floats.m_Particles.FindPID(700, pid700));
    ASSERT_TRUE(floats.m_Particles.FindPID(300, pid300));
    // The row with number 700 comes first in the table and gets id 1, although its stored id 7 is
    // the larger. Exact ids are required for option value 1 alone; the checks below use the ids
    // just looked up and so hold for both values.
    if (readOption == 1) {
      EXPECT_EQ(pid700, 1u);
      EXPECT_EQ(pid300, 2u);
    }
    // Read the stored rows, not converted values: variable y converts.
    floats.m_Variables[1].m_Conversion = 0;
    // One particle at one timestep index with the values wanted for variables x and y.
    struct Expect {
      std::size_t timestep;
      uint64_t pid;
      double x, y;
    };
    // A null value is a NaN the writer was given (SQLite binds a NaN as null).
    const double nan = std::nan("");
    // Index 0 stands for _TimestepID 1. Its row for _ParticleID 3, which is number 300, holds 1.5
    // and -2.0. Number 700 has no row at index 1, and a missing row reads as -1e-35 in each
    // variable, whereas a stored null reads as NaN.
    const Expect expected[] = {
        {0, pid300, 1.5, -2.0}, {0, pid700, 7.25, nan}, {1, pid300, 0.1, 0.2}, {1, pid700, -1e-35, -1e-35}};
    for (const Expect& e : expected) {
      // One slot per variable of the class, since GetTimestepValues fills them all.
      double out[2];
      floats.GetTimestepValues(e.timestep, e.pid, out);
      EXPECT_EQ(out[0], e.x) << e.timestep << " " << e.pid;
      // A NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
      if (std::isnan(e.y)) {
        EXPECT_TRUE(std::isnan(out[1])) << out[1];
      } else {
        EXPECT_EQ(out[1], e.y) << e.timestep << " " << e.pid;
      }
    }
    // A data row whose particle has no particle row is not read.
    EXPECT_EQ(floats.m_TimestepData[1].CountRows(), 1u);
    // The unknown particle 99 must not be added to the class either.
    EXPECT_EQ(floats.CountParticles(), 2u);

    TRK::CParticleClass& markers = track.GetnthParticleClass(1);
    EXPECT_EQ(markers.CountVariables(), 0u);
    // The class has no variables, so there is nothing to write out and a null buffer will do.
    markers.GetTimestepValues(1, 1, nullptr);
    // The row counts although it carries no values: it records that the particle was present at
    // _TimestepID 2, which is index 1.
    EXPECT_EQ(markers.m_TimestepData[1].CountRows(), 1u);
    EXPECT_EQ(markers.CountParticles(), 1u);
  }
}

}  // namespace
