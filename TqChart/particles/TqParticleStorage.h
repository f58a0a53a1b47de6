// Particle storages: they hold the values of one particle file, create the
// chart's classes while they read, and hand values out converted to the
// wanted projection. CTqParticleStorage also chooses the storage for a file.
#pragma once

#include <exception>
#include <set>
#include <string>
#include <vector>

#include "TqChart/foundation/datetime/TqDateTime.h"
#include "TqChart/particles/TqParticleData.h"
#include "platform/core/AfxString.h"
#include "suite/TqCart/TqCartography.h"
#include "suite/TqCart/TqDatumConverter.h"
#include "trk/trkCore/Track.h"

namespace TRK {
class IFileDriver;
}

class CTqParticleStorage {
 public:
  enum EStorageType : int { E_XML = 1, E_TRK = 2 };

  class CAccessException : public std::exception {
   public:
    explicit CAccessException(int index);
    explicit CAccessException(const CString& text) : m_message(text) {}
    const char* what() const noexcept override { return m_message; }

   private:
    CString m_message;
  };

  class CXYConverter {
   public:
    virtual ~CXYConverter() = default;
    virtual void Convert(double& x, double& y) const = 0;
  };
  class CProjConverter : public CXYConverter {
   public:
    explicit CProjConverter(const CTqDatumConverter& datum) : m_datum(datum) {}
    void Convert(double& x, double& y) const override { m_datum.Convert(x, y); }

   private:
    CTqDatumConverter m_datum;
  };
  // Datum conversion, then local grid coordinates divided by the spacing.
  class CToLocalConverter : public CXYConverter {
   public:
    CToLocalConverter(const CTqDatumConverter& datum, const CTqCartography& grid, double dx, double dy)
        : m_datum(datum), m_grid(grid), m_dx(dx), m_dy(dy) {}
    void Convert(double& x, double& y) const override;

   private:
    CTqDatumConverter m_datum;
    CTqCartography m_grid;
    double m_dx;
    double m_dy;
  };

  CTqParticleStorage() = default;
  CTqParticleStorage(const CTqParticleStorage&) = delete;
  CTqParticleStorage& operator=(const CTqParticleStorage&) = delete;
  virtual ~CTqParticleStorage();

  virtual int ReadData(const CString& file, CTqProgressSocket* socket) = 0;
  virtual void SetConversion(const CTqDatumConverter& converter);
  virtual void SetConversionToLocalCoordinates(const CTqDatumConverter& converter, const CTqCartography& grid,
                                               double dx, double dy);
  virtual void AllocateData(int classId, int particleId, int timeSteps, int variables, double fill) = 0;
  virtual bool GetCoordinates(int classId, int particleId, int timeStep, double& x, double& y) const = 0;
  virtual double operator()(int classId, int particleId, int timeStep, int variable) const = 0;
  virtual double& operator()(int classId, int particleId, int timeStep, int variable) = 0;

  // The storage for the file, chosen by its extension; null when none can be made.
  static CTqParticleStorage* Create(const CString& file);
  static CTqParticleStorage* Create(EStorageType type);
  // The registered format whose default extension the file has; when none
  // claims it, format 0 for an ".xml" file, else the registry's last format.
  static int FormatOfFile(const CString& file);
  static bool IsXMLExtension(const CString& file);

  void SetParticleClasses(std::vector<CTqParticleClass*>* classes) { m_pClasses = classes; }
  void SetUBGConversion(int on) { m_unitConversion = on; }
  CString GetMapProjection() const { return m_projection; }
  int GetTimeStepCount() const { return m_timeStepCount; }
  CTqDateTime GetStartTime() const { return m_startTime; }
  double GetTimeStepSize() const { return m_timeStepSize; }
  // Whether the last ReadData stopped because the host cancelled it.
  bool WasCancelled() const { return m_cancelled; }

  // A drawing pass, opened by every drawing call of the overlays (nested
  // passes count as one). While one lasts, a time step whose values cannot
  // be read from the file gives its particles as missing instead of the
  // read's error, and after the first such step no other time step is read
  // from the file until the pass ends: a file held busy costs a drawing one
  // wait. The end of the outermost pass tells the failure in a message box.
  void BeginDrawing();
  void EndDrawing();

  static CString XYItemMessage();
  static const char* const kTooFewVariables;

 protected:
  CXYConverter* m_pXYConverter = nullptr;                // owned
  std::vector<CTqParticleClass*>* m_pClasses = nullptr;  // not owned
  CString m_projection;
  int m_unitConversion = 0;
  int m_timeStepCount = 0;
  CTqDateTime m_startTime;
  double m_timeStepSize = 0.0;
  bool m_cancelled = false;
  int m_drawing = 0;  // depth of the drawing passes
  // What a drawing pass could not read: the first failure's text and the
  // time steps given as missing.
  mutable std::string m_drawingFailure;
  mutable std::set<int> m_undrawnTimeSteps;
};

// Reads through the particle-track library: a driver of its registry fills a
// track; the values stay in that track.
class CTqParticleTRKStorage : public CTqParticleStorage {
 public:
  CTqParticleTRKStorage() = default;
  ~CTqParticleTRKStorage() override;

  // 0 for a file it cannot open, load or show, with the library's message
  // in a message box.
  int ReadData(const CString& file, CTqProgressSocket* socket) override;
  void AllocateData(int, int, int, int, double) override {}
  // The values come from the track, a time step read from the file when
  // first asked for: a read that fails throws the library's error
  // (trkFileInUse when the file stayed busy) and is made again when asked
  // again, never answered as missing values. Inside a drawing pass the step
  // is given as missing instead, and the failure told at the pass's end.
  bool GetCoordinates(int classId, int particleId, int timeStep, double& x, double& y) const override;
  double operator()(int classId, int particleId, int timeStep, int variable) const override;
  double& operator()(int classId, int particleId, int timeStep, int variable) override;

 protected:
  void TransferData(TRK::CTrack& track);
  // The track's value; in a drawing pass, a time step that cannot be read is missing.
  double Value(int classId, int particleId, int timeStep, int variable) const;

 private:
  TRK::IFileDriver* m_pDriver = nullptr;  // owned, made by the library
  TRK::CTrack m_track;
};

// A fresh read-enabled driver of the library for the file: the XML layout for
// ".xml", the track database otherwise. Throws std::runtime_error with the
// library's texts when the format is missing or cannot read.
TRK::IFileDriver* TqCloneReadDriver(const CString& file);
