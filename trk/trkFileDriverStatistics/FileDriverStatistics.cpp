/*
 * Computes statistics of each variable, travelled length and first-to-last distance, per particle
 * and per class, and writes them as a text report. The work happens in Close: PrepareRecords lays
 * out the rows, WriteData sends the track through WriteTimestepDataParticle twice, _FinishRecords
 * turns the sums into results, and WriteReport prints them. The first pass gathers count, sum and
 * extremes, and the second needs the averages from it for the deviations. m_Pass tells the shared
 * callbacks which pass is running, so these steps cannot be reordered.
 */
#include "FileDriverStatistics.h"

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace {
// Also stands for "no position yet" in m_Previous and m_Current, so a step is measured only when
// both ends differ from it.
constexpr double kRowDeleteValue = kStatisticsNoValue;
// Marks an initial or last value that has not been seen. The first value is recognised by an isnan
// test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value, step or distance counts when it is a number other than the mark of
// no value (the rows' delete value), as in every other statistics of a track.
bool Passes(double value) { return !StatisticsIsNoValue(value); }
}  // namespace

// Great-circle distance by the haversine formula, from degrees, on a sphere of radius 6378137
// metres; the height difference is then joined to it as the other side of a right angle, so z must
// be in metres too. One degree of longitude is about 111.3 km at the equator and about 55.7 km at
// latitude 60, where the cosine is 0.5.
double GeoDistance(double lon1, double lat1, double z1, double lon2, double lat2, double z2) {
  const double r = M_PI / 180.0;
  const double dLon = std::sin((lon2 - lon1) * r / 2.0);
  const double dLat = std::sin((lat2 - lat1) * r / 2.0);
  const double a = dLon * dLon * std::cos(lat2 * r) * std::cos(lat1 * r) + dLat * dLat;
  const double h = 2.0 * std::asin(std::sqrt(a)) * 6378137.0;
  return std::sqrt((z2 - z1) * (z2 - z1) + h * h);
}

CStatisticsRecord::CStatisticsRecord(const std::string& label, int kind)
    : m_SquaredDeviations(0.0),
      m_Initial(kNaN),
      m_Last(kNaN),
      m_Current(kRowDeleteValue),
      m_Previous(kRowDeleteValue),
      m_ParticleNumber(0),
      m_Label(label),
      m_Kind(kind) {
  SetDeleteValue(kRowDeleteValue);
}

// The info is kept with the minimum and maximum: callers pass the timestep index for a particle's
// row and the particle number for a class total.
void CStatisticsRecord::AddValue(double value, uint64_t info) {
  // The base's own test would drop magnitudes up to the delete value's, 0
  // among them; the caller has tested the value already.
  const bool hasDeleteValue = m_HasDeleteValue;
  // Switched off for this one Add and put back afterwards, so other users of the record still see
  // the flag as it was.
  m_HasDeleteValue = false;
  Add(value, info);
  m_HasDeleteValue = hasDeleteValue;
}

CFileDriverStatistics::CFileDriverStatistics()
    : CFileDriver(15, "STATISTICS", 1, 1, "Norhaven Particle Track Statistics", "txt", false, 4),
      m_Pass(0),
      m_Geographic(false),
      m_RecordsReady(false) {
  // The array is indexed by option number. Everything starts switched on except 10, which would
  // put the rows of a block on one line.
  for (bool& option : m_Options) option = true;
  m_Options[10] = false;
  // Writing as it goes is not offered, because the averages are known only after the whole track
  // has been passed once.
  m_WriteAccessModes = {E_WRITE_WHOLE_TRACK};
  m_CurrentWriteAccessMode = 0;
  InitRecordStates({false, true, 0}, {true, false, 0});
}

CFileDriverStatistics::~CFileDriverStatistics() = default;
int CFileDriverStatistics::GetFormatTraitA() { return 0; }
int CFileDriverStatistics::GetFormatTraitB() { return 1; }
IFileDriver* CFileDriverStatistics::Clone() const { return new CFileDriverStatistics(); }
void CFileDriverStatistics::Flush() {}
int CFileDriverStatistics::GetTrackCount() { return 1; }
int CFileDriverStatistics::AddTrack() { return 1; }

