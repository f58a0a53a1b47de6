// Small tracks for the driver tests: classes with their variable codes,
// particles that come and go, and values that need every bit to compare equal.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileDriverSQLite.h"
#include "Helpkit/Helpkit.h"
#include "trk/trkCore/Track.h"

struct ClassSpec {
  std::string name;
  std::vector<std::string> codes;
  int particles;  // particle numbers 10, 20, ... (10 * particles)
};

struct TrackSpec {
  std::vector<ClassSpec> classes;
  int timesteps;
  int seed = 0;  // varies the values of otherwise equal tracks
};

// Value of variable k of particle number at timestep i: a quotient whose last
// bits differ from any rounded text form.
inline double SampleValue(int seed, std::size_t cls, uint64_t number, std::size_t i, std::size_t k) {
  const double v = (static_cast<double>(number) * 1000.0 + static_cast<double>(i)) / 7.0 +
                   static_cast<double>(k) / 3.0 + static_cast<double>(cls) * 1e-9 + seed * 0.25;
  return (number / 10 + i) % 3 == 2 ? -v : v;  // some negative values
}

// Particle number is present at timestep i unless both are odd multiples of ten.
inline bool Present(uint64_t number, std::size_t i) { return !((number / 10) % 2 == 1 && i % 2 == 1); }

inline tq::CDateTime SampleStart() { return tq::CDateTime(2020, 1, 31, 23, 59, 30, 0); }

inline std::string IntegrityCheck(const std::string& file);

// Defines the classes and variables of spec on an empty track bound to driver
// and prepares data access.
inline void DefineTrack(TRK::CTrack& track, const TrackSpec& spec) {
  track.m_EngineName = "engine 'one'";
  track.m_Projection = "PROJCS[\"it's\"]";
  track.m_TimestepLength = 60.0;
  track.m_StartTime = SampleStart();
  track.m_ExpectedTimestepCount = spec.timesteps;
  for (const ClassSpec& c : spec.classes) {
    unsigned number = 0;
    TRK::CParticleClass& cls = track.AddParticleClass(&number);
    cls.m_Name = c.name;
    cls.m_Description = "about " + c.name;
    for (const std::string& code : c.codes) {
      const std::size_t k = cls.m_Variables.AddVariable();
      cls.m_Variables[k].m_Code = code;
      cls.m_Variables[k].m_QtyItem = 100000 + static_cast<int>(k);
      cls.m_Variables[k].m_QtyUnit = 1000 + static_cast<int>(k);
    }
    cls.PrepareDataAccess();
  }
  track.PrepareDataAccess();
}

// Adds every timestep with values and finalises it.
inline void FillTrack(TRK::CTrack& track, const TrackSpec& spec) {
  for (int i = 0; i < spec.timesteps; ++i) {
    tq::CDateTime time(0.0);
    const std::size_t index = track.AddTimestep(time, 0);
    for (std::size_t c = 0; c < track.CountParticleClasses(); ++c) {
      TRK::CParticleClass& cls = track.GetnthParticleClass(c);
      const std::size_t n = cls.CountVariables();
      std::vector<double> values(n);
      for (int p = 1; p <= spec.classes[c].particles; ++p) {
        const uint64_t number = 10u * static_cast<uint64_t>(p);
        if (!Present(number, index)) continue;
        const uint64_t pid = cls.m_Particles.Insert(number, p % 3);
        for (std::size_t k = 0; k < n; ++k) values[k] = SampleValue(spec.seed, c, number, index, k);
        cls.SetTimestepValues(index, pid, values.data());
      }
    }
    track.FinaliseTimestep(index);
  }
}

// Creates a new file through driver in the given write mode (option 2: 1 as
// the track goes, 0 when saved), attaches track to it, and defines and fills
// the track from spec, not yet saved.
inline void StartTrackFile(CFileDriverSQLite& driver, TRK::CTrack& track, const std::string& file,
                           const TrackSpec& spec, int writeOption = 1) {
  driver.SetOptionInt(2, writeOption);
  driver.Create(file);
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  DefineTrack(track, spec);
  FillTrack(track, spec);
}

// Writes spec into a new file through the driver in the given write mode.
inline void WriteTrackFile(const std::string& file, const TrackSpec& spec, int writeOption = 1) {
  CFileDriverSQLite driver;
  TRK::CTrack track;
  StartTrackFile(driver, track, file, spec, writeOption);
  track.SaveTrack(nullptr);
  track.CloseTrack();
  EXPECT_EQ(IntegrityCheck(file), "ok");
}

