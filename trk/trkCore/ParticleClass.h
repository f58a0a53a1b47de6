// A particle class of a track: its variables, its particles and, per
// timestep, the values of every particle present at that timestep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trk/trkCore/ClassVariable.h"
#include "trk/trkCore/ParticleClassVerticalData.h"
#include "trk/trkCore/ParticleIndexMap.h"

namespace TRK {

class CTrack;
class CParticleClass;

// A change made to the rows of the steps a class held in memory that each
// step it reads from its file afterwards takes too (the chart's conversion of
// coordinates), so that a step read again matches the step let go of.
class CReadStepChange {
 public:
  virtual ~CReadStepChange();
  virtual void Apply(const CParticleClass& cls, CParticleClassHorizontalData& rows) const = 0;
};

class CParticleClass {
 public:
  explicit CParticleClass(CTrack* track = nullptr, unsigned number = 0,
                          const std::string& name = std::string());
  // Copies name, description, variables, index map and timestep data (the
  // horizontal data are deep-copied); the copy belongs to the same track.
  CParticleClass(const CParticleClass& other);
  CParticleClass& operator=(const CParticleClass&) = delete;
  ~CParticleClass();

  std::string GetName() const { return m_Name; }
  // Stored variables, or every variable when stored is false.
  size_t CountVariables(bool stored = true) const;
  CClassVariable& GetVariable(size_t index) { return m_Variables.m_Variables[index]; }
  const CClassVariable& GetVariable(size_t index) const { return m_Variables.m_Variables[index]; }
  size_t CountParticles() const { return m_Particles.Size(); }

  // Renames the class; a description still the default of the old name
  // ("Description " + name) follows the new name, so that it never states a
  // position the class does not keep in another track.
  void SetName(const std::string& name);

  void SetTimestepValues(size_t timestep, uint64_t pid, const double* values);
  // Where the particle has a row at the timestep already, its first count
  // values are overwritten (the later row wins; statistics are not changed)
  // and the answer is true; false when it has none.
  bool OverwriteTimestepValues(size_t timestep, uint64_t pid, const double* values, size_t count);
  // One value per variable into out; a particle absent at the timestep gives
  // -1e-35 everywhere. Stored values are converted by the variable's conversion.
  void GetTimestepValues(size_t timestep, uint64_t pid, double* out);

  // Fixes the storage columns: every variable is stored at its index.
  void PrepareDataAccess();
  // Whether the storage columns are fixed (PrepareDataAccess, or a track read).
  bool IsPrepared() const;
  // Adds or removes a variable. In a prepared class the rows held follow at
  // once (a new variable has no value in them, a removed one's values go), so
  // that a row always holds one value per variable: values are then passed
  // with the class's new number of variables.
  size_t AddVariable();
  void RemoveVariable(size_t index);
  void SetTimestepCount(size_t n);

  // The changes of m_ReadChanges, in order, on a step just read from the file.
  void ApplyReadChanges(CParticleClassHorizontalData& rows) const;

  bool HasXYCoord() const;
  bool HasXYZCoord() const;
  // Same name, description and stored variables (code, description, item, unit).
  bool IsEqual(const CParticleClass& other) const;
  // The same apart from the class descriptions.
  bool IsEqualBesidesDescription(const CParticleClass& other) const;

  // Chart-only. Converts the x and y values of every active timestep from one
  // projection text to another; a class without x or y is left alone.
  void ChangeProjection(const std::string& from, const std::string& to);
  // Chart-only. Gives x and y the coordinate item and unit of the projection:
  // degrees for a geographical one, metres otherwise.
  void SetXYQuantities(const std::string& projection);

  bool m_UpdateStatistics;
  bool m_KeepParticleStatistics;
  CTrack* m_pTrack;
  unsigned m_Number;
  std::string m_Name;
  std::string m_Description;
  CClassVariableList m_Variables;
  CParticleIndexMap m_Particles;
  CParticleClassVerticalData m_TimestepData;
  // Shared with the class's copies: a change never alters once made.
  std::vector<std::shared_ptr<const CReadStepChange>> m_ReadChanges;
};

}  // namespace TRK
