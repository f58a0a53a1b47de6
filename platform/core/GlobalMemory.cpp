#include "platform/core/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A handle points at this header; the bytes follow it. The magic tells a block
// from a stray pointer, so a double free or a foreign handle is refused.
struct GlobalBlock {
  static constexpr uint32_t kMagic = 0x474C424B;  // "GLBK"
  uint32_t magic;
  int lockCount;
  size_t bytes;
  alignas(std::max_align_t) unsigned char data[1];
};

GlobalBlock* ToBlock(HGLOBAL handle) {
  auto* block = static_cast<GlobalBlock*>(handle);
  return (block && block->magic == GlobalBlock::kMagic) ? block : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes == 0 || bytes > (size_t)1 << 40) return nullptr;
  size_t total = offsetof(GlobalBlock, data) + bytes;
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total);
  if (!raw) return nullptr;
  auto* block = static_cast<GlobalBlock*>(raw);
  block->magic = GlobalBlock::kMagic;
  block->lockCount = 0;
  block->bytes = bytes;
  return block;
}

LPVOID GlobalLock(HGLOBAL handle) {
  GlobalBlock* block = ToBlock(handle);
  if (!block) return nullptr;
  ++block->lockCount;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  GlobalBlock* block = ToBlock(handle);
  if (!block || block->lockCount == 0) return FALSE;
  return --block->lockCount > 0;
}

size_t GlobalSize(HGLOBAL handle) {
  GlobalBlock* block = ToBlock(handle);
  return block ? block->bytes : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  GlobalBlock* block = ToBlock(handle);
  if (!block) return handle;
  block->magic = 0;
  std::free(block);
  return nullptr;
}
