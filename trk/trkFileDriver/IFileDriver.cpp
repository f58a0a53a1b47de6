/*
 * Supplies the default behaviour behind every particle-track format: file and track bookkeeping,
 * do-nothing reads and writes, and tables recording what has been read and written. Update
 * operations forward to the matching write through a virtual call, so a format that overrides only
 * the write gets its updates routed there too. The record tables start empty. PrepareDataAccess
 * sizes them from the bound track, so a track must be bound first; the timestep tables can grow
 * later, while the counting helpers only touch entries that already exist.
 */
#include "trk/trkFileDriver/IFileDriver.h"

#include <algorithm>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace {
// A half nobody asked for counts as done from the start, so it never looks like outstanding work.
constexpr SRecordHalf kUnwanted{false, true, 0};
}

// Every driver starts unbound, with no file, and with one read mode and one write mode, both
// whole-track. A format that offers another mode has to extend the lists itself. The braces on the
// mode lists matter: they make a list holding the one value 0, where parentheses would take that 0
// as a size and leave the list empty.
IFileDriver::IFileDriver(int formatId, const std::string& textId, int fileFormatType, int maxTracksPerFile,
                         const std::string& description, const std::string& defaultExtension,
                         bool readEnabled, int primaryEngineSupport)
    : m_FormatID(formatId),
      m_TextID(textId),
      m_FileFormatType(fileFormatType),
      m_MaxTracksPerFile(maxTracksPerFile),
      m_Description(description),
      m_DefaultExtension(defaultExtension),
      m_WriteEnabled(true),
      m_ReadEnabled(readEnabled),
      m_PrimaryEngineSupport(primaryEngineSupport),
      m_TrackMergeAvailable(false),
      m_FileMergeAvailable(false),
      m_pTrack(nullptr),
      m_FileMode(-1),
      m_ReadAccessModes{E_READ_WHOLE_TRACK},
      m_CurrentReadAccessMode(0),
      m_WriteAccessModes{E_WRITE_WHOLE_TRACK},
      m_CurrentWriteAccessMode(0),
      m_TrackHeaderState{kUnwanted, kUnwanted},
      m_ClassInventoryState{kUnwanted, kUnwanted},
      m_ParticleInventoryState{kUnwanted, kUnwanted},
      m_DateTimeInventoryState{kUnwanted, kUnwanted} {}

// The check that the track still points back here is needed because the defaulted copy operations
// copy m_pTrack as well. A copy that is destroyed must not unbind the driver the track really
// uses.
IFileDriver::~IFileDriver() {
  // Track and driver unbind each other when either goes first.
  if (m_pTrack && m_pTrack->m_pFileDriver == this) m_pTrack->m_pFileDriver = nullptr;
}

// A new entry has its write still to do, while its read counts as done. For a format that cannot
// read, the read half comes out as {false, true, 0}, the same as kUnwanted.
SRecordState IFileDriver::_TableTemplate() const {
  return SRecordState{SRecordHalf{m_ReadEnabled, true, 0}, SRecordHalf{true, false, 0}};
}

// Only ever grows the table, so counts already gathered survive. With 3 entries and index 5 it
// resizes to 6: entries 0 to 2 stay as they are and 3 to 5 start from the template.
void IFileDriver::_EnsureTimestepRecord(std::vector<SRecordState>& table, size_t index) const {
  if (index >= table.size()) table.resize(index + 1, _TableTemplate());
}

// The reference points into the vector, so use it before anything grows or reassigns the table.
// Only the data table grows here; the definition table keeps its size.
SRecordHalf& IFileDriver::_TimestepDataWrite(size_t index) {
  _EnsureTimestepRecord(m_TimestepDataStates, index);
  return m_TimestepDataStates[index].write;
}

void IFileDriver::_EnsureTrackTimestepRecords() {
  const size_t count = m_pTrack ? m_pTrack->m_TimestepInventory.Size() : 0;
  // An empty track must stop here: count - 1 would wrap to the largest size_t, and the + 1 in
  // _EnsureTimestepRecord would wrap it back to 0 and empty both tables.
  if (count == 0) return;
  _EnsureTimestepRecord(m_TimestepDefinitionStates, count - 1);
  _EnsureTimestepRecord(m_TimestepDataStates, count - 1);
}

