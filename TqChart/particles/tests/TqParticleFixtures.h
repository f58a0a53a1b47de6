// A small particle track written both ways the chart reads tracks: as a track
// database through the particle-track library's C interface and as an XML
// track file (plain or with CDATA value lists). Class "Drifters" (number 1)
// holds the variables x, y (projected metres) and Depth (metres); particle 3
// is released at time step 2, particle 2 has no depth at time step 1.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "suite/qty/qty.h"
#include "trk/trkC/trkC.h"

namespace tqparticles {

constexpr int kParticles = 3;
constexpr int kTimeSteps = 4;
constexpr double kMissing = -1e-35;

struct SValues {
  double x, y, depth;
};

// The values of particle p (1 ..) at time step t; x is kMissing when the
// particle is not present.
inline SValues Values(int p, int t) {
  if (p == 3 && t < 2) return {kMissing, kMissing, kMissing};
  SValues v{100.0 * p + 10.0 * t, 50.0 + 5.0 * t - 20.0 * p, 1.5 * p + 0.25 * t};
  if (p == 2 && t == 1) v.depth = kMissing;
  return v;
}

inline std::string Ident(int item) {
  const char* text = nullptr;
  qtyGetItemTypeIdent(item, &text);
  return text ? text : "";
}

inline std::string UnitIdent(int unit) {
  const char* text = nullptr;
  qtyGetUnitIdent(unit, &text);
  return text ? text : "";
}

struct SXmlOptions {
  bool compressed = false;
  int classId = 1;          // the ClassID of the header
  int referencedClass = 1;  // the id the time steps use
  int variables = 3;        // NrVariables written
  int xItem = 100183;
  int yItem = 100183;
  int timeSteps = kTimeSteps;
  std::string projection;
  int unit = 1000;           // the QTYUnit of every variable
  bool writeAbsent = false;  // particles not yet released written with delete values
};

inline std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.8g", v);
  return text;
}

// The XML track file of the model, with CR LF line breaks as the track writer makes.
inline std::string TrackXml(const SXmlOptions& o = SXmlOptions()) {
  const std::string nl = "\r\n";
  std::string s =
      "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><norhavendata xmlns:NorhavenParticleTrack=\"urn:x\">" +
      nl;
  s +=
      "<DataAttributes>" + nl + "<TimeStepSeconds>3600</TimeStepSeconds>" + nl + "<Engine>test</Engine>" + nl;
  s += "<StartTime>2026-06-01 00:00:00</StartTime>" + nl +
       "<ExpectedEndTime>2026-06-01 03:00:00</ExpectedEndTime>" + nl;
  s += "<Projection>" + o.projection + "</Projection>" + nl + "<ParticleClassDefinition>" + nl;
  s += "<ClassID>" + std::to_string(o.classId) + "</ClassID>" + nl + "<Name>Drifters</Name>" + nl;
  s += "<NrVariables>" + std::to_string(o.variables) + "</NrVariables>" + nl;
  const struct {
    const char* code;
    int item;
  } vars[] = {{"x", o.xItem}, {"y", o.yItem}, {"Depth", 100001}};
  for (int i = 0; i < o.variables && i < 3; ++i)
    s += "<var>" + nl + "<code>" + vars[i].code + "</code>" + nl + "<Name>" + vars[i].code + " value</Name>" +
         nl + "<QTYType>" + Ident(vars[i].item) + "</QTYType>" + nl + "<QTYUnit>" + UnitIdent(o.unit) +
         "</QTYUnit>" + nl + "</var>" + nl;
  s += "</ParticleClassDefinition>" + nl + "</DataAttributes>" + nl;
  for (int t = 0; t < o.timeSteps; ++t) {
    s += "<TimeStep nr=\"" + std::to_string(t) + "\">" + nl + "<DateTime>2026-06-01 0" + std::to_string(t) +
         ":00:00</DateTime>" + nl;
    s += "<ParticleClass id=\"" + std::to_string(o.referencedClass) + "\">" + nl;
    for (int p = 1; p <= kParticles; ++p) {
      const SValues v = Values(p, t);
      if (v.x == kMissing && !o.writeAbsent) continue;
      s += "<Particle Nr=\"" + std::to_string(p) + "\">" + nl + "<Source ID=\"0\"/>" + nl;
      if (o.compressed)
        s += "<![CDATA[" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.depth) + "]]>" + nl;
      else
        s += "<x>" + Number(v.x) + "</x>" + nl + "<y>" + Number(v.y) + "</y>" + nl + "<Depth>" +
             Number(v.depth) + "</Depth>" + nl;
      s += "</Particle>" + nl;
    }
    s += "</ParticleClass>" + nl + "</TimeStep>" + nl;
  }
  return s + "</norhavendata>";
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The model as a track database; 0 when every call succeeded, else the failing code.
inline int WriteTrackDatabase(const std::string& path, int variables = 3, int xItem = 100183,
                              int yItem = 100183) {
  std::remove(path.c_str());
  void* file = nullptr;
  int rc = trkCreateFile(path.c_str(), static_cast<int>(path.size()), 2, 0, &file);
  if (rc != trkOK) return rc;
  void* track = nullptr;
  int trackNo = 0, classNo = 0;
  void* cls = nullptr;
  auto check = [&rc](int code) {
    if (rc == trkOK) rc = code;
    return rc == trkOK;
  };
  check(trkAddTrack(file, &track, &trackNo));
  check(trkAddParticleClass(track, &cls, &classNo));
  check(trkSetParticleClassDetail(cls, 0x08C00001, 8, const_cast<char*>("Drifters")));
  const struct {
    const char* code;
    int item;
  } vars[] = {{"x", xItem}, {"y", yItem}, {"Depth", 100001}};
  for (int i = 0; i < variables && rc == trkOK; ++i) {
    void* variable = nullptr;
    int index = 0, item = vars[i].item, unit = 1000;
    check(trkAddClassVariable(cls, &variable, &index));
    check(trkSetClassVariableDetail(variable, 0x04C0000D, static_cast<int>(std::string(vars[i].code).size()),
                                    const_cast<char*>(vars[i].code)));
    check(trkSetClassVariableDetail(variable, 0x04200007, 0, &item));
    check(trkSetClassVariableDetail(variable, 0x04200008, 0, &unit));
  }
  check(trkPrepareDataAccess(track));
  for (int t = 0; t < kTimeSteps && rc == trkOK; ++t) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-06-01 %02d:00:00", t);
    int index = -1;
    check(trkAddTimestep(track, time, 0, &index));
    for (int p = 1; p <= kParticles && rc == trkOK; ++p) {
      const SValues v = Values(p, t);
      if (v.x == kMissing) continue;
      int pid = 0;
      double values[3] = {v.x, v.y, v.depth};
      check(trkAddParticle(track, classNo, static_cast<unsigned>(p), 0, &pid));
      check(trkSetParticleTimestepValues(track, classNo, pid, index, 0, values));
    }
    check(trkFinaliseTimestep(track));
  }
  check(trkSaveTrack(track));
  if (track) trkRelaseTrack(&track);
  trkReleaseFile(&file);
  return rc;
}

}  // namespace tqparticles
