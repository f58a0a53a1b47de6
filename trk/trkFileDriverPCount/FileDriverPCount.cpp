/*
 * Writes the number of particles of each class at each timestep, as rows of text or as a grd0 time
 * series. CFileDriverPCount runs the sequence: WriteTimestepData opens a step, the base class
 * walks the classes, WriteTimestepDataParticleClass counts the rows of one, and three hooks in the
 * derived driver put the result out. The header has to go first, since it names the columns or
 * items that the counts then fill by position. m_Waits can hold a step back, and Close writes the
 * held steps before it ends the file.
 */
#include "FileDriverPCount.h"

#include <climits>
#include <filesystem>
#include <stdexcept>

#include "platform/core/TqFileReplacement.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace {
// Shared by both formats so that they start alike: index 0 selects writing as it goes, with the
// whole track as the other choice.
void InitCountDriver(CFileDriver& driver) {
  driver.m_WriteAccessModes = {IFileDriver::E_WRITE_AS_IT_GOES, IFileDriver::E_WRITE_WHOLE_TRACK};
  driver.m_CurrentWriteAccessMode = 0;
  driver.InitRecordStates({false, true, 0}, {true, false, 0});
}
}  // namespace

// ---- count base ----

void CFileDriverPCount::Create(const char* name) { Create(std::string(name ? name : "")); }
// A null name becomes an empty string, because building a std::string from null is undefined. The
// call then goes through the virtual string overload to the concrete driver.
void CFileDriverPCount::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

// A step that is not wanted or is already done is skipped, so a second save adds no second row.
// The done mark is set after the end hook returns, so a step that throws part way is not taken as
// written.
void CFileDriverPCount::WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                          ProgressCallback callback) {
  _RequireOpen("TRK::CFileDriverPCount::WriteTimestepData");
  // Close leaves -1 here, so a late write on a closed driver that still passes the open check ends
  // without output.
  if (m_FileMode != 0) return;
  SRecordHalf& state = _TimestepDataWrite(index);
  if (!state.wanted || state.done) return;
  // This has to be asked before the begin hook, which in the text format already puts the number
  // and time into the stream. A step held back later than this would leave half a row.
  if (m_Waits.Deferred(index)) return;
  WriteCountTimestepBegin(value, time);
  CFileDriver::WriteTimestepData(index, time, value, callback);
  WriteCountTimestepEnd();
  state.done = true;
  m_Waits.Written(index);
}

void CFileDriverPCount::WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                                               ProgressCallback callback) {
  // The base call runs in whatever mode the file is; the step is announced to m_Waits only while
  // the file takes writes.
  CFileDriver::WriteTimestepDefiniton(index, time, value, callback);
  if (m_FileMode != 0) return;
  _AnnounceTimestep(m_Waits, index);
}

// The count files hold no values; their header goes in once.
void CFileDriverPCount::UpdateTrackHeader(ProgressCallback) {
  _RefuseHeaderChange("TRK::CFileDriverPCount::UpdateTrackHeader");
}

// A row set into a timestep changes its count, which the file states once:
// refused once the timestep is written. A value changed in a row the step
// has is no change of a count (and reaches grd0's particle files at the close).
void CFileDriverPCount::UpdateTimestepDataParticle(size_t index, const tq::CDateTime&, uint64_t,
                                                   const CParticleClass&, unsigned, uint64_t, const double*,
                                                   ProgressCallback) {
  _RefuseTimestepChange(index, "TRK::CFileDriverPCount::UpdateTimestepDataParticle");
}

void CFileDriverPCount::WriteData(ProgressCallback callback) {
  _RequireOpen("TRK::CFileDriverPCount::WriteData");
  // The whole-track save goes through the same m_Waits that WriteTimestepData asks about each
  // step, so the two must use one object.
  m_Waits.AsSave([&] { CFileDriver::WriteData(callback); });
}

void CFileDriverPCount::WriteTimestepDataParticleClass(size_t index, const tq::CDateTime&, uint64_t value,
                                                       const CParticleClass& cls, unsigned,
                                                       ProgressCallback) {
  uint64_t count = 0;
  try {
    count = cls.m_TimestepData[index].CountRows();
  } catch (const std::exception&) {
    // A class whose rows cannot be counted still gets a 0. Both formats place counts by position,
    // so leaving one out would shift the counts of the classes after it.
    count = 0;
  }
  WriteClassCount(value, cls, count);
  _Count(m_TimestepDataStates, index, true);
}

