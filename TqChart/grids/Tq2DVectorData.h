// CTq2DVectorData: a two-component vector field (u, v), one vector per cell
// of a structured grid of nj x nk cells, j running fastest in storage.
// CTqVectorStat reports the declared range of the components; the grid
// vector classes carry it as their second base and the overlays scale their
// arrows by it. The range is declared by the host, never computed.
//
// A data object owns its arrays; swaps hand ownership over. Copies would
// leave two owners of the same arrays, so data objects are not copyable.
#pragma once

#include "TqChart/foundation/TqArray2D.h"
#include "TqChart/mapbase/TqIVectorData.h"
#include "platform/core/WinTypes.h"

class CTq2DVectorData : public CTqIVectorData {
 public:
  CTq2DVectorData();
  CTq2DVectorData(const CTq2DVectorData&) = delete;
  CTq2DVectorData& operator=(const CTq2DVectorData&) = delete;
  ~CTq2DVectorData() override;

  virtual CTqArray2D<float>* GetUSpeed();
  // Installs the array (its extents become nj and nk) and returns the previous one.
  virtual CTqArray2D<float>* SwapUSpeed(CTqArray2D<float>* u);
  virtual CTqArray2D<float>* GetVSpeed();
  virtual CTqArray2D<float>* SwapVSpeed(CTqArray2D<float>* v);
  // nj x nk arrays of the one value each; a negative count creates nothing.
  virtual void CreateUV(LONG nj, LONG nk, float u, float v);
  // nj x nk arrays filled from the sources; a null source leaves its array unfilled.
  virtual void CreateUV(LONG nj, LONG nk, float* u, float* v);
  virtual void SetUV(float* u, float* v);

  LONG GetJCount() const { return m_nj; }
  LONG GetKCount() const { return m_nk; }
  // u holds nj x nk values from index 0, and v, when present, the same.
  bool HasConsistentValues() const;

 protected:
  void _dealloc();

  LONG m_nj;
  LONG m_nk;
  CTqArray2D<float>* m_u;
  CTqArray2D<float>* m_v;
};

class CTqVectorStat {
 public:
  CTqVectorStat() = default;
  CTqVectorStat(const CTqVectorStat&) = default;
  CTqVectorStat& operator=(const CTqVectorStat&) = default;
  virtual ~CTqVectorStat();
  virtual double UMin() = 0;
  virtual double UMax() = 0;
  virtual double VMin() = 0;
  virtual double VMax() = 0;
  // The longest vector the declared bounds allow.
  virtual double LengthMax();
};

// The declared u and v range of the instantiable vector data classes.
template <class Base>
class CTqVectorRangeEx : public Base {
 public:
  void SetMinMaxUV(double uMin, double uMax, double vMin, double vMax) {
    m_uMin = uMin;
    m_uMax = uMax;
    m_vMin = vMin;
    m_vMax = vMax;
  }
  double UMin() override { return m_uMin; }
  double UMax() override { return m_uMax; }
  double VMin() override { return m_vMin; }
  double VMax() override { return m_vMax; }

 protected:
  double m_uMin = -1.0;
  double m_uMax = 1.0;
  double m_vMin = -1.0;
  double m_vMax = 1.0;
};
