#include "FileDriverGrd0A.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/core/TqFileReplacement.h"
#include "platform/core/TqHiddenFiles.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace fs = std::filesystem;

void SplitAtLast(const std::string& text, const std::string& separator, std::string& head,
                 std::string& tail) {
  const size_t position = separator.empty() ? std::string::npos : text.rfind(separator);
  if (position == std::string::npos) {
    head = text;
    tail.clear();
  } else {
    head = text.substr(0, position);
    tail = text.substr(position);
  }
}

std::string SafeFileNamePart(const std::string& name) {
  std::string safe = name;
  // ASCII by value, not by the host's locale, so that every run cleans alike.
  for (char& c : safe)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      c = '_';
  return safe;
}

namespace {
// "~" and eight lower-case hex digits of the 32-bit FNV-1a hash of the name's
// bytes: fixed by the name alone, the same on every host and in every run.
std::string HashMark(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  static const char kHex[] = "0123456789abcdef";
  std::string mark = "~";
  for (int shift = 28; shift >= 0; shift -= 4) mark.push_back(kHex[(hash >> shift) & 0xFu]);
  return mark;
}
}  // namespace

std::string ClassFileNamePart(const std::string& name) {
  std::string part = SafeFileNamePart(name);
  if (part == name) return part;
  return part + HashMark(name);
}

std::string ClassFileNamePart(const std::string& name, size_t room) {
  std::string part = ClassFileNamePart(name);
  if (part.size() <= room) return part;
  const std::string mark = HashMark(name);
  // The cleaned name is ASCII: any cut leaves whole characters.
  part = SafeFileNamePart(name);
  part.resize(room > mark.size() ? room - mark.size() : 0);
  return part + mark;
}

std::vector<std::string> ClassFileNameParts(const std::vector<std::string>& names, size_t room) {
  std::vector<std::string> parts;
  parts.reserve(names.size());
  std::map<std::string, int> taken;  // name part -> classes that have it so far
  for (const std::string& name : names) {
    std::string part = ClassFileNamePart(name);
    const int rank = ++taken[part];
    std::string rankText;
    if (rank > 1) rankText.append("~").append(std::to_string(rank));
    if (part.size() + rankText.size() > room)
      part = ClassFileNamePart(name, room > rankText.size() ? room - rankText.size() : 0);
    parts.push_back(part + rankText);
  }
  return parts;
}

size_t ClassFileNameRoom(const std::string& base) {
  const size_t slash = base.find_last_of('/');
  const size_t baseBytes = slash == std::string::npos ? base.size() : base.size() - slash - 1;
  // base "_" part "_N" number (at most 20 digits) "_p" run number (up to 10
  // digits kept room for) ".grd0".
  const size_t fixed = baseBytes + 1 + 2 + 20 + 2 + 10 + 5;
  return fixed < kMaxFileNameBytes ? kMaxFileNameBytes - fixed : 0;
}

namespace {
// Base B and part suffix S of a count file name N: the extension is cut at the
// last dot of the file name itself (never of a folder), and a trailing "_p"
// with digits becomes the part suffix.
void CountFileBase(const std::string& name, std::string& base, std::string& suffix) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  base = dot != std::string::npos && dot >= start ? name.substr(0, dot) : name;
  suffix.clear();
  const size_t p = base.rfind("_p");
  if (p == std::string::npos || p < start || p + 2 >= base.size()) return;
  for (size_t i = p + 2; i < base.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(base[i]))) return;
  suffix = base.substr(p);
  base.erase(p);
}
}  // namespace

CFileDriverGrd0A::CFileDriverGrd0A()
    : CFilerDriverPCountGrd0("GRD0", "Norhaven Grd0 Particle Track"),
      m_ClassNamesInFileNames(true),
      m_ParticlesWritten(false) {}

CFileDriverGrd0A::~CFileDriverGrd0A() = default;
IFileDriver* CFileDriverGrd0A::Clone() const { return new CFileDriverGrd0A(); }

int CFileDriverGrd0A::GetOptionType(int option) { return option == 0 ? E_OPTION_INT : 0; }
void CFileDriverGrd0A::SetOptionInt(int option, int value) {
  if (option == 0) m_ClassNamesInFileNames = value > 0;
}
int CFileDriverGrd0A::GetOptionInt(int option) {
  return option == 0 ? (m_ClassNamesInFileNames ? 1 : 0) : INT_MIN;
}

