// Small known tracks for the export driver tests: classes with their variable
// codes, and per timestep the particles present with their values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "platform/core/tests/TestScratch.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/FileDriver.h"

struct ExportRow {
  uint64_t number;
  std::vector<double> values;
};

struct ExportClass {
  std::string name;
  std::vector<std::string> codes;
  std::vector<uint64_t> particles;            // numbers, in order of first appearance
  std::vector<std::vector<ExportRow>> steps;  // rows of each timestep (missing steps: no rows)
};

struct ExportTrack {
  std::vector<ExportClass> classes;
  int timesteps = 3;
  std::string projection = "UTM-32";
  double timestepLength = 30.0;
  int expected = -1;  // expected timestep count; -1: the timesteps
  tq::CDateTime start = tq::CDateTime(2000, 1, 1, 0, 0, 0, 0);
};

// Builds the track on the driver (which must have a file): the header with the
// first timestep and each timestep as it is finalised for drivers that write
// as the track goes, then a save.
inline void WriteExport(TRK::CFileDriver& driver, const ExportTrack& spec, bool close = true) {
  TRK::CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  track.m_EngineName = "engine";
  track.m_Projection = spec.projection;
  track.m_TimestepLength = spec.timestepLength;
  track.m_StartTime = spec.start;
  track.m_ExpectedTimestepCount = spec.expected >= 0 ? spec.expected : spec.timesteps;
  for (const ExportClass& c : spec.classes) {
    unsigned number = 0;
    TRK::CParticleClass& cls = track.AddParticleClass(&number);
    cls.m_Name = c.name;
    cls.m_Description = c.name + " particles";
    for (const std::string& code : c.codes) {
      const size_t k = cls.m_Variables.AddVariable();
      cls.m_Variables[k].m_Code = code;
      cls.m_Variables[k].m_Description = "about " + code;
      cls.m_Variables[k].m_QtyItem = 100000;
      cls.m_Variables[k].m_QtyUnit = 1000;
    }
    cls.PrepareDataAccess();
    for (uint64_t p : c.particles) cls.m_Particles.Insert(p, 0);
  }
  track.PrepareDataAccess();
  for (int t = 0; t < spec.timesteps; ++t) {
    tq::CDateTime time(0.0);
    const size_t index = track.AddTimestep(time, 0);
    for (size_t c = 0; c < spec.classes.size(); ++c) {
      TRK::CParticleClass& cls = track.GetnthParticleClass(c);
      cls.m_TimestepData.Prepare(index);
      if (index >= spec.classes[c].steps.size()) continue;
      for (const ExportRow& row : spec.classes[c].steps[index]) {
        const uint64_t pid = cls.m_Particles.Insert(row.number, 0);
        cls.SetTimestepValues(index, pid, row.values.data());
      }
    }
    track.FinaliseTimestep(index);
  }
  track.SaveTrack(nullptr);
  if (close) track.CloseTrack();
  driver.DetachTrack();
}

inline std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A track whose numbers a host's decimal-comma locale would change: a
// fractional timestep of over a thousand seconds, fractional values and a
// five-digit particle number.
inline ExportTrack LocaleProbe() {
  ExportTrack spec;
  spec.timesteps = 2;
  spec.timestepLength = 1234.5;
  spec.classes = {{"oil",
                   {"x", "y", "z", "temp"},
                   {12345},
                   {{{12345, {10.5, 55.25, 1.5, 1234.5}}}, {{12345, {10.75, 55.5, 2.5, -0.125}}}}}};
  return spec;
}

// The texts that write() gives (the text of the file it writes) under the C
// locale and under a host's decimal-comma locale; the second is empty when no
// such locale can be made.
template <class Write>
std::pair<std::string, std::string> TextsUnderBothLocales(Write write) {
  std::pair<std::string, std::string> texts;
  texts.first = write();
  CTqDecimalCommaLocale comma;
  if (comma.ok()) texts.second = write();
  return texts;
}

// A fresh folder per test, below the run's own.
class ExportFolder : public tqtest::CScratchFolder {
 public:
  ExportFolder() : CScratchFolder("trkexport_") {}
};
