/*
 * Keeps the particle tracks of one file for a chart. CTqParticleData owns a storage, created to
 * suit the file, and the list of classes, which in turn own their particles and variables. A
 * particle holds no values itself: it reaches the storage through its class and asks with class
 * id, particle id, time step and variable. A read empties the old content, connects the new
 * storage to the class list and, after success, copies projection and time axis from it. Map
 * conversions are handed to the storage, so they have an effect only once a file has been read.
 */
#include "TqChart/particles/TqParticleData.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "TqChart/mapbase/TqUnitConverter.h"
#include "TqChart/particles/TqParticleStorage.h"
#include "platform/core/MessageBox.h"
#include "suite/qty/qty.h"

namespace {
// New slots are filled with this value. It equals the initial delete value below, so a slot that
// was not written reads as missing.
constexpr double kFill = -1e-35;
constexpr long kNoItem = 999;
constexpr long kGeographicItem = 100157;
constexpr long kProjectedItem = 100183;
}  // namespace

double CTqParticle::s_deleteValue = -1e-35;

// Without a class or a storage this does nothing, whereas the access methods below follow both
// pointers unchecked and need them to be set.
void CTqParticle::AllocateData(int timeSteps, int variables) {
  if (m_pClass && m_pClass->GetStorage())
    m_pClass->GetStorage()->AllocateData(m_pClass->GetClassID(), m_id, timeSteps, variables, kFill);
}

// Passes on the storage's own reference, so assigning to the result writes into the storage.
double& CTqParticle::operator()(int timeStep, int variable) {
  return (*m_pClass->GetStorage())(m_pClass->GetClassID(), m_id, timeStep, variable);
}

double CTqParticle::operator()(int timeStep, int variable) const {
  // The const reference selects the storage's const access operator, so reading through a const
  // particle cannot alter the storage.
  const CTqParticleStorage& storage = *m_pClass->GetStorage();
  return storage(m_pClass->GetClassID(), m_id, timeStep, variable);
}

bool CTqParticle::GetCoordinates(int timeStep, double& x, double& y) const {
  return m_pClass->GetStorage()->GetCoordinates(m_pClass->GetClassID(), m_id, timeStep, x, y);
}

// ---- variables ----

CTqParticleVariable::CTqParticleVariable()
    : m_min(CTqParticle::GetDeleteValue()), m_max(CTqParticle::GetDeleteValue()) {}

// The converter is duplicated, not shared, because each variable deletes its own in the
// destructor.
CTqParticleVariable::CTqParticleVariable(const CTqParticleVariable& other)
    : m_item(other.m_item),
      m_unit(other.m_unit),
      m_min(other.m_min),
      m_max(other.m_max),
      m_pConverter(other.m_pConverter ? new CTqUnitConverter(*other.m_pConverter) : nullptr) {
  for (int i = 0; i < 3; ++i) m_texts[i] = other.m_texts[i];
}

CTqParticleVariable& CTqParticleVariable::operator=(const CTqParticleVariable& other) {
  // Without this test a self-assignment would delete the converter and then copy from the deleted
  // object.
  if (this == &other) return *this;
  for (int i = 0; i < 3; ++i) m_texts[i] = other.m_texts[i];
  m_item = other.m_item;
  m_unit = other.m_unit;
  m_min = other.m_min;
  m_max = other.m_max;
  delete m_pConverter;
  m_pConverter = other.m_pConverter ? new CTqUnitConverter(*other.m_pConverter) : nullptr;
  return *this;
}

CTqParticleVariable::~CTqParticleVariable() { delete m_pConverter; }

CString CTqParticleVariable::GetText(ETextType type) const {
  if (type < E_TEXT_CODE || type > E_TEXT_ITEM) return CString();
  return m_texts[type];
}

void CTqParticleVariable::SetText(ETextType type, const CString& text) {
  if (type >= E_TEXT_CODE && type <= E_TEXT_ITEM) m_texts[type] = text;
}

// The two coordinate items have fixed units whatever the user chose. For other items the
// variable's own unit goes in as the starting value, so it is also the answer if the lookup leaves
// it unchanged.
long CTqParticleVariable::GetQtyUserUnit() const {
  if (m_item == kNoItem) return 0;
  if (m_item == kGeographicItem) return 2401;
  if (m_item == kProjectedItem) return 1000;
  int unit = static_cast<int>(m_unit);
  qtyGetItemUserUnit(static_cast<int>(m_item), &unit);
  return unit;
}

// The units are taken at the time of the call, so a later change of item or unit needs another
// call. Until the first one, Convert leaves values as they are.
void CTqParticleVariable::CreateUnitConverter() {
  delete m_pConverter;
  m_pConverter = new CTqUnitConverter(m_unit, GetQtyUserUnit());
}

void CTqParticleVariable::Convert(double& value) const {
  if (m_pConverter) m_pConverter->Convert(value);
}

void CTqParticleVariable::SetMinMax(double a, double b) {
  m_min = std::min(a, b);
  m_max = std::max(a, b);
}

// Widens the range by one value. The delete value marks an end not set yet and is replaced, not
// compared; otherwise values 4, 2 and 7 would give a minimum near 0 instead of 2.
void CTqParticleVariable::ScanMinMax(double v) {
  const double none = CTqParticle::GetDeleteValue();
  m_min = m_min == none ? v : std::min(m_min, v);
  m_max = m_max == none ? v : std::max(m_max, v);
}

// ---- classes ----

CTqParticleClass::CTqParticleClass(CTqParticleStorage* storage) : m_pStorage(storage) {}