// Starts all three tables afresh, so any counts and flags they held are lost.
void IFileDriver::PrepareDataAccess() {
  if (!m_pTrack) throw trkException("no particle class linked");
  const SRecordState entry = _TableTemplate();
  m_ClassStates.assign(m_pTrack->m_Classes.size(), entry);
  // The expected count is signed and may be negative; without the clamp, -1 would turn into an
  // enormous size_t. Timesteps beyond the expected count get their entries later through
  // _EnsureTimestepRecord.
  const size_t count = static_cast<size_t>(std::max(m_pTrack->m_ExpectedTimestepCount, 0));
  m_TimestepDefinitionStates.assign(count, entry);
  m_TimestepDataStates.assign(count, entry);
}

// Entries added here are unwanted in both halves, unlike those from PrepareDataAccess, whose write
// is still to do. A count of zero or less adds nothing.
void IFileDriver::AddClassRecords(int count) {
  if (!m_pTrack) throw trkException("no particle class linked");
  for (int i = 0; i < count; ++i) m_ClassStates.push_back(SRecordState{kUnwanted, kUnwanted});
}

// Overwrites the class entries present now without resizing their table, so call it after
// PrepareDataAccess or AddClassRecords if those entries are to take the templates. The timestep
// tables are left alone.
void IFileDriver::InitRecordStates(const SRecordHalf& readTemplate, const SRecordHalf& writeTemplate) {
  const SRecordState state{readTemplate, writeTemplate};
  m_TrackHeaderState = state;
  m_ClassInventoryState = state;
  m_ParticleInventoryState = state;
  m_DateTimeInventoryState = state;
  for (SRecordState& entry : m_ClassStates) entry = state;
}

void IFileDriver::_Count(std::vector<SRecordState>& table, size_t index, bool write) {
  // The table is not grown here, so a class that joined the track without a call to
  // AddClassRecords goes uncounted.
  if (index >= table.size()) return;
  if (write)
    ++table[index].write.count;
  else
    ++table[index].read.count;
}

// m_ClassStates is indexed by position in the track, not by class number, hence the search. With
// classes numbered 5 and 9, classNo 9 counts entry 1. Empty slots are skipped, but they still take
// up a position.
void IFileDriver::_CountClassWrite(unsigned classNo) {
  if (!m_pTrack) return;
  for (size_t i = 0; i < m_pTrack->m_Classes.size(); ++i)
    if (m_pTrack->m_Classes[i].pClass && m_pTrack->m_Classes[i].pClass->m_Number == classNo)
      _Count(m_ClassStates, i, true);
}

void IFileDriver::_CountClassRead(unsigned classNo) {
  if (!m_pTrack) return;
  for (size_t i = 0; i < m_pTrack->m_Classes.size(); ++i)
    if (m_pTrack->m_Classes[i].pClass && m_pTrack->m_Classes[i].pClass->m_Number == classNo)
      _Count(m_ClassStates, i, false);
}

// The base only notes the name and mode and touches no file; opening one is up to the format's
// override.
void IFileDriver::Create(const std::string& name) {
  m_FileName = name;
  m_FileMode = 0;
}
void IFileDriver::Create(const char* name) {
  // A null name is stored as an empty one, since building a std::string from a null pointer is
  // undefined.
  m_FileName = name ? name : "";
  m_FileMode = 0;
}
void IFileDriver::Open(const std::string& name, int mode) {
  m_FileName = name;
  m_FileMode = mode;
}
void IFileDriver::Open(const char* name, int mode) {
  m_FileName = name ? name : "";
  m_FileMode = mode;
}
// The name and mode stay as they were, so m_FileMode alone does not tell whether a file is still
// open.
void IFileDriver::Close() {}
void IFileDriver::BeginTransaction() {}
void IFileDriver::CommitTransaction() {}
// Goes through the virtual commit, so a format that overrides CommitTransaction gets a working
// Flush with it.
void IFileDriver::Flush() { CommitTransaction(); }
int IFileDriver::GetTrackCount() { return 0; }
void IFileDriver::DeleteTrack(int) {}
int IFileDriver::AddTrack() { return -1; }

