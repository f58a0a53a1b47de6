// File format 14: a track as grd0 files with one file per particle, written
// beside the count file named at creation when the driver is closed; and the
// join of the particle files of several partial runs ("_pN" parts).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "trk/trkFileDriverPCount/FileDriverPCount.h"

namespace TRK {

class CFileDriverGrd0A : public CFilerDriverPCountGrd0 {
 public:
  CFileDriverGrd0A();
  ~CFileDriverGrd0A() override;
  IFileDriver* Clone() const override;
  void Close() override;
  int GetOptionType(int option) override;
  void SetOptionInt(int option, int value) override;
  int GetOptionInt(int option) override;
  bool FinaliseMergeFiles(const std::string& countFile, int flag, bool removeParts) override;

  void WriteAllParticles();
  // The particle file of particle number of class cls, from the count file name.
  std::string ParticleFileName(const CParticleClass& cls, uint64_t number) const;
  // The particle's part of its file name: class name (or "_C" and class number), "_N", number.
  // The class name is the class's entry of ClassFileNameParts among the
  // classes of the bound track (its ClassFileNamePart when no track is bound).
  std::string ParticlePart(const CParticleClass& cls, uint64_t number) const;

  bool m_ClassNamesInFileNames;
  bool m_ParticlesWritten;
};

// head: text before the last separator (all of it without one); tail: the rest, separator included.
void SplitAtLast(const std::string& text, const std::string& separator, std::string& head, std::string& tail);
// A class name as it may stand in a file name: characters other than ASCII
// letters, digits, '-' and '_' become '_' (no folder separator, no dot).
std::string SafeFileNamePart(const std::string& name);
// A class's part of its particle files' names, from its own name alone, so
// that every run names a class's files alike whatever the other classes and
// their order: a name that SafeFileNamePart leaves unchanged stands as it is;
// any other name becomes its cleaned form, "~" and eight lower-case hex digits
// of the 32-bit FNV-1a hash of its bytes ("oil spill" -> "oil_spill~1a2b3c4d"),
// so that names which clean alike ("oil spill", "oil/spill", "oil_spill")
// keep files of their own. A '~' never survives the cleaning, so a marked
// name cannot be another class's unchanged name.
std::string ClassFileNamePart(const std::string& name);
// The same, at most room bytes long: a longer part is its cleaned name cut so
// that the hash mark (always added then) still fits, so that names alike in
// their first bytes keep files of their own. A room below the mark's 9 bytes
// gives the mark alone.
std::string ClassFileNamePart(const std::string& name, size_t room);
// The name parts of the classes named names, in class order: each class's
// ClassFileNamePart, at most room bytes long; only when that is already
// taken in this list (the same name twice, or a hash collision) the later
// class adds "~" and its rank among the classes of that part, so that no two
// classes write into one file.
std::vector<std::string> ClassFileNameParts(const std::vector<std::string>& names,
                                            size_t room = static_cast<size_t>(-1));
// Longest file name, in bytes, of the file systems the particle files go to.
inline constexpr size_t kMaxFileNameBytes = 255;
// Room for the class part in the names of the particle files of the count
// file whose name without extension and part suffix is base (a folder in it
// does not count): what kMaxFileNameBytes leaves beside base, the particle
// number (up to 20 digits), a part suffix (up to 10 digits) and the fixed texts.
size_t ClassFileNameRoom(const std::string& base);

}  // namespace TRK
