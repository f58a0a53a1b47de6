// CTrack::ImportTrack: merges a source track into this one, timestep by
// timestep and class by class inside, finalising each timestep in both tracks
// once every class is copied, so that a target that writes as it goes writes
// whole timesteps and both can work with a window of timesteps in memory.
#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "trk/trkBase/trkBase.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"

namespace TRK {

namespace {
constexpr const char* kFunction = "TRK::CTrack::ImportTrack";

[[noreturn]] void Fail(const char* message, int line) {
  throw trkException(message, __FILE_NAME__, line, kFunction);
}

void MarkWriteDone(SRecordState& state) {
  if (state.write.wanted) state.write.done = true;
}

bool Written(const SRecordState& state) { return state.write.wanted && state.write.done; }

// Marks the class record at position wanted or unwanted. A database written
// as it goes lists a class that a later merge brings only with the rows of
// its first timestep: until the merge has reached them its record is
// unwanted, so that closing the track after a merge cut short writes the
// classes the program added and not those the merge did not reach.
void WantClassRecord(IFileDriver& driver, size_t position, bool wanted) {
  if (position < driver.m_ClassStates.size()) driver.m_ClassStates[position].write.wanted = wanted;
}

// Whether a target class joins the source class of its name. An empty
// description is one the class's format could not hold (an XML file holds
// none, so its classes read back without one): it does not count against the
// other part's, and the joined class takes that one (see TakeDescription).
bool Joins(const CParticleClass& target, const CParticleClass& source) {
  if (target.m_Description.empty() || source.m_Description.empty())
    return target.IsEqualBesidesDescription(source);
  return target.IsEqual(source);
}

// Refuses a source the target cannot take (another projection, a class of
// its name with other attributes) before anything changes; gives the source
// classes the target lacks.
std::vector<const CParticleClass*> CheckJoin(const CTrack& target, const CTrack& source) {
  if (!target.m_Projection.empty() && target.m_Projection != source.m_Projection)
    Fail("can not merge tracks with different projections!", __LINE__);
  std::vector<const CParticleClass*> newClasses;
  for (const CTrack::SClassEntry& entry : source.m_Classes) {
    size_t position = 0;
    if (!target.FindParticleClass(entry.pClass->m_Name, &position))
      newClasses.push_back(entry.pClass);
    else if (!Joins(*target.m_Classes[position].pClass, *entry.pClass))
      Fail("particel class with same name but different attributes exists already", __LINE__);
  }
  return newClasses;
}

void TakeDescription(CParticleClass& target, const CParticleClass& source) {
  if (target.m_Description.empty()) target.m_Description = source.m_Description;
}

// The track database adds classes, timesteps and rows to a file it has
// written; the other formats that write as they go write each record once.
bool ExtendsWrittenFile(const IFileDriver& driver) {
  return driver.GetFormatID() == 2 && driver.GetTextID() == "BINARY";
}

// The database lists each timestep with its rows and states in its track row
// the timesteps it lists: the target's expected count there follows the
// timesteps the merge has reached, so that a merge cut short states what the
// file holds.
bool ListsStepsAsReached(const CTrack& target) {
  const IFileDriver* driver = target.m_pFileDriver;
  return driver && target.m_OpenState != CTrack::E_OPEN_READ &&
         driver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES && ExtendsWrittenFile(*driver);
}

// Whether the target writes as it goes and its file has written the header or
// the class inventory.
bool WroteHeader(const CTrack& target) {
  const IFileDriver* driver = target.m_pFileDriver;
  return driver && target.m_OpenState != CTrack::E_OPEN_READ &&
         driver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES &&
         (Written(driver->m_TrackHeaderState) || Written(driver->m_ClassInventoryState));
}

// A merge into a target that holds timesteps: the source's timesteps are
// found in the target by their times, new ones are appended after its latest
// one. Everything that could refuse the merge is checked before the target
// changes or its driver writes anything. Fills the target class of each
// source class and the target index of each source timestep, and gives the
// timesteps the database wrote whose rows changed since (to be written whole).
void JoinLaterMerge(CTrack& target, CTrack& source, std::vector<CParticleClass*>& targets,
                    std::vector<size_t>& stepIndex, std::vector<size_t>& unreached, std::set<size_t>& changed) {
  const std::vector<const CParticleClass*> newClasses = CheckJoin(target, source);

  CDateTimeInventory& inventory = target.m_TimestepInventory;
  const CDateTimeInventory& sourceSteps = source.m_TimestepInventory;
  // The source's timesteps in time order (a file may list them otherwise):
  // new ones follow the target's latest timestep in that order.
  std::vector<size_t> byTime(sourceSteps.Size());
  for (size_t t = 0; t < byTime.size(); ++t) byTime[t] = t;
  std::stable_sort(byTime.begin(), byTime.end(), [&sourceSteps](size_t a, size_t b) {
    return sourceSteps.GetTime(a) < sourceSteps.GetTime(b);
  });
  stepIndex.assign(sourceSteps.Size(), 0);
  std::vector<bool> isNew(sourceSteps.Size(), false);
  size_t next = inventory.Size();
  // A target whose file has its header but no timestep yet takes any.
  bool hasLatest = inventory.Size() > 0;
  tq::CDateTime latest = hasLatest ? inventory.Max() : tq::CDateTime();
  for (const size_t t : byTime) {
    const tq::CDateTime& time = sourceSteps.GetTime(t);
    size_t index = 0;
    if (inventory.Find(time, index, CDateTimeInventory::E_FIND_EXACT)) {
      stepIndex[t] = index;
      continue;
    }
    if (hasLatest && !(latest < time))
      Fail(("can not merge timestep " + DateTimeToText(time) +
            ": it lies before the latest timestep of the target track")
               .c_str(),
           __LINE__);
    latest = time;
    hasLatest = true;
    stepIndex[t] = next++;
    isNew[t] = true;
  }

  IFileDriver* driver = target.m_pFileDriver;
  const bool writes = driver && target.m_OpenState != CTrack::E_OPEN_READ &&
                      driver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES;
  const bool extends = writes && ExtendsWrittenFile(*driver);
  const bool inventoryWritten =
      writes && (Written(driver->m_ClassInventoryState) || Written(driver->m_TrackHeaderState));
  if (writes && !extends) {
    if (inventoryWritten && !newClasses.empty())
      Fail(("can not merge particle class '" + newClasses.front()->m_Name +
            "': the target file has written its class inventory already")
               .c_str(),
           __LINE__);
    // The header states the expected timesteps: a reader sizes the track by them.
    if (Written(driver->m_TrackHeaderState))
      for (size_t t = 0; t < stepIndex.size(); ++t)
        if (isNew[t] && stepIndex[t] >= static_cast<size_t>(std::max(target.m_ExpectedTimestepCount, 0)))
          Fail(("can not merge timestep " + DateTimeToText(sourceSteps.GetTime(t)) +
                ": the target file has written its header for " +
                std::to_string(target.m_ExpectedTimestepCount) + " timesteps already")
                   .c_str(),
               __LINE__);
    for (size_t t = 0; t < stepIndex.size(); ++t)
      if (!isNew[t] && stepIndex[t] < driver->m_TimestepDataStates.size() &&
          Written(driver->m_TimestepDataStates[stepIndex[t]]))
        Fail(("can not merge timestep " + DateTimeToText(sourceSteps.GetTime(t)) +
              ": the target file has written it already")
                 .c_str(),
             __LINE__);
  }

  // The merge is accepted: the target takes the source's classes and timesteps.
  target.m_EngineName = source.m_EngineName;
  if (target.m_Projection.empty()) target.m_Projection = source.m_Projection;
  if (target.m_OpenState == CTrack::E_OPEN_NEW) target.m_OpenState = CTrack::E_OPEN_WRITE;
  source.m_OpenState = CTrack::E_OPEN_READ;

  const CParticleClassVerticalData* model =
      target.m_Classes.empty() ? nullptr : &target.m_Classes.front().pClass->m_TimestepData;
  const int finaliseMode = model ? model->m_FinaliseMode : 1;
  const size_t window = model ? model->m_Window : std::numeric_limits<size_t>::max();
  for (const CTrack::SClassEntry& entry : source.m_Classes) {
    size_t position = 0;
    if (!target.FindParticleClass(entry.pClass->m_Name, &position)) {
      target.AddParticleClassCopy(*entry.pClass, nullptr);
      position = target.m_Classes.size() - 1;
      // A new class keeps the window of timesteps in memory that the others keep.
      CParticleClassVerticalData& data = target.m_Classes[position].pClass->m_TimestepData;
      data.m_FinaliseMode = finaliseMode;
      data.m_Window = window;
    } else {
      TakeDescription(*target.m_Classes[position].pClass, *entry.pClass);
    }
    targets.push_back(target.m_Classes[position].pClass);
  }
  const size_t held = inventory.Size();
  for (const size_t t : byTime)
    if (isNew[t]) inventory.Insert(sourceSteps.GetTime(t), sourceSteps.GetValue(t));
  const size_t count = inventory.Size();
  // The merge leaves the track expecting the timesteps it holds, as a track
  // read from a file expects its own; the database written as it goes states
  // them as the merge reaches them. A format that has written its header for
  // its expected count keeps that count.
  if (writes && !extends)
    target.m_ExpectedTimestepCount = std::max(target.m_ExpectedTimestepCount, static_cast<int>(count));
  else
    target.m_ExpectedTimestepCount = static_cast<int>(extends ? held : count);
  target.GrowTimestepRoom(count);
  for (CTrack::SClassEntry& entry : target.m_Classes) entry.pClass->m_UpdateStatistics = true;
  target.m_Modified = true;
  if (!driver) return;

  // The driver's records grow with the track; those of timesteps that the
  // database writes again are pending once more, and their slots take rows again.
  const SRecordState entry{SRecordHalf{driver->IsReadEnabled(), true, 0}, SRecordHalf{true, false, 0}};
  if (driver->m_ClassStates.size() < target.m_Classes.size())
    driver->m_ClassStates.resize(target.m_Classes.size(), entry);
  if (extends && inventoryWritten)
    for (size_t position = target.m_Classes.size() - newClasses.size(); position < target.m_Classes.size();
         ++position) {
      WantClassRecord(*driver, position, false);
      unreached.push_back(position);
    }
  if (driver->m_TimestepDefinitionStates.size() < count)
    driver->m_TimestepDefinitionStates.resize(count, entry);
  if (driver->m_TimestepDataStates.size() < count) driver->m_TimestepDataStates.resize(count, entry);
  if (extends)
    for (size_t t = 0; t < stepIndex.size(); ++t) {
      if (isNew[t]) continue;
      SRecordHalf& record = driver->m_TimestepDataStates[stepIndex[t]].write;
      if (record.count > 0 && !record.done) changed.insert(stepIndex[t]);
      record.done = false;
      // Every class: one finalised again must not stay queued twice.
      for (CTrack::SClassEntry& entry : target.m_Classes) entry.pClass->m_TimestepData.Reopen(stepIndex[t]);
    }
  if (!writes) return;

  // The database writes a class it has not written yet and each new
  // timestep with the first timestep's rows, in the transaction of that
  // timestep: a merge cancelled or cut short lists nothing it did not reach.
  driver->BeginTransaction();
  if (!Written(driver->m_TrackHeaderState) && driver->m_TrackHeaderState.write.wanted)
    driver->WriteTrackHeader(nullptr);
  if (!inventoryWritten && driver->m_ClassInventoryState.write.wanted &&
      !driver->m_ClassInventoryState.write.done)
    driver->WriteClassInventory(nullptr);
  if (!extends)
    for (const size_t t : byTime)
      if (isNew[t])
        driver->WriteTimestepDefiniton(stepIndex[t], inventory.GetTime(stepIndex[t]),
                                       inventory.GetValue(stepIndex[t]), nullptr);
  MarkWriteDone(driver->m_TrackHeaderState);
  MarkWriteDone(driver->m_ClassInventoryState);
  MarkWriteDone(driver->m_DateTimeInventoryState);
  driver->CommitTransaction();
}

// A timestep the database wrote, that a later merge brings rows to, is
// written again with the rows of the part's particles alone: the file keeps
// the others, and the write replaces the rows of those particles there. So a
// merge costs the rows it brings, whatever the file holds. Before the part's
// rows are copied, each class's timestep holds the rows its file or its
// memory holds of the part's particles (a particle's row there is replaced,
// which leaves the statistics as they were, as any replaced row; the others
// are new and counted). A timestep the track let go of reads those rows back
// from the file; one the track holds sets its rows aside and takes them back,
// with the part's, once the timestep is written. One let go of that the
// track still holds when the merge completes (the merge ended there) reads
// its other rows back then, so that it is held with every row and a change
// there reaches the file.
class CPartRows {
 public:
  CPartRows(CTrack& target, size_t index) : m_Target(target), m_Index(index) {}
  CPartRows(const CPartRows&) = delete;
  CPartRows& operator=(const CPartRows&) = delete;

