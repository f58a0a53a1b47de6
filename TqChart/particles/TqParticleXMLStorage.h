// CTqParticleXMLStorage: reads a particle-track XML file (plain or with CDATA
// value lists) with the chart's own XML reader, in three passes (count the
// time steps, read the header, read the values), and copies every value into
// one array per particle. Reports progress and lets the host cancel.
#pragma once

#include <cstdint>
#include <exception>
#include <unordered_map>
#include <vector>

#include "TqChart/foundation/TqXMLReader.h"
#include "TqChart/foundation/TqXMLSocket.h"
#include "TqChart/particles/TqParticleStorage.h"

class CTqXMLReaderException : public std::exception {
 public:
  CTqXMLReaderException() = default;
  explicit CTqXMLReaderException(const CString& message) : m_message(message) {}
  const char* what() const noexcept override { return m_message; }

 protected:
  CString m_message;
};

class CTqXMLExceptionCDATA : public CTqXMLReaderException {
 public:
  CTqXMLExceptionCDATA(int timeStep, int particleId);

 protected:
  CTqXMLExceptionCDATA() = default;
};

class CTqXMLExceptionParseDouble : public CTqXMLExceptionCDATA {
 public:
  CTqXMLExceptionParseDouble(const CString& element, const CString& text);
};

class CTqParticleXMLStorage : public CTqParticleStorage, public CTqXMLSocket {
 public:
  CTqParticleXMLStorage();
  ~CTqParticleXMLStorage() override;

  // 1 when the file was read to its end; 0 for an unreadable file, a file
  // without time steps, a refused header or value, or a cancelled read.
  int ReadData(const CString& file, CTqProgressSocket* socket) override;
  void AllocateData(int classId, int particleId, int timeSteps, int variables, double fill) override;
  bool GetCoordinates(int classId, int particleId, int timeStep, double& x, double& y) const override;
  double operator()(int classId, int particleId, int timeStep, int variable) const override;
  double& operator()(int classId, int particleId, int timeStep, int variable) override;

  // The element's text read with the "C" conventions; an empty text gives 0.
  double NodeToDouble(CTqXMLNode* node) const;

  void OnNodeNotify(int id, CTqXMLNode* node) override;
  void OnNodeValue(int id, CTqXMLNode* node) override;
  void OnNodeCData(int id, CTqXMLNode* node) override;
  void OnNodeCount(int id, CTqXMLNode* node) override;
  void OnAttributeNotify(int id, CTqXMLNode* node, CTqXMLAttribute* attribute) override;

 private:
  struct SParticleValues {
    int timeSteps = 0;
    int variables = 0;
    std::vector<double> values;  // one variable over all time steps together
    double& At(int t, int v) { return values[static_cast<size_t>(v) * timeSteps + t]; }
    double At(int t, int v) const { return values[static_cast<size_t>(v) * timeSteps + t]; }
  };
  typedef std::unordered_map<int, SParticleValues> ClassValues;  // by particle id

  // The values of a particle, or null when it was never allocated.
  const SParticleValues* Find(int classId, int particleId) const;
  SParticleValues& Get(int classId, int particleId);
  CTqParticleClass* CurrentClass() const;
  void StoreValue(int variable, double value);
  void Progress(const char* format, int value);
  // A refusal inside a reader callback: kept, and the reading stopped.
  void Refuse(const std::exception& error);

  std::unordered_map<int, ClassValues> m_values;  // by class id
  int m_classIndex = -1;
  int m_variableIndex = -1;
  int m_timeStep = -1;
  int64_t m_nextProgress = 0;
  CTqParticleClass* m_pClass = nullptr;  // the class of the current "ParticleClass"
  CTqParticle* m_pParticle = nullptr;
  CTqProgressSocket* m_pSocket = nullptr;   // not owned
  CTqXMLReader* m_pDataReader = nullptr;    // owned while the data pass runs
  CTqXMLReader* m_pActiveReader = nullptr;  // the reader of the running pass
  CString m_error;                          // why a callback stopped the reading
  bool m_failed = false;
};
