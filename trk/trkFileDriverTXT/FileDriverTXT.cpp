/*
 * Writes a track as text rows while its timesteps arrive, so what has gone into the stream stays
 * as it is. The header must come first because it fixes the number of variable columns that the
 * rows are padded to. Timesteps may be held back in m_Waits, and Close writes the header if it is
 * still due and then whatever is waiting. The done marks of the record states keep the header and
 * each timestep from being written twice, and m_FileMode is 0 while writing is allowed and -1
 * after the close.
 */
#include "FileDriverTXT.h"

#include <climits>
#include <stdexcept>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

CFileDriverTXT::CFileDriverTXT()
    : TRK::CFileDriver(10, "TXT", 0, 1, "Norhaven TXT table Particle Track", "txt", false, 4),
      m_TimeStamps(true),
      m_MaxVariableCount(0) {
  m_WriteAccessModes = {E_WRITE_AS_IT_GOES, E_WRITE_WHOLE_TRACK};
  m_CurrentWriteAccessMode = 0;
  InitRecordStates({false, true, 0}, {true, false, 0});
}

CFileDriverTXT::~CFileDriverTXT() = default;

int CFileDriverTXT::GetFormatTraitA() { return 0; }
int CFileDriverTXT::GetFormatTraitB() { return 1; }
TRK::IFileDriver* CFileDriverTXT::Clone() const { return new CFileDriverTXT(); }

void CFileDriverTXT::Create(const std::string& name) { CreateFor(*this, name); }
void CFileDriverTXT::Create(const char* name) { Create(std::string(name ? name : "")); }

// Opening is the same as creating, so mode 0 is the only one accepted.
void CFileDriverTXT::Open(const std::string& name, int mode) {
  if (mode != 0) throw trkException("invalid file mode", "trkFileDriverTXT", 120, "CFileDriverTXT::Open");
  Create(name);
}
void CFileDriverTXT::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

// A second call writes no header or rows, because the first one sets m_FileMode to -1. If the last
// writes fail, the file is still closed, without the closing stamp, and the exception goes on to
// the caller.
void CFileDriverTXT::Close() {
  try {
    if (m_FileMode == 0 && IsOpen()) {
      // Called directly, past the timestep check in WriteHeader, so a track without timesteps
      // still gets its header. It does nothing if the header is already written.
      _WriteHeader();
      _WriteWaitingTimesteps(m_Waits);
    }
  } catch (...) {
    m_FileMode = -1;
    CloseWithStamp(false);
    throw;
  }
  // Closed, the file takes no more writes, whatever the close answers.
  m_FileMode = -1;
  CloseWithStamp(m_TimeStamps);
}

void CFileDriverTXT::Flush() {}
int CFileDriverTXT::GetTrackCount() { return 1; }
// The file holds one track, so nothing is added and the count stays at 1.
int CFileDriverTXT::AddTrack() { return 1; }

void CFileDriverTXT::WriteTrackHeader(TRK::ProgressCallback) {
  _RequireOpen("CFileDriverTXT::WriteTrackHeader");
  _WriteHeader();
}

// The header goes in with the first timestep (or a merge, or the close of a
// track of none): a save before then leaves the header free to change.
void CFileDriverTXT::WriteHeader(TRK::ProgressCallback callback) {
  if (m_pTrack && m_pTrack->CountTimesteps() == 0) return;
  TRK::CFileDriver::WriteHeader(callback);
}

void CFileDriverTXT::UpdateTrackHeader(TRK::ProgressCallback) {
  _RefuseHeaderChange("CFileDriverTXT::UpdateTrackHeader");
}

void CFileDriverTXT::UpdateTimestepData(size_t index, const tq::CDateTime&, uint64_t, TRK::ProgressCallback) {
  _RefuseTimestepChange(index, "CFileDriverTXT::UpdateTimestepData");
}

// Does nothing when the header is not wanted, is already done or no track is attached, so callers
// need not check first.
void CFileDriverTXT::_WriteHeader() {
  if (!m_TrackHeaderState.write.wanted || m_TrackHeaderState.write.done || !m_pTrack) return;
  const TRK::CTrack& track = *m_pTrack;
  m_Stream << m_CommentPrefix << " - Norhaven Particle Track TXT output- ";
  EndLine();
  if (m_TimeStamps) WriteTimeStampLine("file created ");
  WriteSettingsBlock(track);
  WriteClassBlocks(track);
  // The widest class decides the columns: with classes of 2 and 4 variables the header names Var
  // #1 to Var #4.
  m_MaxVariableCount = 0;
  for (const TRK::CTrack::SClassEntry& entry : track.m_Classes)
    if (entry.pClass) m_MaxVariableCount = std::max(m_MaxVariableCount, entry.pClass->m_Variables.Size());
  m_Stream << m_CommentPrefix << "- Data format " << std::string(62, '-');
  EndLine();
  m_Stream << m_CommentPrefix << "Timestep" << m_Separator << "Date/Time" << m_Separator << "Class" << m_Separator
           << "Particle ID";
  for (size_t k = 1; k <= m_MaxVariableCount; ++k) m_Stream << m_Separator << "Var #" << k;
  EndLine();
  TRK::MarkHeaderRecordsDone(*this);
}