  // Before the rows of timestep t of the source are copied into the
  // target's timestep m_Index. partial gathers the timesteps let go of that
  // now hold the part's particles only. A timestep whose rows changed since
  // the database wrote it (changed) is written whole, as the change needs.
  void Begin(CTrack& source, size_t t, const std::vector<CParticleClass*>& targets,
             const std::set<size_t>& changed, std::vector<std::pair<CParticleClass*, size_t>>& partial) {
    IFileDriver& driver = *m_Target.m_pFileDriver;
    if (m_Index >= driver.m_TimestepDataStates.size() || driver.m_TimestepDataStates[m_Index].write.count == 0)
      return;
    // The target PIDs of the part's particles at t, by target class.
    std::map<const CParticleClass*, std::vector<uint64_t>> listed;
    for (size_t c = 0; c < source.m_Classes.size() && c < targets.size(); ++c) {
      CParticleClass& sourceClass = *source.m_Classes[c].pClass;
      sourceClass.m_TimestepData.Prepare(t);
      std::vector<uint64_t>& pids = listed[targets[c]];
      for (const CParticleClassHorizontalData::SRow& row : sourceClass.m_TimestepData[t].m_Rows) {
        uint64_t number = 0;
        int sourceNumber = 0;
        // A particle the source does not know fails the copy that follows.
        if (sourceClass.m_Particles.FindNumber(row.pid, number, sourceNumber))
          pids.push_back(targets[c]->m_Particles.Insert(number, sourceNumber));
      }
    }
    const CDateTimeInventory& inventory = m_Target.m_TimestepInventory;
    for (CTrack::SClassEntry& entry : m_Target.m_Classes) {
      CParticleClass& cls = *entry.pClass;
      CParticleClassVerticalData& data = cls.m_TimestepData;
      if (m_Index >= data.m_Slots.size()) continue;
      const std::vector<uint64_t>& pids = listed[&cls];
      if (data.m_Slots[m_Index].state == CParticleClassVerticalData::E_SLOT_EMPTY) {
        data.Prepare(m_Index);
        partial.emplace_back(&cls, m_Index);
        if (pids.empty()) continue;
        // The driver reads back the rows of the particles the timestep lists.
        CParticleClassHorizontalData& rows = data[m_Index];
        const std::vector<double> none(rows.m_ValuesPerRow, kTrkDeleteValue);
        for (const uint64_t pid : pids)
          if (rows.FindRow(pid) < 0) rows.SetValues(pid, none.data());
        driver.ReadTimestepDataParticleClass(m_Index, inventory.GetTime(m_Index), inventory.GetValue(m_Index),
                                             cls, cls.m_Number, nullptr);
      } else if (data.IsActive(m_Index) && changed.count(m_Index) == 0) {
        std::unique_ptr<CParticleClassHorizontalData> held(data.m_Slots[m_Index].data);
        data.m_Slots[m_Index] = CParticleClassVerticalData::SSlot{CParticleClassVerticalData::E_SLOT_EMPTY, nullptr};
        data.Prepare(m_Index);
        CParticleClassHorizontalData& rows = data[m_Index];
        if (rows.m_ValuesPerRow != held->m_ValuesPerRow) {
          delete data.m_Slots[m_Index].data;
          data.m_Slots[m_Index].data = held.release();
          continue;
        }
        for (const uint64_t pid : pids) {
          const int64_t at = held->FindRow(pid);
          if (at >= 0 && rows.FindRow(pid) < 0) rows.SetValues(pid, held->GetValueRow(static_cast<size_t>(at)));
        }
        m_Held.push_back({&cls, std::move(held)});
      }
    }
  }

