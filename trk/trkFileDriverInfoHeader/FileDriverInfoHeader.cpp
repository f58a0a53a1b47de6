/*
 * Writes a text report about a particle track: settings, classes and their variables, but no
 * per-timestep values. Setting up a track and its timesteps leads to WriteTrack, which holds the
 * header back until the track has a timestep; Close writes it if it is still pending, then adds
 * the totals that are known only at the end. The wanted and done flags of the track header state
 * make every path through _WriteHeader write it at most once. Options must be set before the
 * header is written to affect its layout.
 */
#include "FileDriverInfoHeader.h"

#include <climits>
#include <stdexcept>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TRK {

CFileDriverInfoHeader::CFileDriverInfoHeader()
    : CFileDriver(13, "HEADER", 3, 1, "Norhaven Particle Track Info", "txt", false, 4),
      m_ReportMode(true),
      m_TimeStamps(true) {
  m_WriteAccessModes = {E_WRITE_AS_IT_GOES, E_WRITE_WHOLE_TRACK};
  m_CurrentWriteAccessMode = 0;
  InitRecordStates({false, true, 0}, {true, false, 0});
}

CFileDriverInfoHeader::~CFileDriverInfoHeader() = default;
int CFileDriverInfoHeader::GetFormatTraitA() { return 0; }
int CFileDriverInfoHeader::GetFormatTraitB() { return 1; }
// The clone starts from the constructor's defaults; option values set on this object are not
// carried over. The caller receives a newly allocated object.
IFileDriver* CFileDriverInfoHeader::Clone() const { return new CFileDriverInfoHeader(); }
void CFileDriverInfoHeader::Flush() {}
int CFileDriverInfoHeader::GetTrackCount() { return 1; }
int CFileDriverInfoHeader::AddTrack() { return 1; }

// The report is a document: each write replaces the file whole.
void CFileDriverInfoHeader::Create(const std::string& name) { CreateFor(*this, name, true); }
// A null name becomes an empty string here, because building a std::string from a null pointer is
// undefined.
void CFileDriverInfoHeader::Create(const char* name) { Create(std::string(name ? name : "")); }

// Mode 0 is the only one accepted, and it goes through Create, so existing content is not read
// back.
void CFileDriverInfoHeader::Open(const std::string& name, int mode) {
  if (mode != 0)
    throw trkException("invalid file mode", "trkFileDriverInfoHeader", 117, "TRK::CFileDriverInfoHeader::Open");
  Create(name);
}
void CFileDriverInfoHeader::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

void CFileDriverInfoHeader::WriteTrackHeader(ProgressCallback) {
  _RequireOpen("TRK::CFileDriverInfoHeader::WriteTrackHeader");
  _WriteHeader();
}

void CFileDriverInfoHeader::UpdateTrackHeader(ProgressCallback) {
  _RefuseHeaderChange("TRK::CFileDriverInfoHeader::UpdateTrackHeader");
}

void CFileDriverInfoHeader::_WriteHeader() {
  // Without a track this returns before the done mark is set, so a later call can still write the
  // header.
  if (!m_TrackHeaderState.write.wanted || m_TrackHeaderState.write.done || !m_pTrack) return;
  const CTrack& track = *m_pTrack;
  if (m_ReportMode) {
    m_Stream << m_CommentPrefix << " - Norhaven Particle Track Info output- ";
    EndLine();
    if (m_TimeStamps) WriteTimeStampLine("file created ");
    WriteSettingsBlock(track);
    WriteClassBlocks(track);
  } else {
    // The plain table has one line per class variable, so a class numbered 1 with three variables
    // gives three lines starting with 1, and a class without variables gives none.
    for (const CTrack::SClassEntry& entry : track.m_Classes) {
      if (!entry.pClass) continue;
      const CParticleClass& cls = *entry.pClass;
      for (const CClassVariable& v : cls.m_Variables.m_Variables) {
        m_Stream << cls.m_Number << m_Separator << OneLineText(cls.m_Name) << m_Separator
                 << OneLineText(v.m_Code) << m_Separator << OneLineText(v.m_Description);
        EndLine();
      }
    }
  }
  // Written, the header stays in the document: a save that fails now is made
  // again, whole, by the next one.
  MarkHeaderRecordsDone(*this);
  SaveDocument();
}

void CFileDriverInfoHeader::WriteTrack(ProgressCallback callback) {
  _RequireOpen("TRK::CFileDriverInfoHeader::WriteTrack");
  if (!m_WriteEnabled)
    throw trkException("not a write-enabled TRK file driver!", "trkFileDriverInfoHeader", 274,
                       "TRK::CFileDriverInfoHeader::WriteTrack");
  if (callback) {
    bool cancel = false;
    bool pause = false;
    callback(-1, &cancel, &pause);
  }
  // The header goes in with the first timestep (or a merge, or the close of
  // a track of none): a save before then leaves the header free to change.
  if (m_pTrack && m_pTrack->CountTimesteps() == 0) return;
  if (m_TrackHeaderState.write.wanted && !m_TrackHeaderState.write.done)
    WriteTrackHeader(callback);
  else if (DocumentUnsaved())  // a header whose save failed is saved again
    SaveDocument();
}

void CFileDriverInfoHeader::Close() {
  // Closed, the file takes no more writes, whatever the close answers.
  const bool writing = m_FileMode == 0;
  m_FileMode = -1;
  try {
    // Uses the flag taken before m_FileMode was reset. This catches a track without timesteps,
    // whose header WriteTrack kept putting off.
    if (writing && IsOpen()) _WriteHeader();
    if (m_ReportMode && IsOpen()) {
      if (m_pTrack) {
        m_Stream << m_CommentPrefix << "Total timestep count " << m_Separator << m_pTrack->m_TimestepInventory.Size();
        EndLine();
        m_Stream << m_CommentPrefix << "Total particle counts";
        EndLine();
        for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes) {
          if (!entry.pClass) continue;
          m_Stream << m_CommentPrefix << OneLineText(entry.pClass->m_Name) << m_Separator
                   << entry.pClass->m_Particles.Size();
          EndLine();
        }
      }
    }
  } catch (const std::exception& e) {
    // Only the message text is passed on; callers of Close see a std::runtime_error whatever the
    // original exception type was.
    throw std::runtime_error(e.what());
  }
  CloseWithStamp(m_ReportMode && m_TimeStamps);
}

int CFileDriverInfoHeader::GetOptionType(int option) {
  if (option == 1 || option == 5) return E_OPTION_INT;
  if (option == 2) return E_OPTION_STRING;
  return 0;
}
void CFileDriverInfoHeader::SetOptionInt(int option, int value) {
  // Zero and negative values both switch an option off; other option numbers are ignored.
  if (option == 1) m_ReportMode = value > 0;
  if (option == 5) m_TimeStamps = value > 0;
}
int CFileDriverInfoHeader::GetOptionInt(int option) {
  if (option == 1) return m_ReportMode ? 1 : 0;
  if (option == 5) return m_TimeStamps ? 1 : 0;
  // INT_MIN marks an unknown option, since 0 is a valid answer for a switch that is off.
  return INT_MIN;
}
void CFileDriverInfoHeader::SetOptionString(int option, const std::string& value) {
  if (option == 2) SetSeparators(value, m_CommentPrefix);
}
std::string CFileDriverInfoHeader::GetOptionString(int option) {
  return option == 2 ? m_Separator : std::string();
}

}  // namespace TRK