// The report is a document, saved whole when the file is closed.
void CFileDriverStatistics::Create(const std::string& name) { CreateFor(*this, name, true); }
void CFileDriverStatistics::Create(const char* name) { Create(std::string(name ? name : "")); }

void CFileDriverStatistics::Open(const std::string& name, int mode) {
  if (mode != 0)
    throw trkException("invalid file mode", "trkFileDriverStatistics", 168, "TRK::CFileDriverStatistics::Open");
  Create(name);
}
void CFileDriverStatistics::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

void CFileDriverStatistics::WriteTrackHeader(ProgressCallback) {
  _RequireOpen("TRK::CFileDriverStatistics::WriteTrackHeader");
  // Close calls this as well, so the done mark is what keeps the title from being written twice.
  if (!m_TrackHeaderState.write.wanted || m_TrackHeaderState.write.done) return;
  m_Stream << m_CommentPrefix << " - Norhaven Particle Track Statistics - ";
  EndLine();
  if (m_Options[5]) WriteTimeStampLine("file created ");
  m_Stream << m_CommentPrefix << std::string(80, '-');
  EndLine();
  MarkHeaderRecordsDone(*this);
}

void CFileDriverStatistics::Close() {
  // A second Close, or one without an open file, does nothing.
  if (!IsOpen()) return;
  bool saving = false;
  try {
    // Comes first so that the title is in the document if a later step throws.
    WriteTrackHeader(nullptr);
    // Must be known before WriteData, which measures each step in degrees or in plain coordinates
    // by it. Without a track it is false.
    m_Geographic = m_pTrack && CTqMapProjection::IsGeographical(m_pTrack->m_Projection.c_str());
    PrepareRecords();
    WriteData(nullptr);
    WriteReport();
    m_Stream << m_CommentPrefix << std::string(80, '-');
    EndLine();
    if (m_Options[5]) WriteTimeStampLine("file closed ");
    // Set just before the save, so that the handler can tell a failed save from a failed report
    // and does not try to save again.
    saving = true;
    SaveDocument();
    CTextFile::Close();
    m_FileMode = -1;
  } catch (const std::exception& e) {
    // A report that cannot be made leaves its file holding the title alone,
    // written before the statistics, so that no report of an earlier run
    // stays there as this track's; a save that failed leaves the file as it
    // was. The file is closed whatever failed.
    if (!saving) {
      try {
        SaveDocument();
      } catch (const std::exception&) {
        // Reported as the failure of the report itself.
      }
    }
    CTextFile::Close();
    m_FileMode = -1;
    // The caller gets a std::runtime_error with the message of the first failure, whatever type of
    // exception it was.
    throw std::runtime_error(e.what());
  }
}

