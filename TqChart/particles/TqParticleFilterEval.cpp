// The evaluation and parameter-file code of CTqParticleFilter.
#include <algorithm>
#include <cmath>

#include "TqChart/foundation/TqParticleFilter.h"
#include "TqChart/mapbase/TqUnitConverter.h"
#include "TqChart/particles/TqParticleData.h"
#include "suite/pset2004/pset2004.h"
#include "suite/qty/qty.h"

namespace {
// Format indexes this table with the stored comparison code, so the order of the texts has to
// follow the numbers of the comparison operators.
const char* const kComparisons[] = {"<", "<=", ">", ">=", "=", "!="};
}

// Clones the sub-filters instead of sharing the pointers: both filters delete their own list when
// they end, and a shared one would be deleted twice.
CTqParticleFilter::CTqParticleFilter(const CTqParticleFilter& other) : m_operators(other.m_operators) {
  for (CSubFilter* s : other.m_subFilters) m_subFilters.push_back(s->Clone());
}

CTqParticleFilter& CTqParticleFilter::operator=(const CTqParticleFilter& other) {
  // Without this test a self-assignment would delete the very sub-filters that are to be cloned
  // below.
  if (this == &other) return *this;
  DeleteSubFilters();
  for (CSubFilter* s : other.m_subFilters) m_subFilters.push_back(s->Clone());
  m_operators = other.m_operators;
  return *this;
}

CTqParticleFilter::~CTqParticleFilter() { DeleteSubFilters(); }

// Takes ownership of the sub-filter. The operator stands at the same position as the sub-filter
// but joins it to the one added after it, so the operator of the last sub-filter has no effect
// yet. A null pointer adds neither.
void CTqParticleFilter::AddSubFilter(CSubFilter* subFilter, EOperator op) {
  if (!subFilter) return;
  m_subFilters.push_back(subFilter);
  m_operators.push_back(op);
}

// The filter stays the owner of the pointer it answers. Where the operator list is shorter than
// the sub-filter list, op becomes E_AND, just as Passed joins them; i itself must be a valid
// position, since the sub-filter access does not test it.
CTqParticleFilter::CSubFilter* CTqParticleFilter::GetSubFilter(int i, EOperator& op) const {
  op = static_cast<size_t>(i) < m_operators.size()
           ? static_cast<EOperator>(m_operators[static_cast<size_t>(i)])
           : E_AND;
  return m_subFilters[static_cast<size_t>(i)];
}

void CTqParticleFilter::DeleteSubFilters() {
  for (CSubFilter* s : m_subFilters) delete s;
  m_subFilters.clear();
  m_operators.clear();
}

// Joins the results strictly from left to right, without precedence: A OR B AND C means (A OR B)
// AND C, so true, false, false gives false. An empty filter passes the particle. Once the result
// is settled for a join, the sub-filter is not evaluated, and one that follows an operator other
// than AND or OR leaves the result as it was.
bool CTqParticleFilter::Passed(const CTqParticle& particle, int ordinal, int timeStep) const {
  bool result = true;
  int pending = E_AND;
  for (size_t k = 0; k < m_subFilters.size(); ++k) {
    if (pending == E_AND)
      result = result && m_subFilters[k]->Passed(particle, ordinal, timeStep);
    else if (pending == E_OR)
      result = result || m_subFilters[k]->Passed(particle, ordinal, timeStep);
    // A list read without operators joins by AND.
    pending = k < m_operators.size() ? m_operators[k] : E_AND;
  }
  return result;
}

int CTqParticleFilter::ReadFromPset(void* handle) {
  DeleteSubFilters();
  // The old list is gone by now, so a file without this section answers 0 and leaves a filter that
  // passes everything.
  void* section = psetSectionByNameNum(handle, ID_PARTICLE_FILTER, 1);
  if (!section) return 0;
  // Keywords are numbered from 1 and the first missing number ends the list.
  for (int n = 1;; ++n) {
    void* keyword = psetKeywordByNameNum(section, ID_SUB_FILTER, n);
    if (!keyword) break;
    const int kind = psetGetInt(psetParamByNum(keyword, 1));
    CSubFilter* sub = nullptr;
    if (kind == 0)
      sub = new CVariableFilter();
    else if (kind == 1)
      sub = new CFrequencyFilter();
    else
      continue;  // an unknown kind is skipped
    sub->ReadFromPset(keyword);
    m_subFilters.push_back(sub);
  }
  if (void* keyword = psetKeywordByNameNum(section, ID_FILTER_OPERATORS, 1)) {
    const int n = psetGetNoParams(keyword);
    for (int k = 1; k <= n; ++k) m_operators.push_back(psetGetInt(psetParamByNum(keyword, k)));
  }
  return 1;
}

