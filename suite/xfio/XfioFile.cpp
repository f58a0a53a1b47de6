// Files: opening with validation, creating, positioning, reading and writing data blocks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "XfioInternal.h"

using namespace xfio;

namespace {

using ull = unsigned long long;

// Loops because pread may deliver fewer bytes than asked for. An interrupted call is repeated, and
// reaching the end of the file counts as failure, so true means the whole block arrived. A size of
// 0 succeeds without touching the buffer, which items without elements rely on.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// The counterpart of ReadAt, with the same handling of short and interrupted transfers. After a
// failure, part of the block may already be in the file.
bool WriteAt(int fd, const void* buffer, size_t size, uint64_t offset) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// For these axes the time of a step is its index times header.timeStep. Reading does not look at
// the stored time, and writing ignores the time the caller passes.
bool IsEquidistant(const GrdHeader& h) {
  return h.timeAxisType == XFIO_TIME_EQ || h.timeAxisType == XFIO_TIME_EQ_CALENDAR;
}

// The count is widened before the multiplication, so that large items do not overflow int.
uint64_t StaticBytes(const GrdItem& item) {
  return static_cast<uint64_t>(item.axis.elements) * ValueSize(item.dataType);
}

// All time steps have the same length, so a step is found by arithmetic: with dynamicOffset 1000
// and stepLength 200, step 3 starts at 1600. The step's time stands at that address. The
// fileOffset of a dynamic item is added to it, whereas the fileOffset of a static item counts from
// the start of the file.
uint64_t StepOffset(const GrdHeader& h, int64_t step) {
  return h.layoutOnDisk.dynamicOffset + static_cast<uint64_t>(step) * h.layoutOnDisk.stepLength;
}

// The statistics table: one record per dynamic item, then one per static item.
std::vector<unsigned char> EncodeStats(const GrdHeader& h) {
  // The order of fields and items here must stay the same as in DecodeStats, as the records carry
  // no item number.
  ByteWriter w;
  auto put = [&w](const GrdItem& item) {
    w.F64(item.stats.minimum);
    w.F64(item.stats.maximum);
    w.U64(static_cast<uint64_t>(item.stats.count));
  };
  for (const auto& item : h.items) put(*item);
  for (const auto& item : h.staticItems) put(*item);
  return w.Bytes();
}

// Fills the statistics of items that DecodeDescription has already created. It needs a checked
// stepCount, because that bounds how many values a dynamic item can have.
int DecodeStats(const unsigned char* data, size_t size, const char* path, GrdHeader* h) {
  ByteReader r(data, size, h->layoutOnDisk.statsOffset);
  auto get = [&](GrdItem& item, uint64_t blocks) -> int {
    item.stats.minimum = r.F64();
    item.stats.maximum = r.F64();
    const uint64_t count = r.U64();
    const uint64_t most = static_cast<uint64_t>(item.axis.elements) * blocks;
    // An item of 10 elements in 4 steps can count at most 40 values. The range test is written as
    // a negated <= so that a NaN limit fails it too. With a count of 0 the limits mean nothing and
    // are not tested.
    if (!r.Ok() || count > most || (count > 0 && !(item.stats.minimum <= item.stats.maximum)))
      return Fail(XFIO_ERR_FORMAT, "%s: corrupt statistics of %s item %d", path,
                  item.isStatic ? "static" : "dynamic", item.number);
    item.stats.count = static_cast<int64_t>(count);
    return XFIO_OK;
  };
  for (auto& item : h->items)
    if (int rc = get(*item, h->layoutOnDisk.stepCount)) return rc;
  for (auto& item : h->staticItems)
    if (int rc = get(*item, 1)) return rc;
  return XFIO_OK;
}

// a + b, or false when it overflows.
bool Add(uint64_t a, uint64_t b, uint64_t* sum) { return !__builtin_add_overflow(a, b, sum); }

// Reads and checks everything but the data blocks. Every count, offset and size is tested against
// the file length before anything is allocated from it.
int LoadHeader(int fd, uint64_t fileSize, const char* path, GrdHeader* h) {
  unsigned char pre[kPreambleSize];
  // The magic is tested before the length of the preamble, so a short file of another kind is
  // reported as foreign and not as truncated.
  if (fileSize < sizeof kMagic || !ReadAt(fd, pre, sizeof kMagic, 0) ||
      std::memcmp(pre, kMagic, sizeof kMagic))
    return Fail(XFIO_ERR_FORMAT, "%s: not an xfio data file", path);
  if (fileSize < kPreambleSize || !ReadAt(fd, pre, kPreambleSize, 0))
    return Fail(XFIO_ERR_FORMAT, "%s: truncated (%llu bytes, the preamble alone needs %llu)", path,
                static_cast<ull>(fileSize), static_cast<ull>(kPreambleSize));
  Preamble& p = h->layoutOnDisk;
  if (int rc = DecodePreamble(pre, path, &p)) return rc;

  // The subtraction cannot wrap, since the file was just found to hold at least the preamble. The
  // limit also keeps the allocation below within the size of the file.
  if (p.descriptionOffset != kPreambleSize || p.descriptionLength > fileSize - kPreambleSize)
    return Fail(XFIO_ERR_FORMAT, "%s: header of %llu bytes at offset %llu exceeds the file of %llu bytes",
                path, static_cast<ull>(p.descriptionLength), static_cast<ull>(p.descriptionOffset),
                static_cast<ull>(fileSize));
  std::vector<unsigned char> description(p.descriptionLength);
  if (!ReadAt(fd, description.data(), description.size(), p.descriptionOffset))
    return Fail(XFIO_ERR_OPEN, "%s: cannot read the header: %s", path, std::strerror(errno));
  if (int rc = DecodeDescription(description.data(), description.size(), p.descriptionOffset, path, h))
    return rc;

  const uint64_t statsLength = (h->items.size() + h->staticItems.size()) * kStatsRecordSize;
  uint64_t statsEnd = 0, staticEnd = 0, staticLength = 0;
  // The offsets of static items are not taken from the file but rebuilt by adding up their sizes
  // in order, the way grdFileCreate assigns them.
  for (const auto& item : h->staticItems) {
    item->fileOffset = p.staticOffset + staticLength;
    staticLength += StaticBytes(*item);  // at most 2^31 items of at most 2^34 bytes: no overflow
  }
  uint64_t stepLength = 0;
  // Description, statistics, static data and time steps must follow one another without gaps, each
  // starting where the last one ends. Add guards the sums, because an offset that wrapped round
  // could otherwise pass as lying inside the file.
  if (p.statsOffset != p.descriptionOffset + p.descriptionLength ||
      !Add(p.statsOffset, statsLength, &statsEnd) || statsEnd > fileSize || p.staticOffset != statsEnd ||
      p.staticLength != staticLength || !Add(p.staticOffset, staticLength, &staticEnd) ||
      staticEnd > fileSize || p.dynamicOffset != staticEnd)
    return Fail(XFIO_ERR_FORMAT, "%s: block offsets or sizes do not match the header or exceed the file",
                path);
  // The stored step length must equal the one computed from the items, since StepOffset and the
  // item offsets within a step are used together.
  if (!ComputeStepLayout(h, &stepLength) || p.stepLength != stepLength)
    return Fail(XFIO_ERR_FORMAT, "%s: time-step length %llu does not match the items (%llu)", path,
                static_cast<ull>(p.stepLength), static_cast<ull>(stepLength));
  // The division rounds down: 1000 bytes after dynamicOffset with steps of 300 bytes leave room
  // for 3. Bytes beyond the stated steps are accepted, such as those of an appended step that was
  // never completed.
  const uint64_t room = (fileSize - p.dynamicOffset) / stepLength;
  // Callers name a step by an int, so a larger count could not be addressed.
  if (p.stepCount > room || p.stepCount > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return Fail(XFIO_ERR_FORMAT, "%s: %llu time steps of %llu bytes exceed the file of %llu bytes", path,
                static_cast<ull>(p.stepCount), static_cast<ull>(stepLength), static_cast<ull>(fileSize));

  std::vector<unsigned char> stats(statsLength);
  if (!ReadAt(fd, stats.data(), stats.size(), p.statsOffset))
    return Fail(XFIO_ERR_OPEN, "%s: cannot read the statistics: %s", path, std::strerror(errno));
  if (int rc = DecodeStats(stats.data(), stats.size(), path, h)) return rc;

  // The last time is read from the start of the last step. A file without steps keeps the default
  // of the header.
  if (p.stepCount > 0) {
    unsigned char t[kStepTimeSize];
    if (!ReadAt(fd, t, sizeof t, StepOffset(*h, static_cast<int64_t>(p.stepCount) - 1)))
      return Fail(XFIO_ERR_OPEN, "%s: cannot read the last time step", path);
    h->lastTime = ByteReader(t, sizeof t, 0).F64();
  }
  return XFIO_OK;
}

// Both outputs are set to null before anything can fail, so after an error the caller holds
// nothing to release. On success header and file point at each other, and the caller owns both:
// grdFileClose ends the one and grdHeaderDestroy the other.
int Open(const char* path, bool writable, GrdHeader** header, xfioFile** file) {
  if (!header || !file) return Fail(XFIO_ERR_ARGUMENT, "null header or file output");
  *header = nullptr;
  *file = nullptr;
  if (!path) return Fail(XFIO_ERR_ARGUMENT, "null path");
  const int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return Fail(XFIO_ERR_OPEN, "%s: cannot open: %s", path, std::strerror(errno));
  struct stat st;
  // Only a regular file has a length that the checks in LoadHeader can be measured against.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(XFIO_ERR_OPEN, "%s: not a regular file", path);
  }
  auto h = std::make_unique<GrdHeader>();
  // The descriptor is still a plain int here, so it has to be closed by hand on this path; the
  // header frees itself.
  if (int rc = LoadHeader(fd, static_cast<uint64_t>(st.st_size), path, h.get())) {
    close(fd);
    return rc;
  }
  auto f = std::make_unique<xfioFile>();
  f->fd = fd;
  f->writable = writable;
  f->path = path;
  f->header = h.get();
  h->file = f.get();
  // A sealed header cannot be passed to grdFileCreate.
  h->sealed = true;
  RegisterHeader(h.get());
  RegisterFile(f.get());
  *header = h.release();
  *file = f.release();
  return XFIO_OK;
}

// Checks that header and file belong together and the file is still attached to its header.
int CheckPair(const GrdHeader* header, const xfioFile* file) {
  if (!Live(header) || !Live(file)) return Fail(XFIO_ERR_ARGUMENT, "null or released header or file");
  // A file whose header was destroyed has a null header pointer and therefore fails this test as
  // well.
  if (file->header != header || file->fd < 0)
    return Fail(XFIO_ERR_ARGUMENT, "the file does not belong to the header");
  return XFIO_OK;
}

// Pending statistics belong to an appended step that is not complete. Moving the position abandons
// that step, and its values must not be counted when another one is completed.
void DropPending(GrdHeader* h) {
  for (auto& item : h->items) item->pending = Stats{};
}

// Recomputes the statistics of items whose blocks were rewritten, reading each block once.
int RecomputeStale(GrdHeader* h, xfioFile* f) {
  std::vector<unsigned char> buffer;
  for (auto& item : h->items) {
    if (!item->statsStale) continue;
    const size_t bytes = static_cast<size_t>(item->axis.elements) * ValueSize(item->dataType);
    buffer.resize(bytes);
    Stats total;
    // A replaced value may have been the minimum or maximum, so the old totals cannot be corrected
    // in place. If the steps had maxima 5 and 9 and the 9 was overwritten by 2, only rereading
    // shows that the maximum is now 5. An incomplete appended step lies beyond stepCount and is
    // left out.
    for (uint64_t s = 0; s < h->layoutOnDisk.stepCount; ++s) {
      if (!ReadAt(f->fd, buffer.data(), bytes, StepOffset(*h, static_cast<int64_t>(s)) + item->fileOffset))
        return Fail(XFIO_ERR_OPEN, "%s: cannot read time step %llu", f->path.c_str(), static_cast<ull>(s));
      // The bytes must be in host order before BlockStats interprets them as numbers.
      SwapToHost(buffer.data(), static_cast<size_t>(item->axis.elements), ValueSize(item->dataType));
      total.Add(BlockStats(*item, buffer.data(), static_cast<size_t>(item->axis.elements)));
    }
    // Stored only after all steps were read. A read error leaves the item marked stale, and the
    // next flush tries again.
    item->stats = total;
    item->statsStale = false;
  }
  return XFIO_OK;
}

// Writes the step count and statistics, which until then change only in memory. Appended steps
// therefore become visible to someone opening the file only after a flush or close. The dirty mark
// is cleared last, so a failed flush can be repeated.
int Flush(GrdHeader* h, xfioFile* f) {
  if (!f->writable || !f->dirty) return XFIO_OK;
  if (int rc = RecomputeStale(h, f)) return rc;
  const std::vector<unsigned char> stats = EncodeStats(*h);
  ByteWriter count;
  count.U64(h->layoutOnDisk.stepCount);
  // The count first: a process that stops between the two writes leaves the
  // statistics of fewer steps beside it, which a reader takes, where
  // statistics counting more values than the steps stated hold are refused.
  if (!WriteAt(f->fd, count.Bytes().data(), 8, kStepCountOffset) ||
      !WriteAt(f->fd, stats.data(), stats.size(), h->layoutOnDisk.statsOffset))
    return Fail(XFIO_ERR_OPEN, "%s: cannot write: %s", f->path.c_str(), std::strerror(errno));
  f->dirty = false;
  return XFIO_OK;
}

// The item at the position, or null with the status in *rc.
GrdItem* ItemAtPosition(GrdHeader* h, xfioFile* f, bool forWriting, int* rc) {
  // The step count is the number of complete steps; an appended step enters it when its last item
  // is written.
  const int64_t count = static_cast<int64_t>(h->layoutOnDisk.stepCount);
  if (h->items.empty()) {
    *rc = Fail(XFIO_ERR_END, "%s: the file has no dynamic items", f->path.c_str());
    return nullptr;
  }
  // The position just behind the last step is where appending happens, so only a writer may use
  // it. With 5 steps, 0 to 4 can be read, 5 can be written and 6 is refused.
  if (f->step > count || (f->step == count && !forWriting)) {
    *rc = Fail(XFIO_ERR_END, "%s: time step %lld does not exist (%lld steps)", f->path.c_str(),
               static_cast<long long>(f->step), static_cast<long long>(count));
    return nullptr;
  }
  return h->items[f->itemIndex].get();
}

// Moves to the next item and, after the last one, to the first item of the next step. With 3
// items, index 2 of step 4 is followed by index 0 of step 5. grdWriteItemTimeStep recognises a
// completed step by this return to 0.
void Advance(GrdHeader* h, xfioFile* f) {
  if (++f->itemIndex < static_cast<int>(h->items.size())) return;
  f->itemIndex = 0;
  ++f->step;
}

// Reads the static item at the file's position into *result.
int ReadStatic(xfioFile* file, GrdStatic** result) {
  if (!Live(file) || !file->header) return Fail(XFIO_ERR_ARGUMENT, "null, released or detached file");
  GrdHeader* h = file->header;
  // XFIO_ERR_END lets a caller read static items in a loop until there are no more.
  if (file->staticIndex >= static_cast<int>(h->staticItems.size()))
    return Fail(XFIO_ERR_END, "%s: no further static item", file->path.c_str());
  GrdItem* item = h->staticItems[file->staticIndex].get();
  auto s = std::make_unique<GrdStatic>();
  // Only a pointer to the item is kept, and the item belongs to the header. grdStaticGetData
  // therefore checks that it is still live before using it.
  s->item = item;
  s->data.resize(StaticBytes(*item));  // checked against the file length when it was opened
  if (!ReadAt(file->fd, s->data.data(), s->data.size(), item->fileOffset))
    return Fail(XFIO_ERR_FORMAT, "%s: static item %d is truncated", file->path.c_str(), item->number);
  SwapToHost(s->data.data(), static_cast<size_t>(item->axis.elements), ValueSize(item->dataType));
  // Advanced only after a successful read, so a failed call leaves the position on the same item.
  ++file->staticIndex;
  RegisterStatic(s.get());
  *result = s.release();
  return XFIO_OK;
}

}  // namespace

