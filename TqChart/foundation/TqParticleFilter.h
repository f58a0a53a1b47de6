// CTqParticleFilter: decides, for one particle at one time step, whether the
// instantaneous particle overlay draws it or its annotation. A list of
// sub-filters joined left to right by AND and OR; it is read from and written
// to the "ParticleFilter" section of a parameter file. The evaluation and the
// section code live with the particle layers, which define CTqParticle.
#pragma once

#include <vector>

#include "platform/core/AfxString.h"

class CTqParticle;

class CTqParticleFilter {
 public:
  static const CString ID_PARTICLE_FILTER;  // "ParticleFilter"
  // repeated
  static const CString ID_SUB_FILTER;        // "SubFilter"
  static const CString ID_FILTER_OPERATORS;  // "FilterOperators"

  enum EOperator : int { E_AND = 1, E_OR = 2 };

  class CSubFilter {
   public:
    virtual ~CSubFilter() = default;
    virtual bool Passed(const CTqParticle& particle, int ordinal, int timeStep) const = 0;
    virtual CString Format() = 0;
    virtual CSubFilter* Clone() = 0;
    // keyword: the "SubFilter" keyword of a loaded parameter file; 0 for none.
    virtual int ReadFromPset(void* keyword) = 0;
    virtual void WriteToPset(void* builder) = 0;
  };

  // Keeps every frequency-th ordinal from first to last (last <= 0: no upper end).
  class CFrequencyFilter : public CSubFilter {
   public:
    CFrequencyFilter() = default;
    CFrequencyFilter(int first, int last, int frequency);
    CFrequencyFilter(const CFrequencyFilter&) = default;
    bool Passed(const CTqParticle& particle, int ordinal, int timeStep) const override;
    CString Format() override;
    CSubFilter* Clone() override;
    int ReadFromPset(void* keyword) override;
    void WriteToPset(void* builder) override;
    void GetProperties(int& first, int& last, int& frequency) const;
    void SetProperties(int first, int last, int frequency);

   private:
    int m_first = 1;
    int m_last = 0;
    int m_frequency = 1;
  };

  // Compares a variable of the particle (a negative index: its id) with a value.
  class CVariableFilter : public CSubFilter {
   public:
    enum EOperator : int { E_LT = 0, E_LE = 1, E_GT = 2, E_GE = 3, E_EQ = 4, E_NE = 5 };
    CVariableFilter() = default;
    CVariableFilter(long item, const CString& name, int index, EOperator comparison, double value);
    CVariableFilter(const CVariableFilter&) = default;
    bool Passed(const CTqParticle& particle, int ordinal, int timeStep) const override;
    CString Format() override;
    CSubFilter* Clone() override;
    int ReadFromPset(void* keyword) override;
    void WriteToPset(void* builder) override;
    void GetProperties(long& item, CString& name, int& index, EOperator& comparison, double& value) const;
    void SetProperties(long item, CString name, int index, EOperator comparison, double value);
    long GetQtyUserUnit() const;

   private:
    long m_item = 999;
    CString m_name;
    int m_index = 0;
    int m_comparison = E_LT;
    double m_value = 0.0;  // in the user unit of the item
  };

  CTqParticleFilter() = default;
  CTqParticleFilter(const CTqParticleFilter& other);
  CTqParticleFilter& operator=(const CTqParticleFilter& other);
  virtual ~CTqParticleFilter();

  virtual bool Passed(const CTqParticle& particle, int ordinal, int timeStep) const;

  // Takes ownership; a null sub-filter is ignored.
  void AddSubFilter(CSubFilter* subFilter, EOperator op);
  int GetSubFilterCount() const { return static_cast<int>(m_subFilters.size()); }
  CSubFilter* GetSubFilter(int i, EOperator& op) const;
  void DeleteSubFilters();

  // handle: a loaded parameter file; 0 when it has no "ParticleFilter" section.
  int ReadFromPset(void* handle);
  void WriteToPset(void* builder);

 private:
  std::vector<CSubFilter*> m_subFilters;  // owned
  std::vector<int> m_operators;
};
