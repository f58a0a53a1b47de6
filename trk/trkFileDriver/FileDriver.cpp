/*
 * Provides a base track-file driver: it walks a CTrack's header, classes, variables and timesteps
 * and hands each piece to a narrower write or read method, while the leaf steps defined here store
 * no file content. Shared state is the attached track pointer plus record states holding read and
 * write counts, which decide what is still pending. AttachTrack has to come first, since without a
 * track the data methods return early. WriteTrack then runs the header before the data. Failures
 * and cancels leave as trkException, while several read methods report a status number instead.
 */
#include "trk/trkFileDriver/FileDriver.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace {
// The line and function come in as arguments because __LINE__ expanded in here would name this
// helper and not the place that failed.
[[noreturn]] void Fail(const char* message, int line, const char* function) {
  throw trkException(message, __FILE_NAME__, line, function);
}

// Reports progress and waits while the callback asks for a pause; a cancel
// ends the operation.
void Progress(ProgressCallback callback, int permille, bool& cancel, const char* function) {
  // A cancel leaves by exception, so code after a Progress call runs only when the operation goes
  // on.
  if (ReportProgress(callback, permille, cancel)) Fail("user chanceled operation!", __LINE__, function);
}
}  // namespace

CFileDriver::CFileDriver(int formatId, const std::string& textId, int fileFormatType, int maxTracksPerFile,
                         const std::string& description, const std::string& defaultExtension,
                         bool readEnabled, int primaryEngineSupport)
    : IFileDriver(formatId, textId, fileFormatType, maxTracksPerFile, description, defaultExtension,
                  readEnabled, primaryEngineSupport) {}

CFileDriver::~CFileDriver() = default;

int CFileDriver::GetFormatTraitA() { return -1; }
int CFileDriver::GetFormatTraitB() { return -1; }
// Copies as a plain CFileDriver even when called on a derived object, so a derived driver needs
// its own override to keep its type. The copy is made with new and ownership goes to the caller.
IFileDriver* CFileDriver::Clone() const { return new CFileDriver(*this); }

void CFileDriver::DeleteTrack(int) {
  Fail("delete track not supported in current format", __LINE__, "TRK::CFileDriver::DeleteTrack");
}

// Entries without a class object are skipped. The inventory is counted even when no track is
// attached.
void CFileDriver::WriteClassInventory(ProgressCallback callback) {
  if (m_pTrack)
    for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
      if (entry.pClass) WriteClass(*entry.pClass, callback);
  // Counted last, so an exception from one of the classes leaves the inventory uncounted, although
  // classes finished before it have already been counted one by one.
  ++m_ClassInventoryState.write.count;
}

void CFileDriver::WriteClass(const CParticleClass& cls, ProgressCallback callback) {
  // The variables go first and the class is counted afterwards, so a class whose variable list
  // throws is not recorded as written.
  WriteClassVariableList(cls.m_Number, cls.m_Variables.m_Variables, callback);
  _CountClassWrite(cls.m_Number);
}

// Reads nothing into the class; it only records the read. A driver without read support throws
// here, whereas the variable and statistics readers return 4 in that case.
void CFileDriver::ReadClass(int, unsigned classNo, CParticleClass&, ProgressCallback) {
  if (!m_ReadEnabled) Fail("not a read-enabled TRK file driver!", __LINE__, "TRK::CFileDriver::ReadClass");
  _CountClassRead(classNo);
}

void CFileDriver::WriteClassVariableList(unsigned classNo, const std::vector<CClassVariable>& variables,
                                         ProgressCallback callback) {
  for (size_t i = 0; i < variables.size(); ++i) WriteVariableDefinition(classNo, i, variables[i], callback);
}

void CFileDriver::WriteStatistics(ProgressCallback callback) {
  if (!m_pTrack) return;
  for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
    if (entry.pClass)
      WriteClassStatistics(entry.pClass->m_Number, entry.pClass->m_Variables.m_Variables, callback);
}

void CFileDriver::WriteClassStatistics(unsigned classNo, const std::vector<CClassVariable>& variables,
                                       ProgressCallback callback) {
  for (size_t i = 0; i < variables.size(); ++i) WriteVariableStatistics(classNo, i, variables[i], callback);
}

