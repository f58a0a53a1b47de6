// The table of live handles: every handle the library gave out and did not yet
// release. Calls check their handles here first, so a released, foreign or
// made-up pointer is answered with XFIO_ERR_ARGUMENT instead of being used.
#include <mutex>
#include <unordered_map>

#include "XfioInternal.h"

namespace xfio {

namespace {

enum class Kind { kHeader, kFile, kItem, kBlock, kStatic };

struct Table {
  std::mutex mutex;
  std::unordered_map<const void*, Kind> live;
};

// Never destroyed: handles may be released while the library unloads.
Table& Handles() {
  static Table* table = new Table;
  return *table;
}

void Add(const void* handle, Kind kind) {
  Table& t = Handles();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.live[handle] = kind;
}

void Remove(const void* handle) {
  Table& t = Handles();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.live.erase(handle);
}

bool Is(const void* handle, Kind kind) {
  if (!handle) return false;
  Table& t = Handles();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto found = t.live.find(handle);
  return found != t.live.end() && found->second == kind;
}

}  // namespace

void RegisterHeader(const GrdHeader* header) {
  Add(header, Kind::kHeader);
  for (const auto& item : header->items) Add(item.get(), Kind::kItem);
  for (const auto& item : header->staticItems) Add(item.get(), Kind::kItem);
  for (const auto& block : header->customBlocks) Add(block.get(), Kind::kBlock);
}

void ReleaseHeader(const GrdHeader* header) {
  for (const auto& item : header->items) Remove(item.get());
  for (const auto& item : header->staticItems) Remove(item.get());
  for (const auto& block : header->customBlocks) Remove(block.get());
  Remove(header);
}

void RegisterItem(const GrdItem* item) { Add(item, Kind::kItem); }
void RegisterBlock(const GrdCustomBlock* block) { Add(block, Kind::kBlock); }
void RegisterFile(const xfioFile* file) { Add(file, Kind::kFile); }
void ReleaseFile(const xfioFile* file) { Remove(file); }
void RegisterStatic(const GrdStatic* staticItem) { Add(staticItem, Kind::kStatic); }
void ReleaseStatic(const GrdStatic* staticItem) { Remove(staticItem); }

bool Live(const GrdHeader* header) { return Is(header, Kind::kHeader); }
bool Live(const xfioFile* file) { return Is(file, Kind::kFile); }
bool Live(const GrdItem* item) { return Is(item, Kind::kItem); }
bool Live(const GrdCustomBlock* block) { return Is(block, Kind::kBlock); }
bool Live(const GrdStatic* staticItem) { return Is(staticItem, Kind::kStatic); }

}  // namespace xfio
