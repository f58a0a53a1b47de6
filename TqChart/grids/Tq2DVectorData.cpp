/*
 * Keeps the u and v arrays of a vector field together with their cell counts, from allocation
 * through swaps to release. The counts follow the array installed last, so HasConsistentValues
 * tells whether u and v still agree. CreateUV deletes the current arrays, which ends pointers
 * obtained earlier from GetUSpeed or GetVSpeed.
 */
#include "TqChart/grids/Tq2DVectorData.h"

#include <algorithm>
#include <cmath>

CTq2DVectorData::CTq2DVectorData() : m_nj(0), m_nk(0), m_u(nullptr), m_v(nullptr) {}

CTq2DVectorData::~CTq2DVectorData() { _dealloc(); }

void CTq2DVectorData::_dealloc() {
  delete m_u;
  delete m_v;
  m_u = nullptr;
  m_v = nullptr;
  m_nj = 0;
  m_nk = 0;
}

CTqArray2D<float>* CTq2DVectorData::GetUSpeed() { return m_u; }
CTqArray2D<float>* CTq2DVectorData::GetVSpeed() { return m_v; }

// The returned array passes to the caller. A null u leaves the counts as they were.
CTqArray2D<float>* CTq2DVectorData::SwapUSpeed(CTqArray2D<float>* u) {
  CTqArray2D<float>* previous = m_u;
  m_u = u;
  if (u) {
    m_nj = u->size;
    m_nk = u->size2;
  }
  return previous;
}

CTqArray2D<float>* CTq2DVectorData::SwapVSpeed(CTqArray2D<float>* v) {
  CTqArray2D<float>* previous = m_v;
  m_v = v;
  if (v) {
    m_nj = v->size;
    m_nk = v->size2;
  }
  return previous;
}

void CTq2DVectorData::CreateUV(LONG nj, LONG nk, float u, float v) {
  CreateUV(nj, nk, static_cast<float*>(nullptr), static_cast<float*>(nullptr));
  if (m_u && m_u->data) std::fill_n(m_u->data, m_u->count, u);
  if (m_v && m_v->data) std::fill_n(m_v->data, m_v->count, v);
}

void CTq2DVectorData::CreateUV(LONG nj, LONG nk, float* u, float* v) {
  _dealloc();
  if (nj < 0 || nk < 0) return;
  m_u = new CTqArray2D<float>;
  m_v = new CTqArray2D<float>;
  // If either allocation fails both arrays go, so u is not left without its v.
  if (!m_u->Create(nj, nk, 0, 0) || !m_v->Create(nj, nk, 0, 0)) {
    _dealloc();
    return;
  }
  m_nj = nj;
  m_nk = nk;
  SetUV(u, v);
}

void CTq2DVectorData::SetUV(float* u, float* v) {
  // Multiplied in 64 bits, since 70000 x 70000 cells would overflow a 32-bit LONG.
  const long long n = static_cast<long long>(m_nj) * m_nk;
  if (u && m_u && m_u->data && m_u->count >= n) std::copy_n(u, n, m_u->data);
  if (v && m_v && m_v->data && m_v->count >= n) std::copy_n(v, n, m_v->data);
}

bool CTq2DVectorData::HasConsistentValues() const {
  auto fits = [this](const CTqArray2D<float>* a) {
    return a->data && a->lowerBound == 0 && a->lowerBound2 == 0 && a->size == m_nj && a->size2 == m_nk;
  };
  return m_u && fits(m_u) && (!m_v || fits(m_v));
}

CTqVectorStat::~CTqVectorStat() = default;

// Squaring both bounds lets a large negative one count: u in -3..1 and v in 0..4 give sqrt(9 + 16)
// = 5.
double CTqVectorStat::LengthMax() {
  const double u = std::max(UMin() * UMin(), UMax() * UMax());
  const double v = std::max(VMin() * VMin(), VMax() * VMax());
  return std::sqrt(u + v);
}