  // The target has finalised (and written) the timestep: a timestep the
  // track holds takes back its rows, with the part's in them.
  void Finalised() {
    for (SHeld& held : m_Held) {
      CParticleClassVerticalData& data = held.cls->m_TimestepData;
      if (!data.IsActive(m_Index)) continue;
      std::unique_ptr<CParticleClassHorizontalData> part(data.m_Slots[m_Index].data);
      CParticleClassHorizontalData& rows = *held.rows;
      for (const CParticleClassHorizontalData::SRow& row : part->m_Rows) {
        const double* values = part->GetValueRow(row.valueRow);
        const int64_t at = rows.FindRow(row.pid);
        if (at >= 0)
          std::copy(values, values + rows.m_ValuesPerRow, rows.GetValueRow(static_cast<size_t>(at)));
        else
          rows.SetValues(row.pid, values);
      }
      rows.m_Modified = rows.m_Modified || part->m_Modified;
      rows.m_AsRead = false;
      rows.Sort();
      data.m_Slots[m_Index].data = held.rows.release();
    }
    m_Held.clear();
  }

  // The merge completed: a timestep let go of that it ended at, which the
  // track holds, reads back every row the file holds there.
  static void Complete(CTrack& target, const std::vector<std::pair<CParticleClass*, size_t>>& partial) {
    IFileDriver& driver = *target.m_pFileDriver;
    const CDateTimeInventory& inventory = target.m_TimestepInventory;
    for (const auto& [cls, index] : partial) {
      CParticleClassVerticalData& data = cls->m_TimestepData;
      if (!data.IsActive(index)) continue;
      std::unique_ptr<CParticleClassHorizontalData> part(data.m_Slots[index].data);
      data.m_Slots[index] = CParticleClassVerticalData::SSlot{CParticleClassVerticalData::E_SLOT_EMPTY, nullptr};
      driver.ReadTimestepDataParticleClass(index, inventory.GetTime(index), inventory.GetValue(index), *cls,
                                           cls->m_Number, nullptr);
      if (data.IsActive(index)) data[index].m_Modified = part->m_Modified;
    }
  }