namespace xfio {

// Expects values in host byte order and in the stored type and unit. With a delete value of
// -1e-35, the block 3, -1e-35, 1, NaN gives minimum 1, maximum 3 and count 2. If nothing is
// countable the count stays 0 and the limits carry no meaning.
Stats BlockStats(const GrdItem& item, const void* values, size_t count) {
  Stats s;
  auto scan = [&s, count](const auto* v, auto deleteValue) {
    for (size_t i = 0; i < count; ++i) {
      const double x = static_cast<double>(v[i]);
      if (v[i] == deleteValue || !std::isfinite(x)) continue;  // no value, like NaN and infinities
      // The first counted value sets both limits. After that a value can pass only one of them,
      // which is why a single else-if chain is enough.
      if (s.count == 0) {
        s.minimum = s.maximum = x;
      } else if (x < s.minimum) {
        s.minimum = x;
      } else if (x > s.maximum) {
        s.maximum = x;
      }
      ++s.count;
    }
  };
  switch (item.dataType) {
    case XFIO_FLOAT:
      scan(static_cast<const float*>(values), item.owner->deleteFloat);
      break;
    case XFIO_DOUBLE:
      scan(static_cast<const double*>(values), item.owner->deleteDouble);
      break;
    // The value passed as delete value is below the range of int32_t, so the comparison cannot
    // match and each integer is counted.
    case XFIO_INT32:
      // Integer items (codes, counts, connectivity) have no delete value.
      scan(static_cast<const int32_t*>(values), std::numeric_limits<int64_t>::min());
      break;
    default:
      break;
  }
  return s;
}

// Works in place with value * factor + offset: factor 1.8 and offset 32 turn 100 into 212. Delete
// values stay as they are, because a scaled one would no longer be recognised. It must run while
// the values are still in the stored type, since it compares them with the delete value of that
// type. Integer items are left alone.
void ConvertValues(const GrdItem& item, void* values, size_t count) {
  if (item.conversion == XFIO_CONVERT_NONE || (item.factor == 1.0 && item.offset == 0.0)) return;
  if (item.dataType == XFIO_FLOAT) {
    auto* v = static_cast<float*>(values);
    const float del = item.owner->deleteFloat;
    for (size_t i = 0; i < count; ++i)
      if (v[i] != del) v[i] = static_cast<float>(v[i] * item.factor + item.offset);
  } else if (item.dataType == XFIO_DOUBLE) {
    auto* v = static_cast<double*>(values);
    const double del = item.owner->deleteDouble;
    for (size_t i = 0; i < count; ++i)
      if (v[i] != del) v[i] = v[i] * item.factor + item.offset;
  }
}

// The last stage of reading, after byte order and unit conversion. A readType of 0 means the
// stored type. When the types differ, stored and out must be separate buffers, because the values
// change size while being copied.
void DeliverValues(const GrdItem& item, const void* stored, size_t count, void* out) {
  const GrdHeader& h = *item.owner;
  if (item.readType == 0 || item.readType == item.dataType) {
    if (out != stored) std::memcpy(out, stored, count * ValueSize(item.dataType));
  } else if (item.dataType == XFIO_DOUBLE && item.readType == XFIO_FLOAT) {
    const auto* from = static_cast<const double*>(stored);
    auto* to = static_cast<float*>(out);
    constexpr double kLargest = std::numeric_limits<float>::max();
    for (size_t i = 0; i < count; ++i) {
      const double v = from[i];
      // Delete values are translated and not cast, as the float and double delete values of a
      // header are set separately and need not be equal after rounding.
      if (v == h.deleteDouble)
        to[i] = h.deleteFloat;
      else if (std::fabs(v) > kLargest)  // NaN fails the test and stays NaN
        to[i] = v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
      else
        to[i] = static_cast<float>(v);
    }
  } else if (item.dataType == XFIO_FLOAT && item.readType == XFIO_DOUBLE) {
    const auto* from = static_cast<const float*>(stored);
    auto* to = static_cast<double*>(out);
    // Other values widen to double without loss, so only the delete value needs a case of its own.
    for (size_t i = 0; i < count; ++i) to[i] = from[i] == h.deleteFloat ? h.deleteDouble : from[i];
  }
}

}  // namespace xfio