// ---- text counts ----

CFileDriverPCountTxt::CFileDriverPCountTxt()
    : CFileDriverPCount(11, "COUNT_TXT", 2, 1, "Norhaven Particle Track Particle Count, txt", "txt", false,
                        4),
      m_ClassNamesInHeading(true),
      m_TimeStamps(true) {
  InitCountDriver(*this);
}

CFileDriverPCountTxt::~CFileDriverPCountTxt() = default;
int CFileDriverPCountTxt::GetFormatTraitA() { return 0; }
int CFileDriverPCountTxt::GetFormatTraitB() { return 1; }
// The copy is a new driver with default options: the file name, track and settings of this one are
// not carried over. The caller owns the returned object.
IFileDriver* CFileDriverPCountTxt::Clone() const { return new CFileDriverPCountTxt(); }
int CFileDriverPCountTxt::GetTrackCount() { return 1; }
int CFileDriverPCountTxt::AddTrack() { return 1; }
void CFileDriverPCountTxt::Flush() { m_Stream.flush(); }

void CFileDriverPCountTxt::Create(const std::string& name) { CreateFor(*this, name); }

// Opening is the same as creating. Mode 0 starts an output, and another mode throws before the
// name is used.
void CFileDriverPCountTxt::Open(const std::string& name, int mode) {
  if (mode != 0)
    throw trkException("invalid file mode", "trkFileDriverPCountTxt", 94, "TRK::CFileDriverPCountTxt::Open");
  Create(name);
}

void CFileDriverPCountTxt::Close() {
  try {
    // The waiting steps go out while the mode is still 0, since WriteTimestepData writes nothing
    // in another mode.
    if (m_FileMode == 0 && IsOpen()) _WriteWaitingTimesteps(m_Waits);
  } catch (...) {
    m_FileMode = -1;
    // The stamp is left off whatever m_TimeStamps says, and the first failure is passed on to the
    // caller.
    CloseWithStamp(false);
    throw;
  }
  // Closed, the file takes no more writes, whatever the close answers.
  m_FileMode = -1;
  CloseWithStamp(m_TimeStamps);
}

// Each header line starts with the comment prefix, which sets it apart from the data rows. With
// the prefix "# " the first line begins "#  - ", with two spaces, because the title text has a
// leading space of its own.
void CFileDriverPCountTxt::WriteTrackHeader(ProgressCallback) {
  _RequireOpen("TRK::CFileDriverPCountTxt::WriteTrackHeader");
  if (!m_TrackHeaderState.write.wanted || m_TrackHeaderState.write.done || !m_pTrack) return;
  const CTrack& track = *m_pTrack;
  const std::string& p = m_CommentPrefix;
  m_Stream << p << " - Norhaven Particle Track Particle count TXT output- ";
  EndLine();
  if (m_TimeStamps) WriteTimeStampLine("file created ");
  m_Stream << p << "TimeStepSeconds : " << track.m_TimestepLength;
  EndLine();
  // Free text goes through OneLineText, since a line break in it would end the comment line and
  // put the rest among the data rows.
  m_Stream << p << "Engine          : " << OneLineText(track.m_EngineName);
  EndLine();
  m_Stream << p << "StartTime       : " << DateTimeToText(track.m_StartTime);
  EndLine();
  // For a track of two steps of 30 seconds starting at 00:00:00 the expected end is 00:00:30, the
  // time of the last step, not 00:01:00.
  m_Stream << p << "ExpectedEndTime : " << ExpectedEndText(track);
  EndLine();
  m_Stream << p << "- Classes " << std::string(68, '-');
  EndLine();
  for (const CTrack::SClassEntry& entry : track.m_Classes) {
    if (!entry.pClass) continue;
    m_Stream << p << "ClassID : " << entry.pClass->m_Number << m_Separator
             << "Name : " << OneLineText(entry.pClass->m_Name);
    EndLine();
  }
  m_Stream << p << "- Data format " << std::string(62, '-');
  EndLine();
  m_Stream << p << "Timestep" << m_Separator << "Date/Time";
  // The separator goes before each class, as two columns already stand in the line. Classes oil
  // (1) and gas (2) give "Timestep, Date/Time, oil, gas", or "Timestep, Date/Time, 1, 2" when
  // names are off.
  for (const CTrack::SClassEntry& entry : track.m_Classes) {
    if (!entry.pClass) continue;
    m_Stream << m_Separator;
    if (m_ClassNamesInHeading)
      m_Stream << OneLineText(entry.pClass->m_Name);
    else
      m_Stream << entry.pClass->m_Number;
  }
  EndLine();
  MarkHeaderRecordsDone(*this);
}