// The counterpart of ReadFromPset. A sub-filter writes its own kind number first, because the
// reader chooses the class to create from parameter 1; the operators follow in one keyword, left
// out when there are none.
void CTqParticleFilter::WriteToPset(void* builder) {
  psetAddSection(builder, ID_PARTICLE_FILTER);
  for (CSubFilter* s : m_subFilters) {
    psetAddKeyword(builder, ID_SUB_FILTER);
    s->WriteToPset(builder);
  }
  if (!m_operators.empty()) {
    psetAddKeyword(builder, ID_FILTER_OPERATORS);
    for (int op : m_operators) psetAddInt(builder, op);
  }
  psetEndSection(builder);
}

// ---- frequency ----

CTqParticleFilter::CFrequencyFilter::CFrequencyFilter(int first, int last, int frequency)
    : m_first(first), m_last(last), m_frequency(frequency) {}

bool CTqParticleFilter::CFrequencyFilter::Passed(const CTqParticle&, int ordinal, int) const {
  // Both ends belong to the range, and a last of 0 or less leaves it open. With first 3, last 10
  // and frequency 4, ordinals 3 and 7 pass; 11 would fit the step but lies outside.
  if (ordinal < m_first || (m_last > 0 && ordinal > m_last)) return false;
  // A frequency below 1 keeps every ordinal of the range.
  if (m_frequency <= 1) return true;
  // Widened before subtracting, so that a large negative first cannot overflow an int.
  return (static_cast<long long>(ordinal) - m_first) % m_frequency == 0;
}

CString CTqParticleFilter::CFrequencyFilter::Format() {
  CString text;
  text.Format("First = %d, Last = %d, Freq = %d", m_first, m_last, m_frequency);
  return text;
}

CTqParticleFilter::CSubFilter* CTqParticleFilter::CFrequencyFilter::Clone() {
  return new CFrequencyFilter(*this);
}

int CTqParticleFilter::CFrequencyFilter::ReadFromPset(void* keyword) {
  if (!keyword) return 0;
  // Reading starts at parameter 2, since parameter 1 holds the kind that the owning filter has
  // already used.
  m_first = psetGetInt(psetParamByNum(keyword, 2));
  m_last = psetGetInt(psetParamByNum(keyword, 3));
  m_frequency = psetGetInt(psetParamByNum(keyword, 4));
  return 1;
}

void CTqParticleFilter::CFrequencyFilter::WriteToPset(void* builder) {
  psetAddInt(builder, 1);
  psetAddInt(builder, m_first);
  psetAddInt(builder, m_last);
  psetAddInt(builder, m_frequency);
}

void CTqParticleFilter::CFrequencyFilter::GetProperties(int& first, int& last, int& frequency) const {
  first = m_first;
  last = m_last;
  frequency = m_frequency;
}

void CTqParticleFilter::CFrequencyFilter::SetProperties(int first, int last, int frequency) {
  m_first = first;
  m_last = last;
  m_frequency = frequency;
}

// ---- variable ----

CTqParticleFilter::CVariableFilter::CVariableFilter(long item, const CString& name, int index,
                                                    EOperator comparison, double value)
    : m_item(item), m_name(name), m_index(index), m_comparison(comparison), m_value(value) {}

