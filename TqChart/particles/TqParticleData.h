// The chart's particle model: the classes of a particle file, each with its
// variables and particles. Values live in the storage the data makes for the
// file (TqParticleStorage.h); a particle addresses them by class id and
// particle id, and the storage converts coordinates and units on the way out.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "platform/core/AfxString.h"

class CTqParticleClass;
class CTqParticleStorage;
class CTqProgressSocket;
class CTqUnitConverter;
class CTqDatumConverter;

class CTqParticle {
 public:
  CTqParticle(CTqParticleClass* owner, int id) : m_pClass(owner), m_id(id) {}
  virtual ~CTqParticle() = default;

  // Makes room in the storage for timeSteps x variables values, all -1e-35.
  void AllocateData(int timeSteps, int variables);
  double& operator()(int timeStep, int variable);
  // The value converted to the wanted projection and unit.
  double operator()(int timeStep, int variable) const;
  // False when x or y is missing.
  bool GetCoordinates(int timeStep, double& x, double& y) const;
  int GetParticleID() const { return m_id; }
  CTqParticleClass* GetClass() const { return m_pClass; }

  static double GetDeleteValue() { return s_deleteValue; }
  static void SetDeleteValue(double value) { s_deleteValue = value; }

 private:
  CTqParticleClass* m_pClass;  // not owned
  int m_id;
  static double s_deleteValue;
};

class CTqParticleVariable {
 public:
  enum ETextType : int { E_TEXT_CODE = 0, E_TEXT_NAME = 1, E_TEXT_ITEM = 2 };

  CTqParticleVariable();
  // Copies own a copy of the unit converter.
  CTqParticleVariable(const CTqParticleVariable& other);
  CTqParticleVariable& operator=(const CTqParticleVariable& other);
  virtual ~CTqParticleVariable();

  CString GetText(ETextType type) const;
  void SetText(ETextType type, const CString& text);
  long GetQtyItem() const { return m_item; }
  void SetQtyItem(long item) { m_item = item; }
  long GetQtyUnit() const { return m_unit; }
  void SetQtyUnit(long unit) { m_unit = unit; }
  long GetQtyUserUnit() const;
  // A converter from the variable's unit to the user unit of its item.
  void CreateUnitConverter();
  CTqUnitConverter* GetUnitConverter() const { return m_pConverter; }
  // value x factor + offset with a converter; the delete value is not tested.
  void Convert(double& value) const;
  double GetMin() const { return m_min; }
  double GetMax() const { return m_max; }
  void SetMinMax(double a, double b);
  void ScanMinMax(double v);

 private:
  CString m_texts[3];
  long m_item = 999;
  long m_unit = 0;
  double m_min;
  double m_max;
  CTqUnitConverter* m_pConverter = nullptr;  // owned
};

class CTqParticleClass {
 public:
  explicit CTqParticleClass(CTqParticleStorage* storage);
  CTqParticleClass(const CTqParticleClass&) = delete;
  CTqParticleClass& operator=(const CTqParticleClass&) = delete;
  virtual ~CTqParticleClass();

  // A new particle with this id and its values; the index is not touched.
  CTqParticle* AddParticle(int id);
  // The particle with this id, made (as AddParticle) the first time.
  CTqParticle* FindParticle(int id);

  int GetClassID() const { return m_id; }
  void SetClassID(int id) { m_id = id; }
  CString GetName() const { return m_name; }
  void SetName(const CString& name) { m_name = name; }
  int GetTimeStepCount() const { return m_timeStepCount; }
  void SetTimeStepCount(int n) { m_timeStepCount = n; }
  int GetCurrentTimeStep() const { return m_currentTimeStep; }
  void SetCurrentTimeStep(int t) { m_currentTimeStep = t; }
  CTqParticleStorage* GetStorage() const { return m_pStorage; }

  void SetVariableCount(int n);
  int GetVariableCount() const { return m_variableCount; }
  // i from 0 to the count less one; not tested.
  CTqParticleVariable* GetVariable(int i) const { return &m_pVariables[i]; }
  // Index of the first variable whose code equals name (case-sensitive), else -1.
  int VariableNameToIndex(const CString& name) const;

  uint64_t GetParticleCount() const { return m_particles.size(); }
  std::vector<CTqParticle*>& GetParticleVector() { return m_particles; }
  const std::vector<CTqParticle*>& GetParticleVector() const { return m_particles; }

 private:
  CTqParticleStorage* m_pStorage;  // not owned
  int m_id = 0;
  CString m_name;
  int m_timeStepCount = 0;
  int m_currentTimeStep = 0;
  int m_variableCount = 0;
  CTqParticleVariable* m_pVariables = nullptr;  // owned array
  std::vector<CTqParticle*> m_particles;        // owned
  std::map<int, int> m_index;                   // particle id -> position
};

class CTqParticleData {
 public:
  CTqParticleData();
  // The data owns its storage and classes: it is not copied.
  CTqParticleData(const CTqParticleData&) = delete;
  CTqParticleData& operator=(const CTqParticleData&) = delete;
  virtual ~CTqParticleData();

  // Non-zero on success. A failed read answers 0 and tells its reason in a
  // message box (TqSetMessageBoxHandler); it leaves the classes the storage
  // made, and the file name stays empty.
  virtual int ReadData(const CString& file, CTqProgressSocket* socket);
  // Deletes classes and storage; projection and time values stay.
  virtual void Empty();
  virtual void ConvertGeometry(const CString& from, const CString& to);
  virtual void ConvertGeometry(const CTqDatumConverter* converter);

  int IsEmpty() const { return m_classes.empty() ? 1 : 0; }
  // n counts from 1 (a position, not a class id); not tested.
  CTqParticleClass* GetParticleClass(int n) const { return m_classes[static_cast<size_t>(n - 1)]; }
  int GetParticleClassCount() const { return static_cast<int>(m_classes.size()); }
  uint64_t GetParticleCount() const;
  int GetTimeStepCount() const { return m_timeStepCount; }
  double GetTimeStepSize() const { return m_timeStepSize; }
  CTqDateTime GetStartTime() const { return m_startTime; }
  CString GetFileName() const { return m_fileName; }
  CString GetMapProjection() const { return m_projection; }
  void SetUBGConversion(int on) { m_unitConversion = on; }
  int GetUBGConversion() const { return m_unitConversion; }
  CTqParticleStorage* GetStorage() const { return m_pStorage; }
  // The local grid spacing set by TransformToLocalCoordinates (1.0 before).
  double GetDx() const { return m_dx; }
  double GetDy() const { return m_dy; }

  void TransformToReferenceMapProjection(const CString& projection);
  void TransformToLocalCoordinates(const CString& projection, double longitude, double latitude,
                                   double orientation, double dx, double dy);

 private:
  CTqParticleStorage* m_pStorage = nullptr;  // owned
  std::vector<CTqParticleClass*> m_classes;  // owned
  CString m_fileName;
  CString m_projection;
  int m_timeStepCount = 0;
  CTqDateTime m_startTime;
  double m_timeStepSize = 0.0;
  int m_unitConversion = 0;
  double m_dx = 1.0;
  double m_dy = 1.0;
};
