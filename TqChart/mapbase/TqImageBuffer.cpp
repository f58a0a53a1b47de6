/*
 * Keeps a map of images by name and a list of names in step, so that a name in one is also in the
 * other and the front of the list is the next to be evicted. Adding first drops an entry of the
 * same name, then evicts from the front until there is room.
 */
#include "TqChart/mapbase/TqImageBuffer.h"

#include <algorithm>

CTqImageBuffer::CTqImageBuffer() : m_maxBuffer(100) {}

CTqImageBuffer::~CTqImageBuffer() { Empty(); }

void CTqImageBuffer::AddImage(const CString& name, CTqWorldImage* image) {
  // A name already cached is replaced rather than stored twice, so that every
  // queued name has exactly one map entry.
  auto existing = m_images.find(name);
  if (existing != m_images.end()) {
    // Storing the same pointer again must not delete it, as it goes back into the map below.
    if (existing->second != image) delete existing->second;
    m_images.erase(existing);
    m_names.erase(std::find(m_names.begin(), m_names.end(), name));
  }
  while ((int)m_images.size() >= m_maxBuffer && !m_names.empty()) {
    auto oldest = m_images.find(m_names.front());
    delete oldest->second;
    m_images.erase(oldest);
    m_names.pop_front();
  }
  m_images[name] = image;
  m_names.push_back(name);
}

CTqWorldImage* CTqImageBuffer::FindImage(const CString& name) const {
  auto it = m_images.find(name);
  return it == m_images.end() ? nullptr : it->second;
}

void CTqImageBuffer::Empty() {
  for (auto& entry : m_images) delete entry.second;
  m_images.clear();
  m_names.clear();
}

void CTqImageBuffer::SetMaxBuffer(int n) {
  if (n <= 0) n = 1;
  if (n < m_maxBuffer) Empty();
  m_maxBuffer = n;
}
