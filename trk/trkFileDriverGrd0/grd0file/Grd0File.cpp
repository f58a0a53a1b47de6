/*
 * Wraps one grd0 file as a header handle, a file handle and a list of item descriptions. A writer
 * calls CreateHeader, SetTimeAxis, AddItem, WriteItemDefinitions and CreateFile in that order,
 * then WriteValue item by item within each step. A reader starts with OpenEdit, which fills the
 * items and the time axis from the file. The static check and merge functions open two files this
 * way, compare them, and the merge adds the second into the first.
 */
#include "Grd0File.h"

#include <atomic>
#include <cmath>

#include "trk/trkBase/trkBase.h"

namespace {
std::atomic<bool> g_SystemReady{false};

// Seconds per step of an axis in the given qty time unit.
double StepSeconds(double step, int unit) {
  // A step of 0.5 in unit 1402 gives 1800 seconds. An unlisted code, like the 1400 that
  // SetTimeAxis writes, leaves the step as it is.
  switch (unit) {
    case 1401:
      return step * 60.0;
    case 1402:
      return step * 3600.0;
    case 1403:
      return step * 86400.0;
    case 1404:
      return step * 365.0 * 86400.0;
    case 1405:
      return step * 31.0 * 86400.0;
    case 1406:
      return step / 1000.0;
    default:
      return step;
  }
}

// The test seam: true for the value access that brings the count to 0.
bool InjectedFailure() {
  int left = CGrd0File::s_FailingValueAccess.load();
  // A count of 3 lets two accesses pass and fails the third; at 0 nothing fails any more. When the
  // exchange does not succeed it reloads left, so the loop goes on with the current count.
  while (left > 0)
    if (CGrd0File::s_FailingValueAccess.compare_exchange_weak(left, left - 1)) return left == 1;
  return false;
}
}  // namespace

CGrd0File::CGrd0File()
    : m_pHeader(nullptr), m_pFile(nullptr), m_DeleteValue(1e-35), m_Start(0.0), m_TimeStep(0.0), m_TimestepCount(-1) {
  // exchange returns the earlier value, so only the first object constructed in the process starts
  // the library.
  if (!g_SystemReady.exchange(true)) grdInitSystem();
}

CGrd0File::~CGrd0File() { Close(); }

void CGrd0File::CreateHeader(const std::string& title, int itemCount) {
  if (grdHeaderCreate(1, title.c_str(), "", 1, itemCount, 1, &m_pHeader) != 0) return;
  grdSetDeleteValDouble(m_pHeader, m_DeleteValue);
  // The float form is what WriteAllParticles writes for a particle absent from a step, so both
  // must come from the same 1e-35.
  if (grdSetDeleteValFloat(m_pHeader, static_cast<float>(m_DeleteValue)) == 0) grdSetDataType(m_pHeader, 0);
}