 private:
  struct SHeld {
    CParticleClass* cls;
    std::unique_ptr<CParticleClassHorizontalData> rows;
  };
  CTrack& m_Target;
  const size_t m_Index;
  std::vector<SHeld> m_Held;
};

// What a merge that does not complete (cancelled, refused by its file, or
// failed) gives back, so that the track keeps the timesteps the merge
// finished, each with every class's rows, and nothing more of the part: the
// rows copied into the timestep it was at and the timesteps it had not
// reached go, and the track holds there what it held before. A later merge
// that finished no timestep leaves the track as it was; a first one keeps the
// header and classes it took (a format that writes as it goes has them).
// Otherwise the model's next timesteps would follow timesteps its file never
// lists, and a save would write the part's rows the merge never finished.
class CMergeUndo {
 public:
  CMergeUndo(CTrack& target, bool later, const std::vector<size_t>& unreached)
      : m_Target(target),
        m_Later(later),
        m_Unreached(unreached),
        m_Held(target.m_TimestepInventory.Size()),
        m_Engine(target.m_EngineName),
        m_Projection(target.m_Projection),
        m_OpenState(target.m_OpenState),
        m_Modified(target.m_Modified),
        m_Expected(target.m_ExpectedTimestepCount),
        m_Room(target.m_TimestepRoom),
        m_Inventory(target.m_TimestepInventory),
        m_ClassCounter(target.m_ClassCounter),
        m_ClassCount(target.m_Classes.size()) {
    for (const CTrack::SClassEntry& entry : target.m_Classes) {
      SClassBefore before{entry.pClass,
                          entry.pClass->m_Description,
                          entry.pClass->m_UpdateStatistics,
                          entry.pClass->m_TimestepData.m_FinalisedQueue,
                          {}};
      for (const CParticleClassVerticalData::SSlot& slot : entry.pClass->m_TimestepData.m_Slots)
        before.slots.push_back(slot.state);
      m_ClassesBefore.push_back(std::move(before));
    }
    if (const IFileDriver* driver = target.m_pFileDriver) {
      m_ClassStates = driver->m_ClassStates;
      m_Definitions = driver->m_TimestepDefinitionStates;
      m_Data = driver->m_TimestepDataStates;
      m_Header = {driver->m_TrackHeaderState, driver->m_ClassInventoryState, driver->m_ParticleInventoryState,
                  driver->m_DateTimeInventoryState};
    }
  }

  // Before the merge copies into the target's timestep `index`.
  void BeginStep(size_t index) {
    m_Step = index;
    m_InStep = true;
    m_StepExpected = m_Target.m_ExpectedTimestepCount;
    m_StepClasses.clear();
    for (const CTrack::SClassEntry& entry : m_Target.m_Classes) {
      CParticleClass& cls = *entry.pClass;
      const CParticleClassVerticalData& data = cls.m_TimestepData;
      SStepClass before{&cls,
                        CParticleClassVerticalData::E_SLOT_EMPTY,
                        nullptr,
                        {},
                        cls.m_Particles.Size(),
                        cls.m_Particles.m_Counter,
                        cls.m_Particles.m_MaxNumber,
                        cls.m_Particles.m_MaxNumberSource,
                        cls.m_Particles.m_MinNumber,
                        cls.m_Particles.m_MinNumberSource};
      if (index < data.m_Slots.size()) {
        before.state = data.m_Slots[index].state;
        if (data.IsActive(index)) before.rows.reset(new CParticleClassHorizontalData(data[index]));
      }
      for (const CClassVariable& variable : cls.m_Variables.m_Variables)
        before.statistics.push_back(variable.m_Statistics);
      m_StepClasses.push_back(std::move(before));
    }
  }

  // Before the target finalises timestep `index`: a timestep of the track's
  // window that the finalise will let go of keeps its rows here, so that a
  // merge that does not complete can hold it again.
  void BeforeFinalise(size_t index) {
    for (const SClassBefore& before : m_ClassesBefore) {
      const CParticleClassVerticalData& data = before.cls->m_TimestepData;
      const std::deque<size_t>& queue = data.m_FinalisedQueue;
      if (data.m_FinaliseMode != 2 || !data.IsActive(index) || queue.empty() ||
          queue.size() < data.m_Window || std::find(queue.begin(), queue.end(), index) != queue.end())
        continue;
      const size_t oldest = queue.front();
      if (!data.IsActive(oldest) ||
          std::find(before.queue.begin(), before.queue.end(), oldest) == before.queue.end())
        continue;
      std::unique_ptr<CParticleClassHorizontalData>& kept = m_Kept[{before.cls, oldest}];
      if (!kept) kept.reset(new CParticleClassHorizontalData(data[oldest]));
    }
  }

  // The target finalised timestep `index`: it stays.
  void FinishStep(size_t index) {
    m_InStep = false;
    m_Finished.push_back(index);
  }

  CMergeUndo(const CMergeUndo&) = delete;
  CMergeUndo& operator=(const CMergeUndo&) = delete;
  ~CMergeUndo() {
    if (m_Complete) return;
    // Runs while the merge's failure leaves: a failure of its own must not
    // end the program.
    try {
      _Undo();
    } catch (...) {
    }
  }

  // A first merge passed its checks: it keeps the header and classes it takes.
  void Accept() { m_Accepted = true; }
  // The merge completed: the track keeps all of it.
  void Complete() { m_Complete = true; }

