// File format 14: a track as grd0 files with one file per particle, written
// beside the count file named at creation when the driver is closed; and the
// join of the particle files of several partial runs ("_pN" parts).
#pragma once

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
  // classes of the bound track (its cleaned name when no track is bound).
  std::string ParticlePart(const CParticleClass& cls, uint64_t number) const;

  bool m_ClassNamesInFileNames;
  bool m_ParticlesWritten;
};

// head: text before the last separator (all of it without one); tail: the rest, separator included.
void SplitAtLast(const std::string& text, const std::string& separator, std::string& head, std::string& tail);
// A class name as it may stand in a file name: characters other than ASCII
// letters, digits, '-' and '_' become '_' (no folder separator, no dot).
std::string SafeFileNamePart(const std::string& name);
// The class names of the particle files of classes named names, in class
// order: each name as SafeFileNamePart cleans it; a class whose cleaned name
// an earlier class has already taken gets "~" and its rank among the classes
// of that cleaned name ("oil spill", "oil_spill" give oil_spill, oil_spill~2),
// so that no two classes write into one file. A '~' never survives the
// cleaning, so a marked name cannot equal another class's name; names
// without a clash stay as they are.
std::vector<std::string> ClassFileNameParts(const std::vector<std::string>& names);

}  // namespace TRK