// Returns 0 on a read-enabled driver and 4 otherwise, without touching the variables. The other
// variable and statistics readers follow the same convention.
int CFileDriver::ReadClassStatistics(unsigned, std::vector<CClassVariable>&, ProgressCallback) {
  return m_ReadEnabled ? 0 : 4;
}
int CFileDriver::ReadVariableStatistics(unsigned, size_t, ProgressCallback) { return m_ReadEnabled ? 0 : 4; }

void CFileDriver::WriteParticleInventory(ProgressCallback) { ++m_ParticleInventoryState.write.count; }
void CFileDriver::ReadParticleInventory(ProgressCallback) { ++m_ParticleInventoryState.read.count; }

// Hands over each timestep with its position in the inventory, which is also its index in
// m_TimestepDefinitionStates. The inventory itself is counted after the loop, with or without a
// track.
void CFileDriver::WriteDateTimeInventory(ProgressCallback callback) {
  if (m_pTrack) {
    const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
    for (size_t i = 0; i < inventory.Size(); ++i)
      WriteTimestepDefiniton(i, inventory.GetTime(i), inventory.GetValue(i), callback);
  }
  ++m_DateTimeInventoryState.write.count;
}

void CFileDriver::WriteTrackHeader(ProgressCallback) { ++m_TrackHeaderState.write.count; }
// Does nothing, but the class inventory, class and variable list updates all end here, so a change
// to this step affects all of them.
void CFileDriver::UpdateTrackHeader(ProgressCallback) {}
void CFileDriver::UpdateClassInventory(ProgressCallback callback) { UpdateTrackHeader(callback); }
void CFileDriver::UpdateClass(const CParticleClass&, ProgressCallback callback) {
  UpdateTrackHeader(callback);
}
void CFileDriver::UpdateClassVariableList(unsigned, const std::vector<CClassVariable>&,
                                          ProgressCallback callback) {
  UpdateTrackHeader(callback);
}

void CFileDriver::WriteTimestepDataParticleClass(size_t index, const tq::CDateTime& time, uint64_t value,
                                                 const CParticleClass& cls, unsigned classNo,
                                                 ProgressCallback callback) {
  // A class with no active data at this timestep hands over no rows and does not count the
  // timestep. The test must stay ahead of the indexing below.
  if (!cls.m_TimestepData.IsActive(index)) return;
  const CParticleClassHorizontalData& data = cls.m_TimestepData[index];
  // A row holds a particle id and the number of its value row, so the values are looked up through
  // valueRow and not by the position in m_Rows.
  for (const CParticleClassHorizontalData::SRow& row : data.m_Rows)
    WriteTimestepDataParticle(index, time, value, cls, classNo, row.pid, data.GetValueRow(row.valueRow),
                              callback);
  // Reached only when every row went through; an exception for one particle leaves this class's
  // share of the timestep uncounted.
  _Count(m_TimestepDataStates, index, true);
}

void CFileDriver::ReadTimestepDataParticleClass(size_t index, const tq::CDateTime&, uint64_t, CParticleClass&,
                                                unsigned, ProgressCallback) {
  _Count(m_TimestepDataStates, index, false);
}

void CFileDriver::WriteTimestepDataParticle(size_t, const tq::CDateTime&, uint64_t, const CParticleClass& cls,
                                            unsigned, uint64_t pid, const double*, ProgressCallback) {
  // Each particle id must already be registered with the class. An unknown id throws and so stops
  // the whole class loop, after earlier rows have been handed on.
  if (!cls.m_Particles.m_PIDs.count(pid))
    Fail("invalid PID", __LINE__, "TRK::CFileDriver::WriteTimestepDataParticle");
}

void CFileDriver::WriteTimestepDefiniton(size_t index, const tq::CDateTime&, uint64_t, ProgressCallback) {
  _Count(m_TimestepDefinitionStates, index, true);
}

void CFileDriver::WriteTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                    ProgressCallback callback) {
  if (!m_pTrack) return;
  for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
    if (entry.pClass)
      WriteTimestepDataParticleClass(index, time, value, *entry.pClass, entry.pClass->m_Number, callback);
}