// Lays out the rows of each class in a fixed order: the variables first, so that row k belongs to
// variable k, then the 2D pair and the 3D pair. With x, y and z and all outputs on, rows 0 to 2
// are the variables, length2D is 3, distance2D is 4, length3D is 5 and distance3D is 6.
void CFileDriverStatistics::PrepareRecords() {
  m_Classes.clear();
  m_ClassPositions.clear();
  m_RecordsReady = false;
  // Leaves m_RecordsReady false, so WriteData computes nothing when there is no track.
  if (!m_pTrack) return;
  for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes) {
    if (!entry.pClass) continue;
    const CParticleClass& cls = *entry.pClass;
    SClassRecords plan;
    plan.number = cls.m_Number;
    const size_t n = cls.m_Variables.Size();
    for (size_t k = 0; k < n; ++k) {
      const std::string& code = cls.m_Variables[k].m_Code;
      if (code == "x") plan.x = static_cast<int64_t>(k);
      if (code == "y") plan.y = static_cast<int64_t>(k);
      if (code == "z") plan.z = static_cast<int64_t>(k);
    }
    const bool xy = plan.x >= 0 && plan.y >= 0;
    // One selected output of a pair creates both rows; WriteReport later leaves out the one not
    // asked for.
    plan.has2D = xy && (m_Options[12] || m_Options[14]);
    plan.has3D = xy && plan.z >= 0 && (m_Options[13] || m_Options[15]);
    const bool labels = m_Options[9];
    std::vector<CStatisticsRecord> rows;
    // With labels off a row is called by its position counted from 1. The text is made before the
    // row is added, so the first row is "1".
    auto label = [&rows, labels](const std::string& text) {
      return labels ? text : std::to_string(rows.size() + 1);
    };
    if (n > 0) {
      for (size_t k = 0; k < n; ++k) {
        const CClassVariable& v = cls.m_Variables[k];
        rows.emplace_back(label(OneLineText(v.m_Code + " (" + v.m_Description + ")")),
                          CStatisticsRecord::E_VARIABLE);
      }
      if (plan.has2D) {
        // The size before adding is the index the new row gets, so this line has to stay ahead of
        // the emplace_back.
        plan.length2D = rows.size();
        rows.emplace_back(label("Length 2D (total track)"), CStatisticsRecord::E_LENGTH_2D);
        plan.distance2D = rows.size();
        rows.emplace_back(label("Distance 2D (first-last)"), CStatisticsRecord::E_DISTANCE_2D);
      }
      if (plan.has3D) {
        plan.length3D = rows.size();
        rows.emplace_back(label("Length 3D (total track)"), CStatisticsRecord::E_LENGTH_3D);
        plan.distance3D = rows.size();
        rows.emplace_back(label("Distance 3D (first-last)"), CStatisticsRecord::E_DISTANCE_3D);
      }
    }
    plan.totals = rows;
    // Each particle gets its own copy of the empty rows, found later at pid - 1.
    plan.particles.assign(cls.m_Particles.Size(), rows);
    // Noted before the push_back, when the size is still the index of the class about to be added.
    m_ClassPositions[cls.m_Number] = m_Classes.size();
    m_Classes.push_back(std::move(plan));
  }
  m_RecordsReady = true;
}

void CFileDriverStatistics::WriteData(ProgressCallback callback) {
  _RequireOpen("TRK::CFileDriverStatistics::WriteData");
  // The passes need the rows, which exist only once the file is being closed:
  // a save before then computes nothing.
  if (!m_RecordsReady) return;
  // The loop counts in the member itself, because the callbacks reached through the base class
  // read it.
  for (m_Pass = 0; m_Pass < 2; ++m_Pass) {
    // Each pass starts from no previous position.
    for (SClassRecords& plan : m_Classes)
      for (std::vector<CStatisticsRecord>& rows : plan.particles)
        for (CStatisticsRecord& row : rows) row.m_Current = row.m_Previous = kRowDeleteValue;
    CFileDriver::WriteData(callback);
  }
  m_Pass = 0;
  _FinishRecords();
}

// Handles one step of a length row, for the particle and the class total together. In the first
// pass the step is added to both.
void CFileDriverStatistics::_AddStep(SClassRecords& plan, std::vector<CStatisticsRecord>& rows, size_t row,
                                     size_t index, uint64_t number, double step) {
  CStatisticsRecord& mine = rows[row];
  CStatisticsRecord& total = plan.totals[row];
  if (m_Pass == 0) {
    if (Passes(step)) {
      mine.AddValue(step, index);
      total.AddValue(step, number);
    }
  } else if (!mine.IsEmpty()) {
    // Average() is final by now, as nothing is added in this pass. Steps of 3 and 5 average 4 and
    // leave 1+1=2 here, from which _FinishRecords makes the square root of 2/1, about 1.41.
    mine.m_SquaredDeviations += (step - mine.Average()) * (step - mine.Average());
    if (!total.IsEmpty()) total.m_SquaredDeviations += (step - total.Average()) * (step - total.Average());
  }
}