void IFileDriver::WriteTrackInventory(ProgressCallback) {}
void IFileDriver::UpdateTrackInventory(ProgressCallback callback) { WriteTrackInventory(callback); }
void IFileDriver::WriteClassInventory(ProgressCallback) {}
void IFileDriver::UpdateClassInventory(ProgressCallback callback) { WriteClassInventory(callback); }
void IFileDriver::ReadClassInventory(int, ProgressCallback) {}
void IFileDriver::WriteClass(const CParticleClass&, ProgressCallback) {}
void IFileDriver::UpdateClass(const CParticleClass& cls, ProgressCallback callback) {
  WriteClass(cls, callback);
}
void IFileDriver::ReadClass(int, unsigned, CParticleClass&, ProgressCallback) {}
void IFileDriver::WriteClassVariableList(unsigned, const std::vector<CClassVariable>&, ProgressCallback) {}
void IFileDriver::UpdateClassVariableList(unsigned classNo, const std::vector<CClassVariable>& variables,
                                          ProgressCallback callback) {
  WriteClassVariableList(classNo, variables, callback);
}
int IFileDriver::ReadClassVariableList(unsigned, std::vector<CClassVariable>&, ProgressCallback) { return 0; }
int IFileDriver::ReadVariableDefinition(unsigned, size_t, ProgressCallback) { return 0; }
void IFileDriver::WriteStatistics(ProgressCallback) {}
void IFileDriver::UpdateStatistics(ProgressCallback callback) { WriteStatistics(callback); }
int IFileDriver::ReadStatistics(ProgressCallback) { return 0; }
void IFileDriver::WriteClassStatistics(unsigned, const std::vector<CClassVariable>&, ProgressCallback) {}
void IFileDriver::UpdateClassStatistics(unsigned classNo, const std::vector<CClassVariable>& variables,
                                        ProgressCallback callback) {
  WriteClassStatistics(classNo, variables, callback);
}
int IFileDriver::ReadClassStatistics(unsigned, std::vector<CClassVariable>&, ProgressCallback) { return 0; }
void IFileDriver::WriteVariableStatistics(unsigned, size_t, const CClassVariable&, ProgressCallback) {}
void IFileDriver::UpdateVariableStatistics(unsigned classNo, size_t index, const CClassVariable& variable,
                                           ProgressCallback callback) {
  WriteVariableStatistics(classNo, index, variable, callback);
}
int IFileDriver::ReadVariableStatistics(unsigned, size_t, ProgressCallback) { return 0; }
void IFileDriver::WriteParticleInventory(ProgressCallback) {}
void IFileDriver::UpdateParticleInventory(ProgressCallback callback) { WriteParticleInventory(callback); }
void IFileDriver::ReadParticleInventory(ProgressCallback) {}
void IFileDriver::WriteDateTimeInventory(ProgressCallback) {}
void IFileDriver::UpdateDateTimeInventory(ProgressCallback callback) { WriteDateTimeInventory(callback); }
int IFileDriver::ReadDateTimeInventory(int, ProgressCallback) { return 0; }
void IFileDriver::WriteTrackHeader(ProgressCallback) {}
void IFileDriver::UpdateTrackHeader(ProgressCallback callback) { WriteTrackHeader(callback); }
int IFileDriver::ReadTrackHeader(int, ProgressCallback) { return 0; }
void IFileDriver::WriteParticle(unsigned, uint64_t, ProgressCallback) {}
void IFileDriver::UpdateParticle(unsigned classNo, uint64_t pid, ProgressCallback callback) {
  WriteParticle(classNo, pid, callback);
}
void IFileDriver::ReadParticle(unsigned, uint64_t, ProgressCallback) {}
void IFileDriver::WriteTimestepDataParticleClass(size_t, const tq::CDateTime&, uint64_t,
                                                 const CParticleClass&, unsigned, ProgressCallback) {}