bool CTqParticleFilter::CVariableFilter::Passed(const CTqParticle& particle, int, int timeStep) const {
  // A negative index compares the particle's id instead of a variable. The particle is const, so
  // the call takes the converting operator() and the comparison is made on the converted value.
  const double c = m_index < 0 ? particle.GetParticleID() : particle(timeStep, m_index);
  const double e = m_value;
  // Values count as equal within a relative difference of 1e-12: 1000 and 1000.0000000005 differ
  // by 5e-13 of their size, so <= holds and < does not. Testing c != e first avoids 0 / 0 when
  // both are zero. Against a limit of 0 the ratio is 1, so a nonzero value is different however
  // small.
  const bool different = c != e && std::fabs(c - e) / std::max(std::fabs(c), std::fabs(e)) > 1e-12;
  switch (m_comparison) {
    case E_LT:
      return different && c < e;
    case E_LE:
      return !different || c < e;
    case E_GT:
      return different && c > e;
    case E_GE:
      return !different || c > e;
    case E_EQ:
      return !different;
    case E_NE:
      return different;
    default:
      return false;
  }
}

// Two items have a fixed unit here and do not ask the quantity library. For the others the answer
// stays 0 if the library writes no unit.
long CTqParticleFilter::CVariableFilter::GetQtyUserUnit() const {
  if (m_item == 100157) return 2401;
  if (m_item == 100183) return 1000;
  int unit = 0;
  qtyGetItemUserUnit(static_cast<int>(m_item), &unit);
  return unit;
}

CString CTqParticleFilter::CVariableFilter::Format() {
  const char* op = m_comparison >= 0 && m_comparison <= 5 ? kComparisons[m_comparison] : "";
  CString text;
  // An id is shown as a whole number, item 999 as a plain value, and other items with the
  // abbreviation of their user unit.
  if (m_index < 0) {
    text.Format("V(%s) %s %d", static_cast<const char*>(m_name), op, static_cast<int>(m_value));
  } else if (m_item == 999) {
    text.Format("V(%s) %s %lf", static_cast<const char*>(m_name), op, m_value);
  } else {
    const char* unit = nullptr;
    qtyGetUnitAbbreviation(static_cast<int>(GetQtyUserUnit()), &unit);
    text.Format("V(%s) %s %lf [%s]", static_cast<const char*>(m_name), op, m_value, unit ? unit : "");
  }
  return text;
}

CTqParticleFilter::CSubFilter* CTqParticleFilter::CVariableFilter::Clone() {
  return new CVariableFilter(*this);
}

int CTqParticleFilter::CVariableFilter::ReadFromPset(void* keyword) {
  if (!keyword) return 0;
  m_item = psetGetInt(psetParamByNum(keyword, 2));
  const char* name = psetGetString(psetParamByNum(keyword, 3));
  m_name = name ? name : "";
  m_index = psetGetInt(psetParamByNum(keyword, 4));
  m_comparison = psetGetInt(psetParamByNum(keyword, 5));
  m_value = psetGetDouble(psetParamByNum(keyword, 6));
  // The value was written in the user unit of that moment, kept as parameter 7, and is converted
  // to the present one, so the limit stays the same quantity when the unit settings differ. Item
  // 999 has no such parameter.
  if (m_item != 999) {
    const int written = psetGetInt(psetParamByNum(keyword, 7));
    const CTqUnitConverter converter(written, GetQtyUserUnit());
    converter.Convert(m_value);
  }
  return 1;
}

// The order is the file format: kind 0, then what ReadFromPset fetches by number as parameters 2
// to 7. Moving a line here needs the same change there.
void CTqParticleFilter::CVariableFilter::WriteToPset(void* builder) {
  psetAddInt(builder, 0);
  psetAddInt(builder, static_cast<int>(m_item));
  psetAddString(builder, m_name);
  psetAddInt(builder, m_index);
  psetAddInt(builder, m_comparison);
  psetAddDouble(builder, m_value);
  if (m_item != 999) psetAddInt(builder, static_cast<int>(GetQtyUserUnit()));
}

void CTqParticleFilter::CVariableFilter::GetProperties(long& item, CString& name, int& index,
                                                       EOperator& comparison, double& value) const {
  item = m_item;
  name = m_name;
  index = m_index;
  comparison = static_cast<EOperator>(m_comparison);
  value = m_value;
}

void CTqParticleFilter::CVariableFilter::SetProperties(long item, CString name, int index,
                                                       EOperator comparison, double value) {
  m_item = item;
  m_name = name;
  m_index = index;
  m_comparison = comparison;
  m_value = value;
}