 private:
  // The merge ends without completing.
  void _Undo() {
    if (m_InStep) _UndoStep();
    _RestoreClosedSlots();
    if ((m_Later || !m_Accepted) && m_Finished.empty()) {
      _RestoreAll();
      return;
    }
    IFileDriver* driver = m_Target.m_pFileDriver;
    // The timesteps kept: those the target held and the new ones finished,
    // which the merge reaches in index order.
    size_t keep = m_Later ? m_Held : 0;
    for (const size_t index : m_Finished) keep = std::max(keep, index + 1);
    CDateTimeInventory& inventory = m_Target.m_TimestepInventory;
    if (keep < inventory.Size()) {
      CDateTimeInventory kept;
      kept.m_Specification = inventory.m_Specification;
      for (size_t t = 0; t < keep; ++t) kept.Insert(inventory.GetTime(t), inventory.GetValue(t));
      // The current timestep is the last one inserted that the track keeps:
      // the last new timestep the merge finished, as after a whole merge of
      // those, else the one before the merge.
      if (keep == m_Held && m_Inventory.m_CurrentTimestep >= 0 &&
          static_cast<size_t>(m_Inventory.m_CurrentTimestep) < keep)
        kept.m_CurrentTimestep = m_Inventory.m_CurrentTimestep;
      for (CTrack::SClassEntry& entry : m_Target.m_Classes) {
        std::vector<CParticleClassVerticalData::SSlot>& slots = entry.pClass->m_TimestepData.m_Slots;
        for (size_t t = keep; t < slots.size(); ++t) {
          if (slots[t].state != CParticleClassVerticalData::E_SLOT_ACTIVE) continue;
          delete slots[t].data;
          slots[t] = CParticleClassVerticalData::SSlot{CParticleClassVerticalData::E_SLOT_EMPTY, nullptr};
        }
      }
      if (driver) {
        _RestoreRecords(driver->m_TimestepDefinitionStates, m_Definitions, keep, *driver);
        _RestoreRecords(driver->m_TimestepDataStates, m_Data, keep, *driver);
      }
      inventory = kept;
    }
    if (m_Later) _GiveBackRoom(keep);
    // A timestep the target held that the merge did not finish keeps the
    // record it had, unless the merge wrote it meanwhile (a change waiting
    // for the next timestep's write): its record then says it is written, or
    // a later change there would wait for a write that never comes.
    if (driver)
      for (size_t t = 0; t < m_Held && t < m_Data.size() && t < driver->m_TimestepDataStates.size(); ++t)
        if (std::find(m_Finished.begin(), m_Finished.end(), t) == m_Finished.end() &&
            !(driver->m_TimestepDataStates[t].write.done && !m_Data[t].write.done))
          driver->m_TimestepDataStates[t] = m_Data[t];
    const bool writes = driver && m_Target.m_OpenState != CTrack::E_OPEN_READ &&
                        driver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES;
    if (writes) _LetGoOfRewrittenSteps(*driver);
    _RequeueHeldSteps(writes);
    // The track expects the timesteps it holds, as after a whole merge; a
    // format that wrote its header for more keeps that count.
    if (!writes || ListsStepsAsReached(m_Target))
      m_Target.m_ExpectedTimestepCount = static_cast<int>(keep);
    else if (m_Later)
      m_Target.m_ExpectedTimestepCount = std::max(m_Expected, static_cast<int>(keep));
    // The classes the merge brought are the track's, written with its first
    // finished timestep.
    if (driver && !m_Finished.empty())
      for (const size_t position : m_Unreached) WantClassRecord(*driver, position, true);
    m_Target.m_Modified = true;
  }

  struct SClassBefore {
    CParticleClass* cls;
    std::string description;
    bool updateStatistics;
    std::deque<size_t> queue;
    std::vector<int> slots;
  };
  struct SStepClass {
    CParticleClass* cls;
    int state;
    std::unique_ptr<CParticleClassHorizontalData> rows;
    std::vector<CSimpleStatisticsInfo<double, uint64_t>> statistics;
    size_t particles;
    uint64_t counter;
    uint64_t maxNumber;
    int maxSource;
    uint64_t minNumber;
    int minSource;
  };

  // The timestep the merge was at holds what it held before: its rows, the
  // particles and the variables' statistics of every class.
  void _UndoStep() {
    for (SStepClass& before : m_StepClasses) {
      CParticleClass& cls = *before.cls;
      std::vector<CParticleClassVerticalData::SSlot>& slots = cls.m_TimestepData.m_Slots;
      if (m_Step < slots.size()) {
        delete slots[m_Step].data;
        slots[m_Step].data = before.rows.release();
        slots[m_Step].state = slots[m_Step].data ? before.state : CParticleClassVerticalData::E_SLOT_EMPTY;
      }
      CParticleIndexMap& particles = cls.m_Particles;
      particles.Truncate(before.particles);
      particles.m_Counter = before.counter;
      particles.m_MaxNumber = before.maxNumber;
      particles.m_MaxNumberSource = before.maxSource;
      particles.m_MinNumber = before.minNumber;
      particles.m_MinNumberSource = before.minSource;
      std::vector<CClassVariable>& variables = cls.m_Variables.m_Variables;
      for (size_t k = 0; k < variables.size() && k < before.statistics.size(); ++k)
        variables[k].m_Statistics = before.statistics[k];
    }
    m_Target.m_ExpectedTimestepCount = m_StepExpected;
    m_InStep = false;
  }

  // A timestep the merge reopened (one the track had let go of) and did not
  // finish is let go of again.
  void _RestoreClosedSlots() {
    for (const SClassBefore& before : m_ClassesBefore) {
      std::vector<CParticleClassVerticalData::SSlot>& slots = before.cls->m_TimestepData.m_Slots;
      for (size_t t = 0; t < before.slots.size() && t < slots.size(); ++t)
        if ((before.slots[t] == CParticleClassVerticalData::E_SLOT_CLOSED ||
             before.slots[t] == CParticleClassVerticalData::E_SLOT_RELEASED) &&
            slots[t].state == CParticleClassVerticalData::E_SLOT_EMPTY && !slots[t].data)
          slots[t].state = before.slots[t];
    }
  }