// The particles and variables belong to the class, but the storage does not; CTqParticleData
// deletes that.
CTqParticleClass::~CTqParticleClass() {
  for (CTqParticle* p : m_particles) delete p;
  delete[] m_pVariables;
}

CTqParticle* CTqParticleClass::AddParticle(int id) {
  CTqParticle* particle = new CTqParticle(this, id);
  try {
    // The space is laid out from the current step and variable counts, so these have to be set
    // before particles are added.
    particle->AllocateData(m_timeStepCount, m_variableCount);
    m_particles.push_back(particle);
  } catch (...) {
    // Until push_back has succeeded nobody else owns the particle, so it is freed here before the
    // exception goes on.
    delete particle;
    throw;
  }
  return particle;
}

// Creates the particle if the id is new, so the result is not null. The index maps ids to
// positions in the list: if 900 is the first id asked for in an empty class, it gets position 0.
// This allows ids with gaps, but relies on the particles keeping their order.
CTqParticle* CTqParticleClass::FindParticle(int id) {
  const auto found = m_index.find(id);
  if (found != m_index.end()) return m_particles[static_cast<size_t>(found->second)];
  CTqParticle* particle = AddParticle(id);
  m_index[id] = static_cast<int>(m_particles.size() - 1);
  return particle;
}

void CTqParticleClass::SetVariableCount(int n) {
  delete[] m_pVariables;
  m_pVariables = nullptr;
  // The count drops to 0 before the new array is requested, so if that allocation throws, the
  // class is left consistently without variables. The old variables are not carried over.
  m_variableCount = 0;
  if (n <= 0) return;
  m_pVariables = new CTqParticleVariable[static_cast<size_t>(n)];
  m_variableCount = n;
}

// Compares the code text exactly and gives the first match, or -1 if there is none.
int CTqParticleClass::VariableNameToIndex(const CString& name) const {
  for (int i = 0; i < m_variableCount; ++i)
    if (m_pVariables[i].GetText(CTqParticleVariable::E_TEXT_CODE) == name) return i;
  return -1;
}

// ---- data ----

CTqParticleData::CTqParticleData() = default;

CTqParticleData::~CTqParticleData() { Empty(); }

int CTqParticleData::ReadData(const CString& file, CTqProgressSocket* socket) {
  // The previous content goes first. A failed read leaves the storage and the
  // classes it made so far; it answers 0, and the reason (the track library's
  // message among them) goes to the host's message box, never as an
  // exception that would end a host drawing a file its model still writes.
  Empty();
  m_pStorage = CTqParticleStorage::Create(file);
  if (!m_pStorage) return 0;
  // The storage fills this list during the read, so it must be connected beforehand; the unit
  // conversion is likewise set before any value is read.
  m_pStorage->SetParticleClasses(&m_classes);
  m_pStorage->SetUBGConversion(m_unitConversion);
  int result = 0;
  try {
    result = m_pStorage->ReadData(file, socket);
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), nullptr, MB_ICONERROR);
    return 0;
  }
  if (!result) return 0;
  m_projection = m_pStorage->GetMapProjection();
  m_timeStepCount = m_pStorage->GetTimeStepCount();
  m_startTime = m_pStorage->GetStartTime();
  m_timeStepSize = m_pStorage->GetTimeStepSize();
  // Undoes the cell sizes that an earlier change to local coordinates may have left.
  m_dx = m_dy = 1.0;
  m_fileName = file;
  return result;
}

// The classes hold a pointer to the storage, so they are deleted first. Resetting the storage
// pointer lets this be called repeatedly, and the conversion methods then do nothing.
void CTqParticleData::Empty() {
  while (!m_classes.empty()) {
    delete m_classes.back();
    m_classes.pop_back();
  }
  m_fileName.Empty();
  delete m_pStorage;
  m_pStorage = nullptr;
}

uint64_t CTqParticleData::GetParticleCount() const {
  uint64_t n = 0;
  for (const CTqParticleClass* c : m_classes) n += c->GetParticleCount();
  return n;
}

void CTqParticleData::ConvertGeometry(const CString& from, const CString& to) {
  const CTqDatumConverter converter(from, to);
  ConvertGeometry(&converter);
}

void CTqParticleData::ConvertGeometry(const CTqDatumConverter* converter) {
  if (m_pStorage && converter) m_pStorage->SetConversion(*converter);
}

// Starts from the storage's projection, not from m_projection, which is overwritten at the end. A
// second call therefore converts from the storage's projection again and not from the previous
// target.
void CTqParticleData::TransformToReferenceMapProjection(const CString& projection) {
  if (!m_pStorage || projection.IsEmpty() || m_pStorage->GetMapProjection().IsEmpty()) return;
  const CTqDatumConverter converter(m_pStorage->GetMapProjection(), projection);
  ConvertGeometry(&converter);
  m_projection = projection;
}

void CTqParticleData::TransformToLocalCoordinates(const CString& projection, double longitude,
                                                  double latitude, double orientation, double dx, double dy) {
  // The cell sizes are kept even if the conversion itself is skipped for lack of a storage or a
  // projection.
  m_dx = dx;
  m_dy = dy;
  if (!m_pStorage || projection.IsEmpty() || m_pStorage->GetMapProjection().IsEmpty()) return;
  const CTqDatumConverter converter(m_pStorage->GetMapProjection(), projection);
  const CTqCartography grid(projection, longitude, latitude, orientation);
  m_pStorage->SetConversionToLocalCoordinates(converter, grid, dx, dy);
}