extern "C" {

// With a file opened this way grdWriteItemTimeStep refuses to write, and grdFindTimeStep does not
// go beyond the last step.
int grdFileRead(const char* path, GrdHeader** header, xfioFile** file) {
  return Guarded([&]() -> int { return Open(path, false, header, file); });
}

// Existing steps can be rewritten and new ones appended; the header itself is sealed as for
// reading.
int grdFileEdit(const char* path, GrdHeader** header, xfioFile** file) {
  return Guarded([&]() -> int { return Open(path, true, header, file); });
}

// Only checks the pair and changes nothing.
int grdEnablePlugin(GrdHeader* header, xfioFile* file) { return CheckPair(header, file); }

// Writes a complete file without time steps from a header the caller has built, and attaches the
// two. The caller keeps ownership of the header. All checks and the layout come before the file is
// opened, because opening truncates whatever is already at the path.
int grdFileCreate(const char* path, GrdHeader* header, xfioFile** file) {
  return Guarded([&]() -> int {
    if (!file) return Fail(XFIO_ERR_ARGUMENT, "null file output");
    *file = nullptr;
    if (!path || !Live(header)) return Fail(XFIO_ERR_ARGUMENT, "null path, or a null or released header");
    // Closing the file does not remove this mark, so a header serves one file in its lifetime.
    if (header->sealed) return Fail(XFIO_ERR_ARGUMENT, "the header already belongs to a file");
    for (const auto& item : header->items)
      if (item->axis.type == 0)
        return Fail(XFIO_ERR_ARGUMENT, "dynamic item %d has no spatial axis", item->number);
    // hasStaticData is tested besides the size, because an item with no elements would match an
    // empty buffer even if no data had been given.
    for (const auto& item : header->staticItems)
      if (item->axis.type == 0 || !item->hasStaticData || item->staticData.size() != StaticBytes(*item))
        return Fail(XFIO_ERR_ARGUMENT, "static item %d lacks its axis or data of matching size",
                    item->number);

    Preamble& p = header->layoutOnDisk;
    const std::vector<unsigned char> description = EncodeDescription(*header);
    // Clears what an earlier failed attempt left, such as a staticLength that would otherwise be
    // added to again. The next lines build on the default descriptionOffset.
    p = Preamble{};
    p.descriptionLength = description.size();
    // Each block starts where the one before ends. A description of 400 bytes at offset 100 puts
    // the statistics at 500; if they take 48 bytes, static data starts at 548, and 80 bytes of it
    // put the first time step at 628. LoadHeader demands exactly this sequence.
    p.statsOffset = p.descriptionOffset + p.descriptionLength;
    p.staticOffset = p.statsOffset + (header->items.size() + header->staticItems.size()) * kStatsRecordSize;
    for (auto& item : header->staticItems) {
      item->fileOffset = p.staticOffset + p.staticLength;
      p.staticLength += item->staticData.size();
    }
    p.dynamicOffset = p.staticOffset + p.staticLength;
    if (!ComputeStepLayout(header, &p.stepLength)) return Fail(XFIO_ERR_ARGUMENT, "the items are too large");

    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(XFIO_ERR_OPEN, "%s: cannot create: %s", path, std::strerror(errno));
    unsigned char pre[kPreambleSize];
    EncodePreamble(p, pre);
    bool ok = WriteAt(fd, pre, sizeof pre, 0) &&
              WriteAt(fd, description.data(), description.size(), p.descriptionOffset);
    for (auto& item : header->items) item->stats = Stats{};
    // Taken from the data in host byte order, before the copies below are swapped for the file.
    for (auto& item : header->staticItems)
      item->stats = BlockStats(*item, item->staticData.data(), static_cast<size_t>(item->axis.elements));
    const std::vector<unsigned char> stats = EncodeStats(*header);
    ok = ok && WriteAt(fd, stats.data(), stats.size(), p.statsOffset);
    for (const auto& item : header->staticItems) {
      // The swap is done on a copy, so the header still holds usable data if a write fails.
      std::vector<unsigned char> data = item->staticData;
      SwapToHost(data.data(), static_cast<size_t>(item->axis.elements), ValueSize(item->dataType));
      ok = ok && WriteAt(fd, data.data(), data.size(), item->fileOffset);
    }
    if (!ok) {
      // close may change errno, so the reason for the failure is saved first.
      const int error = errno;
      close(fd);
      return Fail(XFIO_ERR_OPEN, "%s: cannot write: %s", path, std::strerror(error));
    }
    auto f = std::make_unique<xfioFile>();
    f->fd = fd;
    f->writable = true;
    f->path = path;
    f->header = header;
    header->file = f.get();
    header->sealed = true;
    header->lastTime = 0;
    // Swapping with an empty vector releases the memory, which clear() need not do. From here on
    // grdStaticRead gets the data from the file.
    for (auto& item : header->staticItems)
      std::vector<unsigned char>().swap(item->staticData);  // now in the file
    RegisterFile(f.get());
    *file = f.release();
    return XFIO_OK;
  });
}

// Lets others read the steps completed so far while writing goes on. A step with items still
// missing is not included in the count.
int grdFileFlushTimeStep(GrdHeader* header, xfioFile* file) {
  return Guarded([&]() -> int {
    if (int rc = CheckPair(header, file)) return rc;
    return Flush(header, file);
  });
}

// The header may be null, and is compared only if the file still has one. The header survives the
// call and has to be destroyed separately.
int grdFileClose(GrdHeader* header, xfioFile** file) {
  return Guarded([&]() -> int {
    if (!file || !Live(*file)) return Fail(XFIO_ERR_ARGUMENT, "null or released file");
    xfioFile* f = *file;
    int rc = XFIO_OK;
    if (header && f->header && f->header != header)
      return Fail(XFIO_ERR_ARGUMENT, "the file does not belong to the header");
    if (f->header) {
      // A failed flush does not stop the closing. The first error is returned, but the file object
      // is gone either way and must not be closed again.
      rc = Flush(f->header, f);
      f->header->file = nullptr;
    }
    if (close(f->fd) != 0 && rc == XFIO_OK)
      rc = Fail(XFIO_ERR_OPEN, "%s: cannot close: %s", f->path.c_str(), std::strerror(errno));
    ReleaseFile(f);
    delete f;
    *file = nullptr;
    return rc;
  });
}

// May be called before or after grdFileClose. Static items already read stay allocated and can
// still be destroyed, but their data can no longer be fetched.
int grdHeaderDestroy(GrdHeader** header) {
  return Guarded([&]() -> int {
    if (!header || !Live(*header)) return Fail(XFIO_ERR_ARGUMENT, "null or released header");
    GrdHeader* h = *header;
    int rc = XFIO_OK;
    if (h->file) {  // the file stays open but can only be closed now
      // Step count and statistics live in the header, so they must reach the file before the
      // header is deleted. Clearing the file's pointer then keeps grdFileClose from using it.
      rc = Flush(h, h->file);
      h->file->header = nullptr;
    }
    ReleaseHeader(h);
    delete h;
    *header = nullptr;
    return rc;
  });
}

int grdFindBlockStatic(GrdHeader* header, xfioFile* file) {
  if (int rc = CheckPair(header, file)) return rc;
  file->staticIndex = 0;
  return header->staticItems.empty()
             ? Fail(XFIO_ERR_END, "%s: the file has no static items", file->path.c_str())
             : XFIO_OK;
}

// Static items are numbered from 1, so n = 1 selects index 0. The next grdStaticRead returns the
// chosen item and moves on to the one after it.
int grdFindItemStatic(GrdHeader* header, xfioFile* file, int n) {
  if (int rc = CheckPair(header, file)) return rc;
  if (n < 1 || n > static_cast<int>(header->staticItems.size()))
    return Fail(XFIO_ERR_ARGUMENT, "%s: no static item %d (%zu static items)", file->path.c_str(), n,
                header->staticItems.size());
  file->staticIndex = n - 1;
  return XFIO_OK;
}

// Returns null on failure, with the status in *error if the caller wants it. The result belongs to
// the caller, who frees it with grdStaticDestroy.
GrdStatic* grdStaticRead(xfioFile* file, int* error) {
  GrdStatic* result = nullptr;
  const int rc = Guarded([&]() -> int { return ReadStatic(file, &result); });
  if (error) *error = rc;
  return result;
}

// The buffer must hold one value per element in the item's read type, or in the stored type if
// none was chosen. The object keeps the stored values and only copies are converted, so repeated
// calls do not apply the factor twice.
int grdStaticGetData(const GrdStatic* staticItem, void* buffer) {
  if (!Live(staticItem) || (!buffer && !staticItem->data.empty()))
    return Fail(XFIO_ERR_ARGUMENT, "null or released static item, or null buffer");
  if (!Live(staticItem->item)) return Fail(XFIO_ERR_ARGUMENT, "the static item's header was destroyed");
  const GrdItem& item = *staticItem->item;
  const size_t count = static_cast<size_t>(item.axis.elements);
  if (item.readType == 0 || item.readType == item.dataType) {
    if (!staticItem->data.empty()) std::memcpy(buffer, staticItem->data.data(), staticItem->data.size());
    ConvertValues(item, buffer, count);
    return XFIO_OK;
  }
  return Guarded([&]() -> int {
    std::vector<unsigned char> stored(staticItem->data);
    ConvertValues(item, stored.data(), count);
    DeliverValues(item, stored.data(), count, buffer);
    return XFIO_OK;
  });
}

int grdStaticDestroy(GrdStatic** staticItem) {
  if (!staticItem || !Live(*staticItem)) return Fail(XFIO_ERR_ARGUMENT, "null or released static item");
  // Taken off the register before deletion, so that Live does not accept the old pointer.
  ReleaseStatic(*staticItem);
  delete *staticItem;
  *staticItem = nullptr;
  return XFIO_OK;
}

// In a new file step 0 is also the position for appending, so writing can start from here.
int grdFindBlockDynamic(GrdHeader* header, xfioFile* file) {
  if (int rc = CheckPair(header, file)) return rc;
  DropPending(header);
  file->step = 0;
  file->itemIndex = 0;
  return header->items.empty() ? Fail(XFIO_ERR_END, "%s: the file has no dynamic items", file->path.c_str())
                               : XFIO_OK;
}

// Steps count from 0, unlike items. A writer may also name the step just behind the last: with 5
// steps, step 5 begins an appended one.
int grdFindTimeStep(GrdHeader* header, xfioFile* file, int step) {
  if (int rc = CheckPair(header, file)) return rc;
  const int64_t count = static_cast<int64_t>(header->layoutOnDisk.stepCount);
  if (step < 0 || step > count || (step == count && !file->writable))
    return Fail(XFIO_ERR_ARGUMENT, "%s: no time step %d (%lld steps)", file->path.c_str(), step,
                static_cast<long long>(count));
  DropPending(header);
  file->step = step;
  file->itemIndex = 0;
  return XFIO_OK;
}

int grdFindItemDynamic(GrdHeader* header, xfioFile* file, int step, int item) {
  if (int rc = CheckPair(header, file)) return rc;
  const int64_t count = static_cast<int64_t>(header->layoutOnDisk.stepCount);
  // The position behind the last step is refused even to a writer. An appended step has to begin
  // with its first item, which writes the time, and go through all items to be counted.
  if (step < 0 || step >= count)
    return Fail(XFIO_ERR_ARGUMENT, "%s: no time step %d (%lld steps)", file->path.c_str(), step,
                static_cast<long long>(count));
  if (item < 1 || item > static_cast<int>(header->items.size()))
    return Fail(XFIO_ERR_ARGUMENT, "%s: no item %d (%zu items)", file->path.c_str(), item,
                header->items.size());
  DropPending(header);
  file->step = step;
  file->itemIndex = item - 1;
  return XFIO_OK;
}

// Reads the block at the position, brings it to host byte order, converts the unit, then the type,
// and moves on. On an error the position stays, so the same item can be tried again.
int grdReadItemTimeStep(GrdHeader* header, xfioFile* file, double* time, void* values) {
  if (int rc = CheckPair(header, file)) return rc;
  int rc = XFIO_OK;
  GrdItem* item = ItemAtPosition(header, file, false, &rc);
  if (!item) return rc;
  const size_t count = static_cast<size_t>(item->axis.elements);
  const size_t bytes = count * ValueSize(item->dataType);
  if (bytes > 0 && !values) return Fail(XFIO_ERR_ARGUMENT, "null value buffer");
  // Values delivered in another type than stored pass through a buffer of the stored type.
  std::vector<unsigned char> stored;
  if (item->readType != 0 && item->readType != item->dataType) {
    // Only the allocation can throw here, and an exception must not leave a function with C
    // linkage.
    if (int rc = Guarded([&]() -> int {
          stored.resize(bytes);
          return XFIO_OK;
        }))
      return rc;
  }
  // For an item without elements this may be a null pointer, which is harmless because no bytes
  // are transferred.
  void* block = stored.empty() ? values : stored.data();
  const uint64_t stepAt = StepOffset(*header, file->step);
  if (!ReadAt(file->fd, block, bytes, stepAt + item->fileOffset))
    return Fail(XFIO_ERR_FORMAT, "%s: time step %lld of item %d is truncated", file->path.c_str(),
                static_cast<long long>(file->step), item->number);
  SwapToHost(block, count, ValueSize(item->dataType));
  ConvertValues(*item, block, count);
  DeliverValues(*item, block, count, values);
  if (time) {
    // With a timeStep of 0.5, step 3 gives 1.5 without another read.
    if (IsEquidistant(*header)) {
      *time = static_cast<double>(file->step) * header->timeStep;
    } else {
      unsigned char t[kStepTimeSize];
      if (!ReadAt(file->fd, t, sizeof t, stepAt))
        return Fail(XFIO_ERR_FORMAT, "%s: truncated", file->path.c_str());
      *time = ByteReader(t, sizeof t, 0).F64();
    }
  }
  Advance(header, file);
  return XFIO_OK;
}

// Follows the rules for reading, so a writer cannot skip items of a step being appended.
int grdSkipItem(GrdHeader* header, xfioFile* file) {
  if (int rc = CheckPair(header, file)) return rc;
  int rc = XFIO_OK;
  if (!ItemAtPosition(header, file, false, &rc)) return rc;
  Advance(header, file);
  return XFIO_OK;
}

// Writes values as given, in the stored type and unit; the conversion set for reading is not
// undone. At the end of the file the items of a step must be written in order, and the step counts
// only once the last of them is in place.
int grdWriteItemTimeStep(GrdHeader* header, xfioFile* file, double time, const void* values) {
  return Guarded([&]() -> int {
    if (int rc = CheckPair(header, file)) return rc;
    if (!file->writable)
      return Fail(XFIO_ERR_ARGUMENT, "%s: the file is open for reading only", file->path.c_str());
    int rc = XFIO_OK;
    GrdItem* item = ItemAtPosition(header, file, true, &rc);
    if (!item) return rc;
    const size_t count = static_cast<size_t>(item->axis.elements);
    const size_t valueSize = ValueSize(item->dataType);
    if (count > 0 && !values) return Fail(XFIO_ERR_ARGUMENT, "null value buffer");
    // Settled before Advance moves the position, as it is needed again afterwards.
    const bool appending = file->step == static_cast<int64_t>(header->layoutOnDisk.stepCount);
    const uint64_t stepAt = StepOffset(*header, file->step);
    bool ok = true;
    // A step has one time, written with its first item. The time passed with later items is
    // ignored.
    if (file->itemIndex == 0) {
      ByteWriter t;
      t.F64(IsEquidistant(*header) ? static_cast<double>(file->step) * header->timeStep : time);
      ok = WriteAt(file->fd, t.Bytes().data(), kStepTimeSize, stepAt);
    }
    // The file is little-endian. On other hosts a copy is swapped, since the caller's values are
    // const.
    if constexpr (std::endian::native == std::endian::little) {
      ok = ok && WriteAt(file->fd, values, count * valueSize, stepAt + item->fileOffset);
    } else {
      std::vector<unsigned char> swapped(static_cast<const unsigned char*>(values),
                                         static_cast<const unsigned char*>(values) + count * valueSize);
      SwapToHost(swapped.data(), count, valueSize);
      ok = ok && WriteAt(file->fd, swapped.data(), swapped.size(), stepAt + item->fileOffset);
    }
    if (!ok) return Fail(XFIO_ERR_OPEN, "%s: cannot write: %s", file->path.c_str(), std::strerror(errno));
    file->dirty = true;
    if (appending) {
      // Held back until the step is complete, so that the statistics never count values of a step
      // that the step count leaves out.
      item->pending = BlockStats(*item, values, count);
    } else {
      item->statsStale = true;
      // Rewriting the first item of the last step also replaces that step's time.
      if (file->itemIndex == 0 && file->step + 1 == static_cast<int64_t>(header->layoutOnDisk.stepCount) &&
          !IsEquidistant(*header))
        header->lastTime = time;
    }
    Advance(header, file);
    // With two items, the first write leaves index 1 and the second returns it to 0, which raises
    // the step count by one. Advance has then already moved to the next step, ready for more
    // appending.
    if (appending && file->itemIndex == 0) {  // the appended time step is complete
      ++header->layoutOnDisk.stepCount;
      if (!IsEquidistant(*header)) {
        unsigned char t[kStepTimeSize];
        // Read back from the file because the time of this call came with the last item, while the
        // step's time was given with the first.
        if (ReadAt(file->fd, t, sizeof t, stepAt)) header->lastTime = ByteReader(t, sizeof t, 0).F64();
      }
      for (auto& it : header->items) {
        it->stats.Add(it->pending);
        it->pending = Stats{};
      }
    }
    return XFIO_OK;
  });
}

}  // extern "C"