// The row is left open here for the counts to follow. Step 1 begins as "1, 2000-01-01 00:00:30",
// two class counts add ", 1" and ", 0", and the end hook breaks the line.
void CFileDriverPCountTxt::WriteCountTimestepBegin(uint64_t number, const tq::CDateTime& time) {
  m_Stream << number << m_Separator << DateTimeToText(time);
}
void CFileDriverPCountTxt::WriteClassCount(uint64_t, const CParticleClass&, uint64_t count) {
  m_Stream << m_Separator << count;
}
void CFileDriverPCountTxt::WriteCountTimestepEnd() { EndLine(); }

int CFileDriverPCountTxt::GetOptionType(int option) {
  if (option == 1 || option == 2) return E_OPTION_STRING;
  if (option >= 3 && option <= 6) return E_OPTION_INT;
  return 0;
}
void CFileDriverPCountTxt::SetOptionInt(int option, int value) {
  // The shared options are tried first, so 5 and 6 are looked at only when the shared code does
  // not take the number. Zero and negative values switch them off.
  if (SetSharedOptionInt(option, value)) return;
  if (option == 5) m_TimeStamps = value > 0;
  if (option == 6) m_ClassNamesInHeading = value > 0;
}
int CFileDriverPCountTxt::GetOptionInt(int option) {
  // INT_MIN is the starting answer, so an option nobody fills in can be told from one that is set
  // to 0.
  int value = INT_MIN;
  if (GetSharedOptionInt(option, value)) return value;
  if (option == 5) return m_TimeStamps ? 1 : 0;
  if (option == 6) return m_ClassNamesInHeading ? 1 : 0;
  return value;
}
void CFileDriverPCountTxt::SetOptionString(int option, const std::string& value) {
  SetSharedOptionString(option, value);
}
std::string CFileDriverPCountTxt::GetOptionString(int option) {
  std::string value;
  GetSharedOptionString(option, value);
  return value;
}

// ---- grd0 counts ----

CFilerDriverPCountGrd0::CFilerDriverPCountGrd0()
    : CFileDriverPCount(12, "COUNT_GRD0", 2, 1, "Norhaven Particle Track Particle Count, grd0", "grd0", false,
                        5) {
  m_FileMergeAvailable = true;
  InitCountDriver(*this);
}

CFilerDriverPCountGrd0::CFilerDriverPCountGrd0(const std::string& textId, const std::string& description)
    : CFileDriverPCount(14, textId, 0, 1, description, "grd0", false, 5) {
  m_FileMergeAvailable = true;
  InitCountDriver(*this);
}

CFilerDriverPCountGrd0::~CFilerDriverPCountGrd0() = default;
int CFilerDriverPCountGrd0::GetFormatTraitA() { return 0; }
int CFilerDriverPCountGrd0::GetFormatTraitB() { return 1; }
IFileDriver* CFilerDriverPCountGrd0::Clone() const { return new CFilerDriverPCountGrd0(); }
int CFilerDriverPCountGrd0::GetTrackCount() { return 1; }
int CFilerDriverPCountGrd0::AddTrack() { return 1; }

void CFilerDriverPCountGrd0::FailGrd0(const char* message, int line, const char* function) {
  throw trkException(message, "trkFileDriverPCountGrd0", line, function, grdGetLastErrorText());
}

// Nothing touches the disk yet. The items of a grd0 file are the classes of the track, so the file
// is made in WriteTrackHeader, and a bad path shows up there.
void CFilerDriverPCountGrd0::Create(const std::string& name) {
  m_FileName = name;
  m_FileMode = 0;
}

void CFilerDriverPCountGrd0::Open(const std::string& name, int mode) {
  if (mode != 0)
    throw trkException("invalid file mode", "trkFileDriverPCountGrd0", 94,
                       "TRK::CFilerDriverPCountGrd0::Open");
  Create(name);
}