// Runs the base preparation without losing the record states gathered so far: the tables are
// copied before the base call and put back after it. Entries the base adds beyond the old size
// stay as the base left them.
void CFileDriver::PrepareDataAccess() {
  const std::vector<SRecordState> classes = m_ClassStates;
  const std::vector<SRecordState> definitions = m_TimestepDefinitionStates;
  const std::vector<SRecordState> data = m_TimestepDataStates;
  IFileDriver::PrepareDataAccess();
  const auto keep = [this](std::vector<SRecordState>& table, const std::vector<SRecordState>& before) {
    // Growing first keeps the copy inside the table. With 5 old entries and 3 after the base call,
    // the table grows to 5 and all are restored; with 8 after it, the first 5 are restored and the
    // last 3 are left alone.
    if (table.size() < before.size()) table.resize(before.size(), _TableTemplate());
    std::copy(before.begin(), before.end(), table.begin());
  };
  keep(m_TimestepDefinitionStates, definitions);
  keep(m_TimestepDataStates, data);
  // The classes keep their records too, one per class the track holds.
  std::copy(classes.begin(), classes.begin() + std::min(classes.size(), m_ClassStates.size()),
            m_ClassStates.begin());
}

void CFileDriver::UpdateTimestepData(size_t, const tq::CDateTime&, uint64_t, ProgressCallback) {}

// Falls back to the update of the whole timestep; the class, particle id and values are dropped on
// the way.
void CFileDriver::UpdateTimestepDataParticle(size_t index, const tq::CDateTime& time, uint64_t value,
                                             const CParticleClass&, unsigned, uint64_t, const double*,
                                             ProgressCallback callback) {
  UpdateTimestepData(index, time, value, callback);
}

// Writes the timesteps still pending, then the statistics. Write permission is not checked here;
// in WriteTrack that happens in WriteHeader, which runs first.
void CFileDriver::WriteData(ProgressCallback callback) {
  static constexpr const char* kFunction = "TRK::CFileDriver::WriteData";
  if (!m_pTrack) return;
  const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
  const size_t n = inventory.Size();
  // A whole-track save writes every timestep the track holds. A format that
  // writes as it goes wrote each at its finalise.
  if (GetWriteMode() == E_WRITE_WHOLE_TRACK) _EnsureTrackTimestepRecords();
  // Progress is counted in thousandths and kept as a double, so fractions are not lost. With 300
  // timesteps a step is 3.33; adding it truncated to 3 would end at 900 instead of about 1000.
  const double step = n ? 1000.0 / static_cast<double>(n) : 1000.0;
  double progress = 0.0;
  bool cancel = false;
  for (size_t i = 0; i < n; ++i) {
    // The inventory can be longer than the record table, hence the bounds test before the lookup.
    const bool pending = i < m_TimestepDataStates.size() && m_TimestepDataStates[i].write.wanted &&
                         !m_TimestepDataStates[i].write.done;
    if (pending) {
      WriteTimestepData(i, inventory.GetTime(i), inventory.GetValue(i), callback);
      // Counted here as well because a timestep in which no class is active gets no count from
      // WriteTimestepDataParticleClass.
      ++m_TimestepDataStates[i].write.count;
    }
    if (callback) {
      // Timesteps that were skipped advance the progress too, since the step is based on the full
      // inventory.
      progress += step;
      Progress(callback, static_cast<int>(progress), cancel, kFunction);
    }
  }
  WriteStatistics(callback);
  if (cancel) Fail("user chanceled operation!", __LINE__, kFunction);
}

// Reads every timestep in the inventory, whatever its record state says.
void CFileDriver::ReadData(ProgressCallback callback) {
  if (!m_pTrack) return;
  const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
  const size_t n = inventory.Size();
  for (size_t i = 0; i < n; ++i) ReadTimestepData(i, inventory.GetTime(i), inventory.GetValue(i), callback);
  if (callback) {
    bool cancel = false;
    Progress(callback, n ? static_cast<int>(1000.0 / static_cast<double>(n)) : 1000, cancel,
             "TRK::CFileDriver::ReadData");
  }
}