// Leaves without writing if the timestep is not wanted, is already done or has to wait. It is
// marked done only after the base call returns, so a write that throws is not recorded as
// complete.
void CFileDriverTXT::WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                       TRK::ProgressCallback callback) {
  _RequireOpen("CFileDriverTXT::WriteTimestepData");
  if (m_FileMode != 0) return;
  // Held by reference, so that setting done below changes the driver's own record.
  TRK::SRecordHalf& state = _TimestepDataWrite(index);
  if (!state.wanted || state.done) return;
  if (m_Waits.Deferred(index)) return;
  TRK::CFileDriver::WriteTimestepData(index, time, value, callback);
  state.done = true;
  m_Waits.Written(index);
}

void CFileDriverTXT::WriteTimestepDefiniton(size_t index, const tq::CDateTime& time, uint64_t value,
                                            TRK::ProgressCallback callback) {
  TRK::CFileDriver::WriteTimestepDefiniton(index, time, value, callback);
  if (m_FileMode != 0) return;
  _AnnounceTimestep(m_Waits, index);
}

// The base write runs inside AsSave, so the Deferred checks made during it fall within that save.
void CFileDriverTXT::WriteData(TRK::ProgressCallback callback) {
  _RequireOpen("CFileDriverTXT::WriteData");
  m_Waits.AsSave([&] { TRK::CFileDriver::WriteData(callback); });
}

// The row's fields must keep the order of the column titles in _WriteHeader.
void CFileDriverTXT::WriteTimestepDataParticle(size_t, const tq::CDateTime& time, uint64_t value,
                                               const TRK::CParticleClass& cls, unsigned classNo, uint64_t pid,
                                               const double* values, TRK::ProgressCallback) {
  uint64_t number = 0;
  int source = 0;
  // Looked up before anything is streamed, so an unknown PID leaves no half-written row. The row
  // shows the number found here, not the PID.
  if (!cls.m_Particles.FindNumber(pid, number, source))
    throw trkException("invalid PID", "trkFileDriverTXT", 364, "CFileDriverTXT::WriteTimestepDataParticle");
  m_Stream << value << m_Separator << TRK::DateTimeToText(time) << m_Separator << classNo << m_Separator << number;
  const size_t n = cls.m_Variables.Size();
  for (size_t k = 0; k < n; ++k) {
    // The values are laid out by storage column, which need not equal the variable's position k.
    const int64_t column = cls.m_Variables[k].m_StorageColumn;
    // A variable without a storage column has no value: it reads as the delete value.
    m_Stream << m_Separator << FormatNumber(column >= 0 ? values[column] : TRK::kTrkDeleteValue);
  }
  // Pads a narrower class to the header's width: 2 variables under 4 columns get two zeros. These
  // are plain zeros, not the delete value.
  for (size_t k = n; k < m_MaxVariableCount; ++k) m_Stream << m_Separator << 0;
  EndLine();
}

int CFileDriverTXT::GetOptionType(int option) {
  if (option == 1 || option == 2) return E_OPTION_STRING;
  if (option >= 3 && option <= 5) return E_OPTION_INT;
  return 0;
}

// The shared options are tried first and 5 is the driver's own. Zero and negative values switch
// the time stamps off; an id that neither knows is ignored.
void CFileDriverTXT::SetOptionInt(int option, int value) {
  if (!SetSharedOptionInt(option, value) && option == 5) m_TimeStamps = value > 0;
}

int CFileDriverTXT::GetOptionInt(int option) {
  // Stays INT_MIN for an id that is not an integer option, which callers can tell from a real
  // setting.
  int value = INT_MIN;
  if (!GetSharedOptionInt(option, value) && option == 5) value = m_TimeStamps ? 1 : 0;
  return value;
}

void CFileDriverTXT::SetOptionString(int option, const std::string& value) { SetSharedOptionString(option, value); }

std::string CFileDriverTXT::GetOptionString(int option) {
  std::string value;
  // The result is not checked, so an id that is not handled gives an empty string.
  GetSharedOptionString(option, value);
  return value;
}