void CFilerDriverPCountGrd0::WriteTrackHeader(ProgressCallback) {
  static constexpr const char* kFunction = "TRK::CFilerDriverPCountGrd0::WriteTrackHeader";
  // The file is made here: a closed driver would make it anew.
  _RequireOpen(kFunction);
  if (!m_TrackHeaderState.write.wanted || m_TrackHeaderState.write.done || !m_pTrack) return;
  const CTrack& track = *m_pTrack;
  CreateHeader("Particle Count", static_cast<int>(track.m_Classes.size()));
  // The text has the form "2000-01-01 00:00:00": characters 0 to 9 are the date, 10 is the space,
  // and 11 to 18 are the time. Another layout from DateTimeToText would break this split.
  const std::string start = DateTimeToText(track.m_StartTime);
  bool ok = m_pHeader && SetTimeAxis(start.substr(0, 10), start.substr(11, 8), track.m_TimestepLength);
  for (const CTrack::SClassEntry& entry : track.m_Classes)
    if (entry.pClass) AddItem(entry.pClass->m_Name, 100464, 99013);
  // The call stands on the left so that the definitions are written even when the axis has failed;
  // the other order would skip them.
  ok = WriteItemDefinitions() && ok;
  if (m_pHeader && !m_pFile) CreateFile(m_FileName);
  MarkHeaderRecordsDone(*this);
  // Every later count goes to this file: a file that could not be made is
  // reported here rather than lost without notice.
  if (!ok || !m_pFile) FailGrd0("error creating file", __LINE__, kFunction);
}

// No time goes with the values. The axis from the header gives it, so with steps of 30 seconds the
// third step written stands at 60 seconds, and steps have to arrive in order.
void CFilerDriverPCountGrd0::WriteCountTimestepBegin(uint64_t, const tq::CDateTime&) {}
// The file states each step it holds as the step is complete, so that a
// process that stops leaves a file its reader takes with every step written.
void CFilerDriverPCountGrd0::WriteCountTimestepEnd() {
  if (grdFileFlushTimeStep(m_pHeader, m_pFile) != 0)
    FailGrd0("error writing file", __LINE__, "TRK::CFilerDriverPCountGrd0::WriteCountTimestepEnd");
}

void CFilerDriverPCountGrd0::WriteClassCount(uint64_t, const CParticleClass&, uint64_t count) {
  // A float holds whole numbers exactly up to 16777216; a larger count may be rounded.
  if (WriteValue(static_cast<float>(count)) != 0)
    FailGrd0("error writing file", __LINE__, "TRK::CFilerDriverPCountGrd0::WriteClassCount");
}

void CFilerDriverPCountGrd0::Close() {
  try {
    if (m_FileMode == 0 && m_pFile) _WriteWaitingTimesteps(m_Waits);
  } catch (...) {
    m_FileMode = -1;
    // The status of this close is not looked at, because the exception already under way is the
    // one to report.
    if (m_pFile) grdFileClose(m_pHeader, &m_pFile);
    m_pFile = nullptr;
    throw;
  }
  // Closed, the driver takes no more writes, also before its file was made.
  m_FileMode = -1;
  if (!m_pFile) return;
  const int status = grdFileClose(m_pHeader, &m_pFile);
  // Cleared before the status is tested, so that after a failed close a second Close or a Flush
  // finds no file and does nothing.
  m_pFile = nullptr;
  if (status != 0) FailGrd0("error closing file", __LINE__, "TRK::CFilerDriverPCountGrd0::Close");
}

void CFilerDriverPCountGrd0::Flush() {
  if (m_pHeader && m_pFile) grdFileFlushTimeStep(m_pHeader, m_pFile);
}

bool CFilerDriverPCountGrd0::MergeFiles(const std::string& destination, const std::string& source, int,
                                        ProgressCallback) {
  // The sum is built in a copy of the destination and replaces it only when
  // complete: a merge that fails part way leaves the destination as it was.
  // The copy is filled through the save's stream, so that a temporary copy
  // moves on when it fills its folder; the sum keeps the destination's owner
  // and mode.
  CTqFileReplacement merged;
  // Writing in place is refused, since there would then be no separate copy and a merge that
  // stopped half way would have changed the destination itself.
  if (!merged.Open(destination.c_str()) || merged.InPlace() || !merged.CopyFrom(destination.c_str()))
    return false;
  // MergeCountFiles answers 0 on success. Another code, such as 2 for files of different step
  // counts, makes Commit drop the copy, and the caller gets false.
  return merged.Commit(MergeCountFiles(merged.WritePath(), source) == 0);
}

}  // namespace TRK