bool CGrd0File::SetTimeAxis(const std::string& date, const std::string& time, double stepSeconds) {
  if (!m_pHeader) return false;
  if (grdSetEqCalendarAxis(m_pHeader, date.c_str(), time.c_str(), 1400, 0.0, stepSeconds, 0) != 0) return false;
  m_TimeStep = stepSeconds;
  try {
    m_Start = TRK::TextToDateTime(date + " " + time);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool CGrd0File::AddItem(const std::string& name, int itemType, int unit) {
  // Only recorded here; WriteItemDefinitions passes it to the header. Data type 1 means float,
  // matching the float that WriteValue hands over.
  m_Items.push_back(SItem{name, itemType, unit, 1});
  return true;
}

bool CGrd0File::WriteItemDefinitions() {
  bool ok = true;
  for (size_t i = 0; i < m_Items.size(); ++i) {
    // The library counts items from 1, m_Items from 0. An item that fails does not stop the rest,
    // but the answer becomes false.
    GrdItem* item = grdItemD(m_pHeader, static_cast<int>(i) + 1);
    if (!item) {
      ok = false;
      continue;
    }
    const SItem& d = m_Items[i];
    if (grdSetItemInfo(m_pHeader, item, d.itemType, d.name.c_str(), d.unit, d.dataType == 1 ? XFIO_FLOAT : XFIO_DOUBLE) != 0)
      ok = false;
    if (grdSetItemAxisEqD0(item, d.unit) != 0) ok = false;
  }
  return ok;
}

void CGrd0File::CreateFile(const std::string& name) {
  // Failure is not returned: the caller has to look at m_pFile afterwards.
  if (m_pFile || !m_pHeader) return;
  m_Grd0FileName = name;
  grdFileCreate(name.c_str(), m_pHeader, &m_pFile);
}

int CGrd0File::WriteValue(float value) { return grdWriteItemTimeStep(m_pHeader, m_pFile, 0.0, &value); }

bool CGrd0File::OpenEdit(const std::string& name) {
  // Needs a fresh object, since the items read are appended to m_Items. Edit mode lets
  // MergeCountFiles write back into the file it reads. After a failure the destructor releases
  // whatever was opened.
  if (grdFileEdit(name.c_str(), &m_pHeader, &m_pFile) != 0) return false;
  if (grdGetFileType(m_pHeader) != 1) return false;
  const char* date = nullptr;
  const char* time = nullptr;
  int32_t unit = 1400;
  const char* unitText = nullptr;
  double start = 0.0, step = 0.0;
  int steps = 0, first = 0;
  if (grdGetEqCalendarAxis(m_pHeader, &date, &time, &unit, &unitText, &start, &step, &steps, &first) != 0)
    return false;
  try {
    m_Start = TRK::TextToDateTime(std::string(date ? date : "") + " " + (time ? time : ""));
  } catch (const std::exception&) {
    return false;
  }
  m_TimeStep = StepSeconds(step, unit);
  m_TimestepCount = steps;
  const int count = grdGetNoOfItems(m_pHeader);
  for (int n = 1; n <= count; ++n) {
    GrdItem* item = grdItemD(m_pHeader, n);
    if (!item) continue;
    int32_t itemType = 999, itemUnit = 0;
    int dataType = 1;
    const char *typeText = nullptr, *itemName = nullptr, *itemUnitText = nullptr;
    if (grdGetItemInfo(item, &itemType, &typeText, &itemName, &itemUnit, &itemUnitText, &dataType) != 0) continue;
    m_Items.push_back(SItem{itemName ? itemName : "", itemType, itemUnit, dataType});
  }
  m_Grd0FileName = name;
  return true;
}

bool CGrd0File::ReadItemValues(std::vector<double>& values) {
  // Reads one step from the current position. Empty values count as failure, which is why
  // MergeCountFiles returns before its loop when there are no items.
  if (values.empty() || values.size() != m_Items.size()) return false;
  for (size_t i = 0; i < m_Items.size(); ++i) {
    double time = 0.0;
    if (InjectedFailure()) return false;
    if (m_Items[i].dataType == 1) {
      // The library fills a buffer of the item's own type, so a float cannot be read straight into
      // the double.
      float v = 0.0f;
      if (grdReadItemTimeStep(m_pHeader, m_pFile, &time, &v) != 0) return false;
      values[i] = v;
    } else {
      if (grdReadItemTimeStep(m_pHeader, m_pFile, &time, &values[i]) != 0) return false;
    }
  }
  return true;
}

namespace {
// 0 when two open files have the same items and the same time axis, else 3
// (the items differ) or 2 (the time axes differ).
int Compare(const CGrd0File& target, const CGrd0File& other) {
  // Items are compared by position, so the same classes in another order give 3. Items come first:
  // files that differ in both items and axis also give 3.
  if (target.m_Items.size() != other.m_Items.size()) return 3;
  for (size_t i = 0; i < target.m_Items.size(); ++i) {
    const CGrd0File::SItem& a = target.m_Items[i];
    const CGrd0File::SItem& b = other.m_Items[i];
    if (a.name != b.name || a.itemType != b.itemType || a.unit != b.unit || a.dataType != b.dataType) return 3;
  }
  auto end = [](const CGrd0File& f) {
    // In days: 24 steps of 3600 seconds end one day after the start.
    return static_cast<double>(f.m_Start) + f.m_TimeStep / 86400.0 * f.m_TimestepCount;
  };
  if (target.m_Start != other.m_Start || end(target) != end(other) || target.m_TimeStep != other.m_TimeStep) return 2;
  return 0;
}
}  // namespace

int CGrd0File::CheckCountFiles(const std::string& destination, const std::string& source) {
  CGrd0File target;
  CGrd0File other;
  if (!target.OpenEdit(destination) || !other.OpenEdit(source)) return 1;
  return Compare(target, other);
}

int CGrd0File::MergeCountFiles(const std::string& destination, const std::string& source) {
  CGrd0File target;
  CGrd0File other;
  // Answers 1, 2 and 3 come before anything is written, so the destination is unchanged and the
  // caller may go on with the next part. Answer 4 can follow steps already added, and
  // FinaliseMergeFiles then gives up the whole copy.
  if (!target.OpenEdit(destination) || !other.OpenEdit(source)) return 1;
  if (const int mismatch = Compare(target, other)) return mismatch;
  // Narrowed to float first because a float item read back and widened equals this value, not the
  // double 1e-35.
  const double deleteValue = static_cast<float>(target.m_DeleteValue);
  if (target.m_Items.empty()) return 0;  // nothing to add
  std::vector<double> mine(target.m_Items.size());
  std::vector<double> theirs(other.m_Items.size());
  for (int t = 0; t < target.m_TimestepCount; ++t) {
    // Both files are read at their current position: the destination is moved
    // back to the step after reading it, so the reads follow step by step. A
    // step that cannot be read or written ends the merge with answer 4 rather
    // than leaving a file that is only partly added without notice.
    if (!target.ReadItemValues(mine) || !other.ReadItemValues(theirs)) return 4;
    for (size_t i = 0; i < mine.size(); ++i) {
      // With 2 and 3 the sum is 5; a missing value and 3 give 3; 2 and a missing value stay 2; two
      // missing values stay missing.
      if (mine[i] == deleteValue)
        mine[i] = theirs[i];
      else if (theirs[i] != deleteValue)
        mine[i] += theirs[i];
    }
    if (grdFindTimeStep(target.m_pHeader, target.m_pFile, t) != 0) return 4;
    for (size_t i = 0; i < mine.size(); ++i) {
      if (InjectedFailure()) return 4;
      int status;
      if (target.m_Items[i].dataType == 1) {
        const float v = static_cast<float>(mine[i]);
        status = grdWriteItemTimeStep(target.m_pHeader, target.m_pFile, 0.0, &v);
      } else {
        status = grdWriteItemTimeStep(target.m_pHeader, target.m_pFile, 0.0, &mine[i]);
      }
      if (status != 0) return 4;
    }
  }
  return 0;
}

void CGrd0File::Close() {
  // The file goes before the header, which closing it still needs. The status is dropped here, so
  // WriteAllParticles closes the file itself to learn of a failure. Cleared handles make a second
  // call do nothing.
  if (m_pFile) grdFileClose(m_pHeader, &m_pFile);
  m_pFile = nullptr;
  if (m_pHeader) grdHeaderDestroy(&m_pHeader);
  m_pHeader = nullptr;
}