void CFileDriverStatistics::WriteTimestepDataParticle(size_t index, const tq::CDateTime&, uint64_t,
                                                      const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                                      const double* values, ProgressCallback) {
  const auto found = m_ClassPositions.find(classNo);
  if (found == m_ClassPositions.end()) return;
  SClassRecords& plan = m_Classes[found->second];
  // Particle ids count from 1, so 0 or an id beyond the prepared rows has no record. A class
  // without variables has no rows, and stopping here also keeps totals[0] below valid.
  if (plan.totals.empty() || pid == 0 || pid > plan.particles.size() || !cls.m_Particles.m_PIDs.count(pid)) return;
  std::vector<CStatisticsRecord>& rows = plan.particles[pid - 1];
  uint64_t number = 0;
  int source = 0;
  cls.m_Particles.FindNumber(pid, number, source);
  const double d = plan.totals[0].m_DeleteValue;
  const size_t n = cls.m_Variables.Size();
  for (size_t k = 0; k < n && k < rows.size(); ++k) {
    const CClassVariable& variable = cls.m_Variables[k];
    // A variable without a storage column has nothing to read in values, so it is taken as
    // missing.
    const double v = variable.m_StorageColumn >= 0 ? values[variable.m_StorageColumn] : kTrkDeleteValue;
    CStatisticsRecord& row = rows[k];
    CStatisticsRecord& total = plan.totals[k];
    // Zero means not yet known, so the number is taken from the first time the particle is met.
    if (row.m_ParticleNumber == 0) row.m_ParticleNumber = number;
    if (m_Pass == 0) {
      if (Passes(v)) {
        row.AddValue(v, index);
        total.AddValue(v, number);
      }
    } else if (v != d || std::isnan(v)) {
      row.m_SquaredDeviations += (v - row.Average()) * (v - row.Average());
      total.m_SquaredDeviations += (v - total.Average()) * (v - total.Average());
    }
    if (v != variable.m_DeleteValue) {
      // The second pass meets the same values again: the initial one is already set and stays, and
      // the last one ends as it did before.
      row.m_Last = v;
      if (std::isnan(row.m_Initial)) row.m_Initial = v;
    }
    // Moves on even when the value is missing. With x at 0, then the delete value, then 5, neither
    // step is measured; keeping the old position would count a step of 5 across the gap.
    row.m_Previous = row.m_Current;
    row.m_Current = v;
  }
  // The first timestep has no earlier position to measure from.
  if (!(plan.has2D || plan.has3D) || index == 0) return;
  const CStatisticsRecord& xr = rows[static_cast<size_t>(plan.x)];
  const CStatisticsRecord& yr = rows[static_cast<size_t>(plan.y)];
  // Ends the 3D step too, as it needs x and y just as the 2D step does.
  if (xr.m_Previous == d || yr.m_Previous == d || xr.m_Current == d || yr.m_Current == d) return;
  const double dx = xr.m_Current - xr.m_Previous;
  const double dy = yr.m_Current - yr.m_Previous;
  if (plan.has2D) {
    // Both heights are 0, so only the horizontal distance counts. In plain coordinates dx=3 and
    // dy=4 give 5.
    const double step = m_Geographic ? GeoDistance(xr.m_Previous, yr.m_Previous, 0, xr.m_Current, yr.m_Current, 0)
                                     : std::sqrt(dx * dx + dy * dy);
    _AddStep(plan, rows, plan.length2D, index, number, step);
  }
  if (plan.has3D) {
    const CStatisticsRecord& zr = rows[static_cast<size_t>(plan.z)];
    // Without a height the 3D step is left out, while the 2D step above has already been added.
    if (zr.m_Previous == d || zr.m_Current == d) return;
    const double dz = zr.m_Current - zr.m_Previous;
    const double step = m_Geographic ? GeoDistance(xr.m_Previous, yr.m_Previous, zr.m_Previous, xr.m_Current,
                                                   yr.m_Current, zr.m_Current)
                                     : std::sqrt(dx * dx + dy * dy + dz * dz);
    _AddStep(plan, rows, plan.length3D, index, number, step);
  }
}