// Writes, as it goes, a track of one class of variables of the given codes
// and particles 1 to particles at each of steps timesteps (timestep value
// i at index i); variable k of particle p at timestep i holds value(p, i, k).
inline void WriteEveryParticleTrack(const std::string& file, const std::vector<std::string>& codes,
                                    std::size_t particles, std::size_t steps,
                                    const std::function<double(uint64_t, std::size_t, std::size_t)>& value) {
  CFileDriverSQLite driver;
  driver.Create(file);
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  track.m_ExpectedTimestepCount = static_cast<int>(steps);
  unsigned number = 0;
  TRK::CParticleClass& cls = track.AddParticleClass(&number);
  for (const std::string& code : codes) cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = code;
  cls.PrepareDataAccess();
  track.PrepareDataAccess();
  for (uint64_t p = 1; p <= particles; ++p) cls.m_Particles.Insert(p, 0);
  std::vector<double> values(codes.size());
  for (std::size_t i = 0; i < steps; ++i) {
    tq::CDateTime automatic(0.0);
    const std::size_t index = track.AddTimestep(automatic, static_cast<uint64_t>(i));
    for (uint64_t p = 1; p <= particles; ++p) {
      for (std::size_t k = 0; k < codes.size(); ++k) values[k] = value(p, i, k);
      uint64_t pid = 0;
      cls.m_Particles.FindPID(p, pid);
      cls.SetTimestepValues(index, pid, values.data());
    }
    track.FinaliseTimestep(index);
  }
  track.CloseTrack();
}

// Checks every value of a track read from a file written from spec.
inline void ExpectTrackValues(TRK::CTrack& track, const TrackSpec& spec) {
  ASSERT_EQ(track.CountParticleClasses(), spec.classes.size());
  ASSERT_EQ(track.CountTimesteps(), static_cast<std::size_t>(spec.timesteps));
  for (std::size_t c = 0; c < spec.classes.size(); ++c) {
    TRK::CParticleClass& cls = track.GetnthParticleClass(c);
    SCOPED_TRACE(cls.m_Name);
    EXPECT_EQ(cls.m_Name, spec.classes[c].name);
    EXPECT_EQ(cls.m_Description, "about " + spec.classes[c].name);
    ASSERT_EQ(cls.CountVariables(false), spec.classes[c].codes.size());
    for (std::size_t k = 0; k < spec.classes[c].codes.size(); ++k) {
      EXPECT_EQ(cls.GetVariable(k).m_Code, spec.classes[c].codes[k]);
      EXPECT_EQ(cls.GetVariable(k).m_QtyItem, 100000 + static_cast<int>(k));
      EXPECT_EQ(cls.GetVariable(k).m_QtyUnit, 1000 + static_cast<int>(k));
    }
    const std::size_t n = cls.CountVariables(false);
    std::vector<double> out(n);
    for (int i = 0; i < spec.timesteps; ++i) {
      for (int p = 1; p <= spec.classes[c].particles; ++p) {
        const uint64_t number = 10u * static_cast<uint64_t>(p);
        uint64_t pid = 0;
        ASSERT_TRUE(cls.m_Particles.FindPID(number, pid)) << number;
        cls.GetTimestepValues(static_cast<std::size_t>(i), pid, out.data());
        for (std::size_t k = 0; k < n; ++k) {
          const double expected = Present(number, static_cast<std::size_t>(i))
                                      ? SampleValue(spec.seed, c, number, static_cast<std::size_t>(i), k)
                                      : -1e-35;
          ASSERT_EQ(out[k], expected) << "particle " << number << " timestep " << i << " variable " << k;
        }
      }
    }
  }
}

// Plain SQL access to a file, for checks that bypass the driver.
class RawDB {
 public:
  explicit RawDB(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file;
    }
  }
  ~RawDB() { sqlite3_close_v2(m_db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "");
      sqlite3_free(error);
    }
  }
  // The first column of the first row as text ("" for none or null).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
      return result;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return result;
  }
  long long Int(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    long long result = 0;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      result = sqlite3_column_int64(stmt, 0);
    else
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    return result;
  }
  double Double(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    double result = 0;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      result = sqlite3_column_double(stmt, 0);
    else
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    return result;
  }
  sqlite3* Handle() { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

inline std::string IntegrityCheck(const std::string& file) {
  return RawDB(file).Text("PRAGMA integrity_check");
}
