// Validators: whether a particle file can be shown (every class has at least
// three variables, the first two being x and y), with the reason when not.
#pragma once

#include "TqChart/foundation/TqXMLSocket.h"
#include "platform/core/AfxString.h"

class CTqXMLReader;

class CTqParticleFileValidator {
 public:
  virtual ~CTqParticleFileValidator() = default;
  // 1 when the file passes; 0 with the reason in error.
  virtual int ValidateData(const CString& file, CString& error) = 0;
  // The validator for the file's format (the caller deletes it), or null.
  static CTqParticleFileValidator* Create(const CString& file);
};

// Reads the whole file through the particle-track library.
class CTqParticleTRKValidator : public CTqParticleFileValidator {
 public:
  int ValidateData(const CString& file, CString& error) override;
};

// Reads only the header of an XML track file.
class CTqParticleXMLValidator : public CTqParticleFileValidator, public CTqXMLSocket {
 public:
  int ValidateData(const CString& file, CString& error) override;
  void OnNodeValue(int id, CTqXMLNode* node) override;

 private:
  int m_variableIndex = -1;
  CTqXMLReader* m_pReader = nullptr;  // the running reader
  CString m_error;
};