void CFileDriverStatistics::_FinishRecords() {
  auto finish = [](CStatisticsRecord& row) {
    // Replaces the sum of squares by the sample standard deviation, with n - 1 as the divisor, so
    // it must run once per row. Fewer than two values give 0, which also avoids dividing by zero.
    row.m_SquaredDeviations =
        row.m_Count < 2 ? 0.0 : std::sqrt(row.m_SquaredDeviations / static_cast<double>(row.m_Count - 1));
  };
  for (SClassRecords& plan : m_Classes) {
    for (CStatisticsRecord& row : plan.totals) finish(row);
    for (std::vector<CStatisticsRecord>& rows : plan.particles) {
      for (CStatisticsRecord& row : rows) finish(row);
      // Totals and particles were copied from the same rows, so passing this test means that
      // totals[0] exists as well.
      if (rows.empty()) continue;
      const double d = plan.totals[0].m_DeleteValue;
      // A class without x or y has -1 there; 0 keeps the index valid, and the row is then not used
      // because has2D and has3D are false.
      const CStatisticsRecord& xr = rows[static_cast<size_t>(std::max<int64_t>(plan.x, 0))];
      const CStatisticsRecord& yr = rows[static_cast<size_t>(std::max<int64_t>(plan.y, 0))];
      // Gives a distance row its single value, the straight line from first to last position. A
      // particle going from 0 to 3 and back has length 6 and distance 0.
      auto place = [](CStatisticsRecord& row, double distance) {
        row.Clear();
        if (Passes(distance)) row.AddValue(distance, 0);
      };
      const bool xyMissing = xr.m_Initial == d || xr.m_Last == d || yr.m_Initial == d || yr.m_Last == d;
      // If a coordinate was never seen, its NaN carries through to the distance, and the row stays
      // empty because NaN does not pass.
      const double dx = xr.m_Last - xr.m_Initial;
      const double dy = yr.m_Last - yr.m_Initial;
      if (plan.has2D) {
        const double distance = xyMissing ? 0.0
                                : m_Geographic ? GeoDistance(xr.m_Last, yr.m_Last, 0, xr.m_Initial, yr.m_Initial, 0)
                                               : std::sqrt(dx * dx + dy * dy);
        place(rows[plan.distance2D], distance);
      }
      if (plan.has3D) {
        const CStatisticsRecord& zr = rows[static_cast<size_t>(plan.z)];
        const double dz = zr.m_Last - zr.m_Initial;
        const double distance = xyMissing || zr.m_Initial == d || zr.m_Last == d ? 0.0
                                : m_Geographic ? GeoDistance(xr.m_Last, yr.m_Last, zr.m_Last, xr.m_Initial,
                                                             yr.m_Initial, zr.m_Initial)
                                               : std::sqrt(dx * dx + dy * dy + dz * dz);
        place(rows[plan.distance3D], distance);
      }
    }
  }
}

// Writes ten columns after the label, in the order of the Format line in WriteReport.
void CFileDriverStatistics::WriteRecordLine(const CStatisticsRecord& row) {
  const std::string& sep = m_Separator;
  if (!row.m_Label.empty()) m_Stream << row.m_Label << sep;
  if (row.m_Count > 0) {
    m_Stream << FormatNumber(row.m_Initial) << sep << FormatNumber(row.m_Last) << sep << FormatNumber(row.m_Min) << sep
             << ' ' << row.m_MinInfo << sep << FormatNumber(row.m_Max) << sep << ' ' << row.m_MaxInfo << sep
             << FormatNumber(row.m_Sum / static_cast<double>(row.m_Count)) << sep
             << FormatNumber(row.m_SquaredDeviations) << sep << FormatNumber(row.m_Sum) << sep << ' ' << row.m_Count;
  } else {
    // Nine stars and a count of 0 fill the same ten columns, so an empty row stays in line with
    // the others.
    for (int i = 0; i < 9; ++i) m_Stream << " *" << sep;
    m_Stream << " 0";
  }
  // In one-line mode the line stays open for the next row, and WriteReport ends it after the
  // block.
  if (m_Options[10])
    m_Stream << sep;
  else
    EndLine();
}