  // A timestep the track had let go of that the merge reopened, finished and
  // wrote holds only the part's rows: the others are in the file alone. It is
  // let go of again, so that a change there is refused as before the merge
  // instead of taken by a row that is not there and never written.
  void _LetGoOfRewrittenSteps(const IFileDriver& driver) {
    for (const size_t t : m_Finished) {
      if (t >= driver.m_TimestepDataStates.size() || !driver.m_TimestepDataStates[t].write.done) continue;
      for (const SClassBefore& before : m_ClassesBefore) {
        if (t >= before.slots.size() || (before.slots[t] != CParticleClassVerticalData::E_SLOT_CLOSED &&
                                         before.slots[t] != CParticleClassVerticalData::E_SLOT_RELEASED))
          continue;
        CParticleClassVerticalData& data = before.cls->m_TimestepData;
        if (t >= data.m_Slots.size()) continue;
        delete data.m_Slots[t].data;
        data.m_Slots[t] = CParticleClassVerticalData::SSlot{before.slots[t], nullptr};
        std::deque<size_t>& queue = data.m_FinalisedQueue;
        queue.erase(std::remove(queue.begin(), queue.end(), t), queue.end());
      }
    }
  }

  // A timestep of the track's window that the merge reopened and did not
  // finish takes its place in the window again, ahead of those finalised
  // since, so that the track lets it go when it would have without the merge.
  // A timestep of the window that the finalise of an earlier one let go of
  // is held again: the merge finished no timestep after it, so without the
  // merge the track would still hold it.
  void _RequeueHeldSteps(bool letGo) {
    const size_t lastFinished =
        m_Finished.empty() ? 0 : *std::max_element(m_Finished.begin(), m_Finished.end());
    for (const SClassBefore& before : m_ClassesBefore) {
      CParticleClassVerticalData& data = before.cls->m_TimestepData;
      std::deque<size_t>& queue = data.m_FinalisedQueue;
      for (auto& [key, rows] : m_Kept) {
        const size_t t = key.second;
        if (key.first != before.cls || !rows || t <= lastFinished || t >= data.m_Slots.size() ||
            data.m_Slots[t].state != CParticleClassVerticalData::E_SLOT_RELEASED)
          continue;
        delete data.m_Slots[t].data;
        data.m_Slots[t] =
            CParticleClassVerticalData::SSlot{CParticleClassVerticalData::E_SLOT_ACTIVE, rows.release()};
      }
      for (auto t = before.queue.rbegin(); t != before.queue.rend(); ++t)
        if (data.IsActive(*t) && std::find(m_Finished.begin(), m_Finished.end(), *t) == m_Finished.end() &&
            std::find(queue.begin(), queue.end(), *t) == queue.end())
          queue.push_front(*t);
      // Past the window now, the timesteps the merge finished, and wrote as
      // it went, are let go first, as the model's next finalise would have.
      while (letGo && queue.size() > data.m_Window) {
        const auto finished = std::find_if(queue.begin(), queue.end(), [&](size_t t) {
          return std::find(m_Finished.begin(), m_Finished.end(), t) != m_Finished.end();
        });
        if (finished == queue.end()) break;
        const size_t t = *finished;
        queue.erase(finished);
        if (!data.IsActive(t)) continue;
        delete data.m_Slots[t].data;
        data.m_Slots[t] =
            CParticleClassVerticalData::SSlot{CParticleClassVerticalData::E_SLOT_RELEASED, nullptr};
      }
    }
  }

  // The room a later merge gave for the part's timesteps goes with those it
  // did not keep: every class has room for the timesteps it had room for and
  // those the track keeps, a class the merge brought for the track's room,
  // so that a step past them is refused as without the merge.
  void _GiveBackRoom(size_t keep) {
    const size_t room = std::max(m_Room, keep);
    for (CTrack::SClassEntry& entry : m_Target.m_Classes) {
      size_t classRoom = room;
      for (const SClassBefore& before : m_ClassesBefore)
        if (before.cls == entry.pClass) classRoom = std::max(before.slots.size(), keep);
      std::vector<CParticleClassVerticalData::SSlot>& slots = entry.pClass->m_TimestepData.m_Slots;
      for (size_t t = classRoom; t < slots.size(); ++t) delete slots[t].data;
      if (slots.size() > classRoom) slots.resize(classRoom);
    }
    m_Target.m_TimestepRoom = room;
  }

  static void _RestoreRecords(std::vector<SRecordState>& table, const std::vector<SRecordState>& before,
                              size_t from, const IFileDriver& driver) {
    const SRecordState entry{SRecordHalf{driver.IsReadEnabled(), true, 0}, SRecordHalf{true, false, 0}};
    for (size_t t = from; t < table.size(); ++t) table[t] = t < before.size() ? before[t] : entry;
  }

  void _RestoreAll() {
    while (m_Target.m_Classes.size() > m_ClassCount) {
      CTrack::SClassEntry& entry = m_Target.m_Classes.back();
      if (!entry.borrowed) delete entry.pClass;
      m_Target.m_Classes.pop_back();
    }
    m_Target.m_ClassCounter = m_ClassCounter;
    for (const SClassBefore& before : m_ClassesBefore) {
      before.cls->m_Description = before.description;
      before.cls->m_UpdateStatistics = before.updateStatistics;
      before.cls->m_TimestepData.m_FinalisedQueue = before.queue;
      // The room the merge gave the class goes with it: a step past the room
      // the class had is refused as before the merge.
      std::vector<CParticleClassVerticalData::SSlot>& slots = before.cls->m_TimestepData.m_Slots;
      for (size_t t = before.slots.size(); t < slots.size(); ++t) delete slots[t].data;
      if (slots.size() > before.slots.size()) slots.resize(before.slots.size());
    }
    m_Target.m_TimestepRoom = m_Room;
    m_Target.m_EngineName = m_Engine;
    m_Target.m_Projection = m_Projection;
    m_Target.m_OpenState = m_OpenState;
    m_Target.m_Modified = m_Modified;
    m_Target.m_ExpectedTimestepCount = m_Expected;
    m_Target.m_TimestepInventory = m_Inventory;
    IFileDriver* driver = m_Target.m_pFileDriver;
    if (!driver) return;
    driver->m_ClassStates = m_ClassStates;
    driver->m_TimestepDefinitionStates = m_Definitions;
    driver->m_TimestepDataStates = m_Data;
    // Records the merge marked written without writing them (a write counts).
    SRecordState* header[] = {&driver->m_TrackHeaderState, &driver->m_ClassInventoryState,
                              &driver->m_ParticleInventoryState, &driver->m_DateTimeInventoryState};
    for (size_t k = 0; k < 4; ++k)
      if (header[k]->write.count == m_Header[k].write.count) *header[k] = m_Header[k];
  }

