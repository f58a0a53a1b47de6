#include "TqChart/mapbase/TqElementBlock.h"

#include <atomic>
#include <cstdint>

#include "TqChart/foundation/TqLargePages.h"
#include "TqChart/mapbase/TqVertexElement.h"

namespace {

// The block is cut into chunks of one large page, each opening with a
// header that leads to the block's control: an element finds it from its
// own address, and no element spans two chunks.
constexpr size_t kChunk = size_t(2) << 20;
constexpr size_t kHeader = 64;

size_t RoundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

}  // namespace

// How many elements the block counts in at once: one atomic add for many
// elements rather than one each.
constexpr size_t kCountedAhead = 4096;

struct CTqElementBlock::SControl {
  // Elements made here and not yet deleted, the block's room for elements
  // counted ahead (m_counted), and 1 while the block lives.
  std::atomic<size_t> live;
  char* base;
  size_t bytes;
};

CTqElementBlock::CTqElementBlock(size_t count, size_t bytes) {
  const size_t each = RoundUp(bytes, kAlign);
  if (count == 0 || each == 0 || each > kChunk - kHeader || count * each < kChunk) return;
  const size_t perChunk = (kChunk - kHeader) / each;
  const size_t size = RoundUp(count, perChunk) / perChunk * kChunk;
  char* base = static_cast<char*>(TqMapLargePages(size));
  if (!base) return;
  m_control = ::new (base + sizeof(SControl*)) SControl{{1}, base, size};
  *reinterpret_cast<SControl**>(base) = m_control;
  m_next = base + kHeader;
  m_chunkEnd = base + kChunk;
  m_end = base + size;
}

CTqElementBlock::~CTqElementBlock() {
  if (!m_control) return;
  // The elements counted ahead that were never made, and the block's own 1.
  const size_t held = m_counted + 1;
  if (m_control->live.fetch_sub(held, std::memory_order_acq_rel) == held)
    TqUnmapLargePages(m_control->base, m_control->bytes);
}

void* CTqElementBlock::_Room(size_t bytes) {
  if (!m_control) return nullptr;
  const size_t each = RoundUp(bytes, kAlign);
  if (m_next + each > m_chunkEnd) {
    if (m_chunkEnd == m_end || each > kChunk - kHeader) return nullptr;
    *reinterpret_cast<SControl**>(m_chunkEnd) = m_control;
    m_next = m_chunkEnd + kHeader;
    m_chunkEnd += kChunk;
  }
  void* room = m_next;
  m_next += each;
  return room;
}

void CTqElementBlock::_Placed(CTqVertexElement* element) {
  element->m_inBlock.value = true;
  // The count runs ahead of the elements made, never below those alive.
  if (m_counted == 0) {
    m_control->live.fetch_add(kCountedAhead, std::memory_order_relaxed);
    m_counted = kCountedAhead;
  }
  --m_counted;
}

void CTqElementBlock::Release(void* room) {
  const uintptr_t chunk = reinterpret_cast<uintptr_t>(room) & ~uintptr_t(kChunk - 1);
  SControl* control = *reinterpret_cast<SControl**>(chunk);
  if (control->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
    TqUnmapLargePages(control->base, control->bytes);
}
