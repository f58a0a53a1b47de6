/*
 * Keeps the prototype drivers by format id and owns them from registration until they are
 * replaced, unregistered or destroyed with the registry. Lookup, cloning and extension matching
 * all read the same ordered map, so positions and first matches follow ascending id.
 */
#include "trk/trkC/FileDriverFactory.h"

#include <cctype>

namespace TRK {

uint64_t CFileDriverFactory::_InstanceCount = 0;

CFileDriverFactory::CFileDriverFactory() { ++_InstanceCount; }

CFileDriverFactory::~CFileDriverFactory() {
  // The decrement yields the count before it, so 1 means the last instance.
  if (_InstanceCount-- == 1) {
    for (auto& entry : m_Formats) delete entry.second;
    m_Formats.clear();
  }
}

CFileDriverFactory& CFileDriverFactory::GetInstance() {
  static CFileDriverFactory instance;
  return instance;
}

bool CFileDriverFactory::RegisterFormat(int id, IFileDriver* prototype, bool replace) {
  auto found = m_Formats.find(id);
  if (found == m_Formats.end()) {
    m_Formats.emplace(id, prototype);
    return true;
  }
  // On refusal the caller still owns the prototype.
  if (!replace) return false;
  IFileDriver* old = found->second;
  found->second = prototype;
  // Registering the same pointer again must not delete the object just stored.
  if (old != prototype) delete old;
  return true;
}

bool CFileDriverFactory::UnregisterFormat(int id) {
  auto found = m_Formats.find(id);
  if (found == m_Formats.end()) return false;
  delete found->second;
  m_Formats.erase(found);
  return true;
}

bool CFileDriverFactory::GetFormat(int id, const IFileDriver*& out) const {
  auto found = m_Formats.find(id);
  if (found == m_Formats.end()) return false;
  // The pointer is only lent: replacing or unregistering the format ends its life.
  out = found->second;
  return true;
}

bool CFileDriverFactory::CloneFormat(int id, IFileDriver*& out) const {
  auto found = m_Formats.find(id);
  if (found == m_Formats.end()) return false;
  // out must be null or a driver the caller owns; an uninitialised pointer would be deleted.
  delete out;
  // If Clone throws, the caller is left with null and not with a deleted driver.
  out = nullptr;
  out = found->second->Clone();
  return true;
}

bool CFileDriverFactory::IsValidFormat(int id) const { return m_Formats.count(id) != 0; }

unsigned int CFileDriverFactory::FormatCount() const { return static_cast<unsigned int>(m_Formats.size()); }

bool CFileDriverFactory::GetFormatID(uint64_t index, int& id) const {
  if (index >= m_Formats.size()) return false;
  auto it = m_Formats.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(index));
  id = it->second->GetFormatID();
  return true;
}

int CFileDriverFactory::DeriveFormatFromExtension(const std::string& extension) const {
  for (const auto& entry : m_Formats) {
    const std::string& own = entry.second->GetDefaultExtension();
    // The whole text counts, a leading dot included: ".abc" does not match "abc".
    if (own.size() != extension.size()) continue;
    bool same = true;
    for (size_t i = 0; i < own.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(own[i])) ==
             std::toupper(static_cast<unsigned char>(extension[i]));
    if (same) return entry.first;
  }
  return kNoFormat;
}

}  // namespace TRK