void IFileDriver::UpdateTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                                  const CParticleClass& cls, unsigned classNo,
                                                  ProgressCallback callback) {
  WriteTimestepDataParticleClass(index, time, value, cls, classNo, callback);
}
void IFileDriver::ReadTimestepDataParticleClass(size_t, const tq::CDateTime&, uint64_t, CParticleClass&,
                                                unsigned, ProgressCallback) {}
void IFileDriver::WriteTimestepDataParticle(size_t, const tq::CDateTime&, uint64_t, const CParticleClass&,
                                            unsigned, uint64_t, const double*, ProgressCallback) {}
void IFileDriver::UpdateTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                             const CParticleClass& cls, unsigned classNo, uint64_t pid,
                                             const double* values, ProgressCallback callback) {
  WriteTimestepDataParticle(index, time, value, cls, classNo, pid, values, callback);
}
void IFileDriver::ReadTimestepDataParticle(size_t, const tq::CDateTime&, uint64_t, CParticleClass&, unsigned,
                                           uint64_t, double*, ProgressCallback) {}
void IFileDriver::WriteTimestepDefiniton(size_t, const tq::CDateTime&, uint64_t, ProgressCallback) {}
// The write it calls is spelled WriteTimestepDefiniton; an override has to use that exact spelling
// to be reached from here.
void IFileDriver::UpdateTimestepDefinition(size_t index, const tq::CDateTime& time, uint64_t value,
                                           ProgressCallback callback) {
  WriteTimestepDefiniton(index, time, value, callback);
}
// Leaves time and value untouched, so a caller should set them beforehand.
void IFileDriver::ReadTimestepDefinition(size_t, tq::CDateTime&, uint64_t&, ProgressCallback) {}
void IFileDriver::WriteTimestepData(size_t, const tq::CDateTime&, uint64_t, ProgressCallback) {}
void IFileDriver::UpdateTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                     ProgressCallback callback) {
  WriteTimestepData(index, time, value, callback);
}
void IFileDriver::ReadTimestepData(size_t, ProgressCallback) {}
void IFileDriver::UpdateData(ProgressCallback callback) { WriteData(callback); }
void IFileDriver::UpdateTrack(ProgressCallback callback) { WriteTrack(callback); }

int IFileDriver::GetOptionType(int) { return kNoOption; }
void IFileDriver::SetOptionInt(int, int) {}
int IFileDriver::GetOptionInt(int) { return kNoOption; }
void IFileDriver::SetOptionDouble(int, double) {}
// kNoOption is the lowest 32-bit int, which a double holds exactly, so comparing the result with
// kNoOption works.
double IFileDriver::GetOptionDouble(int) { return static_cast<double>(kNoOption); }
const std::string& IFileDriver::GetOptionDescription(int) {
  // Allocated once and never deleted, so the returned reference stays valid even while other
  // static objects are destroyed at exit.
  static const std::string* const kUnknown = new std::string("Unknown driver option");
  return *kUnknown;
}
void IFileDriver::SetOptionString(int, const std::string&) {}
// An empty text can also be a real option value; GetOptionType is what tells the two apart.
std::string IFileDriver::GetOptionString(int) { return std::string(); }

bool IFileDriver::MergeTrack(IFileDriver*, ProgressCallback) { return false; }
// True here does not mean that anything was merged: the base touches neither file.
// m_FileMergeAvailable, false unless a format sets it, is the flag to consult first.
bool IFileDriver::MergeFiles(const std::string&, const std::string&, int, ProgressCallback) { return true; }
bool IFileDriver::InitMergeFiles(const std::string&, int) { return true; }
bool IFileDriver::FinaliseMergeFiles(const std::string&, int, bool) { return true; }
void IFileDriver::RecalculateVariableStatistics(int) {}
// These hold places in the virtual table; dropping one would shift the operations that CFileDriver
// adds after them.
void IFileDriver::Reserved82() {}
void IFileDriver::Reserved83() {}
void IFileDriver::Reserved84() {}
void IFileDriver::Reserved85() {}

}  // namespace TRK