// Loads nothing; it only marks the track as unmodified and reports 0.
int CFileDriver::ReadTrack(CTrack& track, int, ProgressCallback) {
  track.m_Modified = false;
  return 0;
}

// The header comes first, and its write-enabled check throws before any data is handled.
void CFileDriver::WriteTrack(ProgressCallback callback) {
  WriteHeader(callback);
  WriteData(callback);
}

void CFileDriver::WriteHeader(ProgressCallback callback) {
  if (!m_WriteEnabled)
    Fail("not a write-enabled TRK file driver!", __LINE__, "TRK::CFileDriver::WriteHeader");
  if (callback) {
    bool cancel = false;
    bool pause = false;
    callback(-1, &cancel, &pause);
  }
  // Evaluated afresh ahead of each part, so a part that is unwanted or already done is skipped and
  // a repeated call writes only what is left.
  auto pending = [](const SRecordState& state) { return state.write.wanted && !state.write.done; };
  if (pending(m_TrackHeaderState)) WriteTrackHeader(callback);
  if (pending(m_ClassInventoryState)) WriteClassInventory(callback);
  if (pending(m_DateTimeInventoryState)) UpdateDateTimeInventory(callback);
  if (pending(m_ParticleInventoryState)) WriteParticleInventory(callback);
}

void CFileDriver::ReadClassInventory(CTrack&, int, ProgressCallback) { ++m_ClassInventoryState.read.count; }
int CFileDriver::ReadClassVariableList(unsigned, CClassVariableList&, ProgressCallback) {
  return m_ReadEnabled ? 0 : 4;
}
void CFileDriver::WriteVariableDefinition(unsigned, size_t, const CClassVariable&, ProgressCallback) {}
int CFileDriver::ReadVariableDefinition(unsigned, size_t, CClassVariable&, ProgressCallback) {
  return m_ReadEnabled ? 0 : 4;
}
int CFileDriver::ReadVariableStatistics(unsigned, size_t, CClassVariable&, ProgressCallback) {
  return m_ReadEnabled ? 0 : 4;
}
int CFileDriver::ReadDateTimeInventory(int, CDateTimeInventory&, ProgressCallback) { return 0; }
int CFileDriver::ReadTrackHeader(CTrack&, int, ProgressCallback) {
  ++m_TrackHeaderState.read.count;
  return 0;
}
void CFileDriver::Reserved93() {}
void CFileDriver::Reserved94() {}
void CFileDriver::Reserved95() {}

void CFileDriver::ReadTimestepData(size_t index, const tq::CDateTime& time, uint64_t value,
                                   ProgressCallback callback) {
  if (!m_pTrack) return;
  for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes)
    if (entry.pClass)
      ReadTimestepDataParticleClass(index, time, value, *entry.pClass, entry.pClass->m_Number, callback);
}

void CFileDriver::_RequireOpen(const char* function) const {
  if (m_FileMode == -1) Fail("the file is closed: nothing more is written to it", __LINE__, function);
}

// A timestep beyond the end of the record table is announced as not done.
void CFileDriver::_AnnounceTimestep(CFinaliseWaits& waits, size_t index) const {
  waits.Announce(index, index < m_TimestepDataStates.size() && m_TimestepDataStates[index].write.done);
}

void CFileDriver::_WriteWaitingTimesteps(CFinaliseWaits& waits) {
  if (!m_pTrack) return;
  const CDateTimeInventory& inventory = m_pTrack->m_TimestepInventory;
  waits.ForEachWaiting(inventory.Size(), [&](size_t i) {
    // The null callback means these writes report no progress to the user.
    WriteTimestepData(i, inventory.GetTime(i), inventory.GetValue(i), nullptr);
  });
}

// Returns quietly unless the file mode is 0 and the header was both wanted and done; only then is
// a change refused with an exception.
void CFileDriver::_RefuseHeaderChange(const char* function) const {
  if (m_FileMode != 0 || !m_TrackHeaderState.write.wanted || !m_TrackHeaderState.write.done) return;
  throw trkException(("the header of '" + m_FileName +
                      "' is written and this format cannot rewrite it: the track's header, classes and "
                      "variables can no longer change")
                         .c_str(),
                     __FILE_NAME__, __LINE__, function);
}