void CFileDriverStatistics::WriteReport() {
  const bool marks = m_Options[8];
  const bool oneLine = m_Options[10];
  const char* branch = marks ? " +-" : "";
  const char* indent = marks ? "   " : "";
  const char* bar = marks ? " | " : "";
  m_Stream << m_CommentPrefix << "Statistics for particle track '" << OneLineText(m_FileName) << "'";
  EndLine();
  // These five options choose the kinds of rows; with none of them on there is nothing to list, so
  // the report ends after a note.
  if (!m_Options[11] && !m_Options[12] && !m_Options[13] && !m_Options[14] && !m_Options[15]) {
    m_Stream << m_CommentPrefix << "no outputs selected";
    EndLine();
    return;
  }
  m_Stream << m_CommentPrefix
           << "Format: Initial, Last, Min, min timestep/particle, Max, max timestep/particle, Average, StdDev, Sum, "
              "Value-count";
  EndLine();
  if (!m_pTrack) return;
  // Adding 10 to a row's kind gives its option number, so the kinds and the options must be kept
  // in step. Kinds past E_LENGTH_3D are left out of the class totals, since _FinishRecords fills
  // distances for particles only.
  auto shown = [this](const CStatisticsRecord& row, bool totals) {
    if (totals && row.m_Kind > CStatisticsRecord::E_LENGTH_3D) return false;
    return m_Options[10 + row.m_Kind];
  };
  for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes) {
    if (!entry.pClass) continue;
    const CParticleClass& cls = *entry.pClass;
    const auto found = m_ClassPositions.find(cls.m_Number);
    if (found == m_ClassPositions.end()) continue;
    const SClassRecords& plan = m_Classes[found->second];
    m_Stream << "Class " << cls.m_Number << m_Separator << "'" << OneLineText(cls.m_Name) << "'";
    EndLine();
    m_Stream << branch << "Particle Count: " << cls.m_Particles.Size();
    EndLine();
    if (m_Options[6]) {
      m_Stream << branch << "Variables (Class total)";
      if (oneLine)
        m_Stream << m_Separator;
      else
        EndLine();
      for (const CStatisticsRecord& row : plan.totals) {
        if (!shown(row, true)) continue;
        if (!oneLine) m_Stream << indent << branch;
        WriteRecordLine(row);
      }
      if (oneLine) EndLine();
    }
    if (m_Options[7]) {
      m_Stream << branch << "Particle statistics";
      EndLine();
      for (size_t m = 0; m < plan.particles.size(); ++m) {
        const std::vector<CStatisticsRecord>& rows = plan.particles[m];
        // The first number is the id, as records are stored at pid - 1; the second is the particle
        // number found during the passes, or 0 if the particle was not met.
        m_Stream << indent << branch << "Particle #" << m + 1 << m_Separator << " Nr. "
                 << (rows.empty() ? 0 : rows[0].m_ParticleNumber);
        if (oneLine)
          m_Stream << m_Separator;
        else
          EndLine();
        for (const CStatisticsRecord& row : rows) {
          if (!shown(row, false)) continue;
          if (!oneLine) m_Stream << indent << bar << branch;
          WriteRecordLine(row);
        }
        if (oneLine) EndLine();
      }
    }
  }
}

int CFileDriverStatistics::GetOptionType(int option) {
  if (option == 1 || option == 2) return E_OPTION_STRING;
  if (option >= 3 && option <= 15) return E_OPTION_INT;
  return 0;
}

void CFileDriverStatistics::SetOptionInt(int option, int value) {
  if (SetSharedOptionInt(option, value)) return;
  // Option 8 is on for a value other than 0, negative ones included, while the others need a value
  // above 0: -1 switches 8 on and 9 off.
  if (option == 8) m_Options[8] = value != 0;
  if (option >= 5 && option <= 15 && option != 8) m_Options[option] = value > 0;
}

int CFileDriverStatistics::GetOptionInt(int option) {
  // As in the count drivers, an option that nobody fills in reads as INT_MIN.
  int value = INT_MIN;
  if (GetSharedOptionInt(option, value)) return value;
  if (option >= 5 && option <= 15) return m_Options[option] ? 1 : 0;
  return value;
}

void CFileDriverStatistics::SetOptionString(int option, const std::string& value) {
  SetSharedOptionString(option, value);
}

std::string CFileDriverStatistics::GetOptionString(int option) {
  std::string value;
  GetSharedOptionString(option, value);
  return value;
}

}  // namespace TRK