void CFileDriverGrd0A::Close() {
  try {
    // The counts are closed even when a particle file failed.
    try {
      WriteAllParticles();
    } catch (...) {
      CFilerDriverPCountGrd0::Close();
      throw;
    }
    CFilerDriverPCountGrd0::Close();
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
}

std::string CFileDriverGrd0A::ParticleFileName(const CParticleClass& cls, uint64_t number) const {
  std::string base, suffix;
  CountFileBase(m_FileName, base, suffix);
  return base + "_" + ParticlePart(cls, number) + suffix + ".grd0";
}

std::string CFileDriverGrd0A::ParticlePart(const CParticleClass& cls, uint64_t number) const {
  if (!m_ClassNamesInFileNames) return "_C" + std::to_string(cls.m_Number) + "_N" + std::to_string(number);
  // The classes in the order of the count file's items, where
  // FinaliseMergeFiles finds the same names again.
  std::vector<std::string> names;
  size_t position = names.max_size();
  if (m_pTrack)
    for (const CTrack::SClassEntry& entry : m_pTrack->m_Classes) {
      if (!entry.pClass) continue;
      if (entry.pClass == &cls) position = names.size();
      names.push_back(entry.pClass->m_Name);
    }
  std::string base, suffix;
  CountFileBase(m_FileName, base, suffix);
  const size_t room = ClassFileNameRoom(base);
  const std::string name = position < names.size() ? ClassFileNameParts(names, room)[position]
                                                   : ClassFileNamePart(cls.m_Name, room);
  return name + "_N" + std::to_string(number);
}

void CFileDriverGrd0A::WriteAllParticles() {
  static constexpr const char* kFunction = "TRK::CFileDriverGrd0A::WriteAllParticles";
  if (m_ParticlesWritten) return;
  if (!m_WriteEnabled)
    throw trkException("not a write-enabled TRK file driver!", "trkFileDriverGrd0", 133, kFunction);
  m_ParticlesWritten = true;
  if (!m_pTrack || m_FileMode != 0) return;
  const CTrack& track = *m_pTrack;
  const std::string start = DateTimeToText(track.m_StartTime);
  const size_t timesteps = track.m_TimestepInventory.Size();
  const float deleteValue = static_cast<float>(1e-35);
  // A particle file that fails does not keep the others from being written:
  // the first failure is reported once all are done.
  std::exception_ptr failure;
  // Every particle file goes to one folder, read once for what killed saves left.
  const CTqHiddenFilesBatch batch;
  for (const CTrack::SClassEntry& entry : track.m_Classes) {
    if (!entry.pClass) continue;
    CParticleClass& cls = *entry.pClass;
    const size_t n = cls.CountVariables(true);
    for (size_t r = 0; r < cls.m_Particles.Size(); ++r) {
      uint64_t number = 0;
      int source = 0;
      cls.m_Particles.GetnthParticle(r, number, source);
      uint64_t pid = 0;
      cls.m_Particles.FindPID(number, pid);
      const std::string name = ParticleFileName(cls, number);
      // The data-file library's message names the file it writes, which is
      // not the particle file while the save lasts.
      const auto fail = [&name](const char* message, int line, const char* cause) {
        const std::string detail = name + ": " + cause;
        throw trkException(message, "trkFileDriverPCountGrd0", line, kFunction, detail.c_str());
      };
      try {
        // Written beside the file it replaces and put in its place only when
        // complete: a process that stops leaves each particle file whole, the
        // earlier run's or this one's.
        CTqFileReplacement save;
        if (!save.Open(name.c_str()) || !save.CloseStream())
          fail("error creating file", __LINE__, std::strerror(errno));
        CGrd0File file;
        file.CreateHeader("Particle track " + ParticlePart(cls, number), static_cast<int>(n));
        bool ok = file.m_pHeader &&
                  file.SetTimeAxis(start.substr(0, 10), start.substr(11, 8), track.m_TimestepLength);
        for (size_t k = 0; k < n; ++k)
          file.AddItem(cls.m_Variables[k].m_Code, cls.m_Variables[k].m_QtyItem, cls.m_Variables[k].m_QtyUnit);
        ok = file.WriteItemDefinitions() && ok;
        file.CreateFile(save.WritePath());
        if (!ok || !file.m_pFile) fail("error creating file", __LINE__, grdGetLastErrorText());
        for (size_t t = 0; t < timesteps; ++t) {
          cls.m_TimestepData.Prepare(t);
          const CParticleClassHorizontalData& data = cls.m_TimestepData[t];
          const int64_t row = data.FindRow(pid);
          const double* values = row >= 0 ? data.GetValueRow(static_cast<size_t>(row)) : nullptr;
          for (size_t k = 0; k < n; ++k)
            if (file.WriteValue(values ? static_cast<float>(values[k]) : deleteValue) != 0)
              fail("error writing file", __LINE__, grdGetLastErrorText());
        }
        const int status = file.m_pFile ? grdFileClose(file.m_pHeader, &file.m_pFile) : 0;
        if (status != 0) fail("error closing file", __LINE__, grdGetLastErrorText());
        if (!save.Commit()) fail("error writing file", __LINE__, std::strerror(errno));
      } catch (const trkException&) {
        if (!failure) failure = std::current_exception();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

bool CFileDriverGrd0A::FinaliseMergeFiles(const std::string& countFile, int, bool removeParts) {
  const fs::path countPath(countFile);
  const fs::path folder = countPath.has_parent_path() ? countPath.parent_path() : fs::path(".");
  std::vector<std::string> prefixes;
  {
    CGrd0File file;
    if (!file.OpenEdit(countFile)) return false;
    // One item per class, in class order, named by the class: the particle
    // files' name parts follow as WriteAllParticles builds them.
    std::vector<std::string> names;
    for (const CGrd0File::SItem& item : file.m_Items) names.push_back(item.name);
    const std::vector<std::string> parts =
        ClassFileNameParts(names, ClassFileNameRoom(countPath.stem().string()));
    for (size_t i = 0; i < file.m_Items.size(); ++i) {
      GrdItem* item = grdItemD(file.m_pHeader, static_cast<int>(i) + 1);
      if (!item) continue;
      double first = 0.0, second = 0.0;
      int count = 0;
      grdGetItemStatsGlobal(item, &first, &second, &count);
      if (second > 0) prefixes.push_back(parts[i] + "_N");
    }
  }
  const std::string stem = countPath.stem().string();
  std::map<std::string, std::set<std::string>> groups;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory()) continue;
    std::string head, tail;
    SplitAtLast(entry.path().filename().string(), "_p", head, tail);
    if (tail.size() < 5 || tail.find(".grd0") == std::string::npos) continue;
    // Only the parts this driver writes: "_p", digits, ".grd0", nothing else.
    bool exact = tail.size() > 7 && tail.compare(tail.size() - 5, 5, ".grd0") == 0;
    for (size_t i = 2; exact && i + 5 < tail.size(); ++i)
      exact = std::isdigit(static_cast<unsigned char>(tail[i])) != 0;
    if (!exact) continue;
    for (const std::string& prefix : prefixes) {
      const std::string lead = stem + "_" + prefix;
      if (head.size() <= lead.size() || head.compare(0, lead.size(), lead) != 0) continue;
      bool digits = true;
      for (size_t i = lead.size(); digits && i < head.size(); ++i)
        digits = std::isdigit(static_cast<unsigned char>(head[i])) != 0;
      if (digits) {
        groups[head].insert(tail);
        break;
      }
    }
  }
  bool answer = true;
  // A run whose count file lies beside F but could not be merged into it
  // (other classes, another class order, another time axis) makes the join
  // fail: F lacks its counts. Its particle files are still joined (each
  // class's files are named alike in every run), as the other parts of a
  // join are still processed when one of them fails.
  std::set<std::string> runs;
  for (const auto& group : groups) runs.insert(group.second.begin(), group.second.end());
  for (const std::string& tail : runs) {
    const fs::path run = folder / (stem + tail.substr(0, tail.size() - 5) + countPath.extension().string());
    std::error_code error;
    if (!fs::is_regular_file(run, error) || fs::equivalent(run, countPath, error)) continue;
    if (CGrd0File::CheckCountFiles(countFile, run.string()) != 0) answer = false;
  }
  // Each joined file is built beside its target and replaces it only when
  // complete. A part is removed only once its values are in the file that
  // replaced the target: a part that cannot be read, or that is refused (other
  // items or another time axis), stays with the values that are nowhere else.
  std::vector<fs::path> kept;  // parts joined that could not be removed
  std::error_code keptError;
  const CTqHiddenFilesBatch batch;  // the joined files share one folder
  for (const auto& [head, tails] : groups) {
    const fs::path target = folder / (head + ".grd0");
    CTqFileReplacement joined;
    if (!joined.Open(target.c_str()) || joined.InPlace()) {
      answer = false;
      continue;
    }
    std::vector<fs::path> used;
    bool complete = true;
    for (const std::string& tail : tails) {
      const fs::path part = folder / (head + tail);
      if (used.empty()) {
        // The first part that can be read is the one copied.
        if (!CGrd0File().OpenEdit(part.string())) {
          answer = false;
          continue;
        }
        // Its content only, through the save's stream (a temporary copy moves
        // on when it fills its folder): the joined file keeps the target's
        // owner and mode.
        if (!joined.CopyFrom(part.c_str())) {
          const std::error_code error(errno, std::generic_category());
          throw fs::filesystem_error("cannot copy the part", part, fs::path(joined.WritePath()), error);
        }
        used.push_back(part);
      } else if (const int status = CGrd0File::MergeCountFiles(joined.WritePath(), part.string())) {
        answer = false;
        if (status == 4) {  // the copy holds a part added only partly
          complete = false;
          break;
        }
      } else {
        used.push_back(part);
      }
    }
    if (used.empty()) continue;  // no part to join: the target stays as it was
    if (!joined.Commit(complete)) {
      answer = false;
      continue;
    }
    // A part the folder does not let go (append-only, immutable) stays: the
    // other particles are still joined, and the join then names what it kept.
    for (const fs::path& part : used) {
      std::error_code error;
      if (!removeParts || fs::remove(part, error)) continue;
      if (!error) {
        answer = false;  // no longer there
      } else {
        if (kept.empty()) keptError = error;
        kept.push_back(part);
      }
    }
  }
  if (!kept.empty()) {
    std::string names;
    for (const fs::path& part : kept) names += (names.empty() ? "" : ", ") + part.filename().string();
    throw fs::filesystem_error("cannot remove the parts joined: " + names, kept.front(), keptError);
  }
  return answer;
}

}  // namespace TRK