  CTrack& m_Target;
  const bool m_Later;
  const std::vector<size_t>& m_Unreached;  // the classes whose record waits for the merge
  const size_t m_Held;                     // the timesteps the target held
  bool m_Accepted = false;
  bool m_Complete = false;
  const std::string m_Engine, m_Projection;
  const int m_OpenState;
  const bool m_Modified;
  const int m_Expected;
  const size_t m_Room;
  const CDateTimeInventory m_Inventory;
  const uint64_t m_ClassCounter;
  const size_t m_ClassCount;
  std::vector<SClassBefore> m_ClassesBefore;
  std::vector<SRecordState> m_ClassStates, m_Definitions, m_Data;
  std::vector<SRecordState> m_Header;
  size_t m_Step = 0;
  bool m_InStep = false;
  int m_StepExpected = 0;
  std::vector<SStepClass> m_StepClasses;
  std::vector<size_t> m_Finished;
  // The rows of the window's timesteps that the merge's finalises let go of.
  std::map<std::pair<const CParticleClass*, size_t>, std::unique_ptr<CParticleClassHorizontalData>> m_Kept;
};
}  // namespace

void CTrack::ImportTrack(const CTrack& constSource, ProgressCallback callback) {
  // The merge switches the source to the read state and finalises its timesteps.
  CTrack& source = const_cast<CTrack&>(constSource);
  // The start report's flags are not looked at there, but a cancel set at it
  // stays set: it ends the merge at its first progress report (after the
  // first class's first timestep), or at its end when there is none.
  bool cancel = false;
  if (callback) {
    bool pause = false;
    callback(-1, &cancel, &pause);
  }

  if (m_pFileDriver && source.m_pFileDriver &&
      m_pFileDriver->GetFormatID() == source.m_pFileDriver->GetFormatID() &&
      source.m_OpenState == E_OPEN_READ && m_pFileDriver->IsTrackMergeAvailable()) {
    if (m_pFileDriver->MergeTrack(source.m_pFileDriver, callback)) return;
    Fail("error mergine tracks using file driver merge!", __LINE__);
  }

  // Classes are matched by name: a second source class of a name would fold
  // its particles into the first one's target class. Refused before anything
  // changes.
  for (size_t c = 0; c < source.m_Classes.size(); ++c) {
    const std::string& name = source.m_Classes[c].pClass->m_Name;
    for (size_t d = 0; d < c; ++d)
      if (source.m_Classes[d].pClass->m_Name == name)
        Fail(("can not merge particle class '" + name + "': the source track holds two classes of that name")
                 .c_str(),
             __LINE__);
  }

  // A target that holds timesteps already takes a later merge: the source's
  // timesteps are found in it by their times instead. So does a target whose
  // file has written its header or classes (a first merge of a source of no
  // timesteps): what the file states binds the merge as it does later.
  std::vector<CParticleClass*> targets;
  std::vector<size_t> stepIndex;
  // Positions of the classes the merge brings whose record waits for it.
  std::vector<size_t> unreached;
  // The timesteps written whose rows changed since (see JoinLaterMerge).
  std::set<size_t> changed;
  const bool later = m_TimestepInventory.Size() > 0 || WroteHeader(*this);
  // Unless the merge completes, the track keeps what it finished (see CMergeUndo).
  CMergeUndo undo(*this, later, unreached);
  if (later) {
    JoinLaterMerge(*this, source, targets, stepIndex, unreached, changed);
  } else {
    // Everything that could refuse the merge is checked before the target
    // changes: a refused merge leaves it as it was.
    CheckJoin(*this, source);
    undo.Accept();
    // A target without timesteps takes the source's whenever there are any:
    // its timesteps are those the values are copied to.
    // A source of no timesteps (a database written so) is a track all the
    // same: the target takes its header and its classes.
    if (source.m_TimestepInventory.Size() > 0) {
      SetTimestepInventory(source.m_TimestepInventory);
      // One timestep spans no time: the length is the one the source states.
      if (source.m_TimestepInventory.Size() < 2) m_TimestepLength = source.m_TimestepLength;
    } else if (!(m_StartTime == source.m_StartTime) ||
               m_ExpectedTimestepCount != source.m_ExpectedTimestepCount ||
               m_TimestepLength != source.m_TimestepLength) {
      m_StartTime = source.m_StartTime;
      m_ExpectedTimestepCount = source.m_ExpectedTimestepCount;
      m_TimestepLength = source.m_TimestepLength;
      m_Modified = true;
    }

    m_EngineName = source.m_EngineName;
    if (m_Projection.empty()) m_Projection = source.m_Projection;

    if (m_OpenState == E_OPEN_NEW) m_OpenState = E_OPEN_WRITE;
    source.m_OpenState = E_OPEN_READ;

    for (const SClassEntry& entry : source.m_Classes) {
      const CParticleClass& sourceClass = *entry.pClass;
      size_t position = 0;
      if (FindParticleClass(sourceClass.m_Name, &position)) {
        TakeDescription(*m_Classes[position].pClass, sourceClass);
      } else {
        AddParticleClassCopy(sourceClass, nullptr);
        position = m_Classes.size() - 1;
      }
      targets.push_back(m_Classes[position].pClass);
    }

    for (SClassEntry& entry : m_Classes) entry.pClass->m_UpdateStatistics = true;
    PrepareDataAccess();
    if (ListsStepsAsReached(*this)) m_ExpectedTimestepCount = 0;

    if (m_pFileDriver && m_pFileDriver->GetWriteMode() == IFileDriver::E_WRITE_AS_IT_GOES) {
      IFileDriver& driver = *m_pFileDriver;
      auto pending = [](const SRecordState& state) { return state.write.wanted && !state.write.done; };
      driver.BeginTransaction();
      if (pending(driver.m_TrackHeaderState)) driver.WriteTrackHeader(nullptr);
      if (pending(driver.m_ClassInventoryState)) driver.WriteClassInventory(nullptr);
      // The database writes each timestep with its rows (see JoinLaterMerge).
      if (pending(driver.m_DateTimeInventoryState) && !ExtendsWrittenFile(driver))
        driver.WriteDateTimeInventory(nullptr);
      MarkWriteDone(driver.m_TrackHeaderState);
      MarkWriteDone(driver.m_ClassInventoryState);
      MarkWriteDone(driver.m_DateTimeInventoryState);
      driver.CommitTransaction();
    }
    // The target holds the source's timesteps in time order (the inventory's
    // copy sorts them): a source read in another order, as a file may list
    // them, has each of its timesteps found by its time.
    const CDateTimeInventory& sourceSteps = source.m_TimestepInventory;
    for (size_t t = 0; t < sourceSteps.Size(); ++t) {
      size_t index = t;
      if (!m_TimestepInventory.Find(sourceSteps.GetTime(t), index, CDateTimeInventory::E_FIND_EXACT))
        Fail("could not find source timestep!", __LINE__);
      stepIndex.push_back(index);
    }
  }

  const size_t classCount = source.m_Classes.size();
  const size_t timestepCount = source.m_TimestepInventory.Size();
  // One report per class and timestep; the k-th reports k / total of 1000,
  // counted rather than summed so that the last one is 1000 exactly.
  const double reportCount = static_cast<double>(classCount * timestepCount);
  size_t reports = 0;

  // Time step by time step, with the classes inside: a target that writes as
  // it goes writes a time step when it is finalised, so every class's values
  // at it must be in by then. Progress is reported after each class at each
  // time step, as many reports as class by class would give.
  // In the target's timestep order: a file that writes as it goes lists its
  // timesteps in the order written, which must be their index order.
  const bool reached = ListsStepsAsReached(*this);
  std::vector<size_t> order(timestepCount);
  for (size_t t = 0; t < timestepCount; ++t) order[t] = t;
  std::stable_sort(order.begin(), order.end(),
                   [&stepIndex](size_t a, size_t b) { return stepIndex[a] < stepIndex[b]; });
  // The timesteps let go of that a merge into the database reopened with
  // the part's particles only.
  std::vector<std::pair<CParticleClass*, size_t>> partial;
  for (const size_t t : order) {
    undo.BeginStep(stepIndex[t]);
    CPartRows partRows(*this, stepIndex[t]);
    if (reached && classCount > 0) partRows.Begin(source, t, targets, changed, partial);
    for (size_t c = 0; c < classCount; ++c) {
      CParticleClass& sourceClass = *source.m_Classes[c].pClass;
      CParticleClass& targetClass = *targets[c];
      const size_t stored = targetClass.m_Variables.m_StoredCount;
      sourceClass.m_TimestepData.Prepare(t);
      CParticleClassHorizontalData& rows = sourceClass.m_TimestepData[t];
      for (const CParticleClassHorizontalData::SRow& row : rows.m_Rows) {
        uint64_t number = 0;
        int sourceNumber = 0;
        if (!sourceClass.m_Particles.FindNumber(row.pid, number, sourceNumber))
          Fail("could not find source particle!", __LINE__);
        const uint64_t pid = targetClass.m_Particles.Insert(number, sourceNumber);
        const double* values = rows.GetValueRow(row.valueRow);
        const size_t count = rows.m_ValuesPerRow;
        if (!targetClass.OverwriteTimestepValues(stepIndex[t], pid, values, count)) {
          // The source row may be shorter than the target's stored count.
          std::vector<double> padded(std::max(stored, count), kTrkDeleteValue);
          std::copy(values, values + count, padded.begin());
          targetClass.SetTimestepValues(stepIndex[t], pid, padded.data());
        }
      }
      if (c + 1 == classCount) {
        // Every class takes the timestep, also one without rows there, so
        // that each lets it go with the others when it leaves the window.
        for (SClassEntry& entry : m_Classes) {
          CParticleClassVerticalData& data = entry.pClass->m_TimestepData;
          if (stepIndex[t] < data.m_Slots.size() &&
              data.m_Slots[stepIndex[t]].state == CParticleClassVerticalData::E_SLOT_EMPTY)
            data.Prepare(stepIndex[t]);
        }
        if (reached)
          m_ExpectedTimestepCount = std::max(m_ExpectedTimestepCount, static_cast<int>(stepIndex[t] + 1));
        undo.BeforeFinalise(stepIndex[t]);
        FinaliseTimestep(stepIndex[t]);
        partRows.Finalised();
        undo.FinishStep(stepIndex[t]);
        source.FinaliseTimestep(t);
        // Merged, the part's timestep is let go of where its file holds it
        // as read: a part read on demand costs the merge one timestep at a
        // time, and a timestep asked for again is read again.
        for (SClassEntry& entry : source.m_Classes) entry.pClass->m_TimestepData.LetGo(t);
      }
      if (callback) {
        const int progress = static_cast<int>(1000.0 * static_cast<double>(++reports) / reportCount);
        if (ReportProgress(callback, progress, cancel)) Fail("user chanceled operation!", __LINE__);
      }
    }
  }
  m_Modified = true;
  if (cancel) Fail("user chanceled operation!", __LINE__);
  if (reached) CPartRows::Complete(*this, partial);
  undo.Complete();
  // Merged whole: the classes it brought are the track's as any other (a
  // part of no timesteps wrote none of them yet).
  for (const size_t position : unreached) WantClassRecord(*m_pFileDriver, position, true);
}

}  // namespace TRK