// An index without a record counts as not written, so changing it is allowed.
void CFileDriver::_RefuseTimestepChange(size_t index, const char* function) const {
  if (m_FileMode != 0 || index >= m_TimestepDataStates.size() || !m_TimestepDataStates[index].write.done)
    return;
  throw trkException(("timestep " + std::to_string(index) + " is written to '" + m_FileName +
                      "' and this format cannot rewrite it: its values can no longer change")
                         .c_str(),
                     __FILE_NAME__, __LINE__, function);
}

// Keeps only a pointer, so the track must outlive the attachment. A track already attached is
// detached first. Counts restart at zero and the tables get one fresh record per timestep and per
// class the track holds at this moment; timesteps added later have no record until one is created.
void CFileDriver::AttachTrack(CTrack& track) {
  if (m_pTrack) DetachTrack();
  m_pTrack = &track;
  for (SRecordState* state :
       {&m_TrackHeaderState, &m_ClassInventoryState, &m_ParticleInventoryState, &m_DateTimeInventoryState}) {
    state->read.count = 0;
    state->write.count = 0;
  }
  const SRecordState entry = _TableTemplate();
  const size_t timesteps = track.m_TimestepInventory.Size();
  m_TimestepDefinitionStates.assign(timesteps, entry);
  m_TimestepDataStates.assign(timesteps, entry);
  m_ClassStates.assign(track.m_Classes.size(), entry);
}

// Drops the pointer and the per-item tables but leaves the track itself alone. For the four single
// records only the counts are reset; this method does not touch their wanted flags.
void CFileDriver::DetachTrack() {
  m_pTrack = nullptr;
  for (SRecordState* state :
       {&m_TrackHeaderState, &m_ClassInventoryState, &m_ParticleInventoryState, &m_DateTimeInventoryState}) {
    state->read.count = 0;
    state->write.count = 0;
  }
  m_ClassStates.clear();
  m_TimestepDefinitionStates.clear();
  m_TimestepDataStates.clear();
}

// The default extension is held without its dot. With "trk" as the extension, "out.v2/run" has its
// slash at 6, the search starts at 7 and finds no dot, giving "out.v2/run.trk". "run.v2" already
// has a dot and is returned unchanged.
std::string CFileDriver::CompleteFileName(const std::string& name) const {
  // Only the file name counts: a dot in a folder name is no extension.
  const size_t slash = name.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (m_DefaultExtension.empty() || name.find('.', start) != std::string::npos) return name;
  return name + "." + m_DefaultExtension;
}

int CFileDriver::GetFileDetail(int id, void** value, int length) {
  auto putInt = [value](int v) {
    *static_cast<int*>(*value) = v;
    return 0;
  };
  auto putText = [value, length](const std::string& text) {
    if (length < 0 || text.size() > static_cast<size_t>(length)) return 1;
    std::memcpy(*value, text.c_str(), text.size() + 1);
    return 0;
  };
  // The helpers above write through *value, so this test has to run before either is called. A
  // null pointer gives the same 100 as an unknown id, while 0 means the value was delivered.
  if (!value || !*value) return 100;
  switch (static_cast<unsigned>(id)) {
    case 0x20000001:
      return putInt(m_FormatID);
    case 0x20000002:
      return putInt(m_MaxTracksPerFile);
    case 0x20000003:
      return putInt(GetTrackCount());
    case 0x20000004:
      return putText(m_Description);
    case 0x20000005:
      return putText(m_DefaultExtension);
    case 0x20000006:
      return putInt(m_WriteEnabled ? 1 : 0);
    case 0x20000007:
      return putInt(m_ReadEnabled ? 1 : 0);
    case 0x20000008:
      return putInt(m_FileMergeAvailable ? 1 : 0);
    case 0x20000009:
      return putInt(m_PrimaryEngineSupport);
    case 0x2020000A:
      return putInt(m_FileFormatType);
    case 0x20C0000B:
      return putText(m_TextID);
    default:
      return 100;
  }
}

}  // namespace TRK
