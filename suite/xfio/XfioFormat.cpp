// Byte coding of the preamble and the description, with the validation of everything read.
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "XfioInternal.h"

namespace xfio {

namespace {

// Turns a header and the file's preamble into bytes and back, with little-endian values whatever
// the host. Encoders and decoders walk the same fields in the same order with no tags between
// them, so a field added on one side must go in the same place on the other. Reads share one
// ByteReader, whose position and failure state carry over, so a decoder can read a run of fields
// and test Ok() once before using them. Refused input goes through Fail(), which keeps the text
// and hands back the error code. Element counts and item offsets are derived here, not stored.
thread_local std::string t_lastError;

// All three numbers must convert, so an empty string is refused. The day is held to 1 .. 31
// whatever the month.
bool ParseDate(const std::string& date) {
  int y, m, d;
  return std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

bool ParseTime(const std::string& time) {
  int h, m, s;
  // Seconds may be 60, as in a leap second.
  return std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s) == 3 && h >= 0 && h < 24 && m >= 0 && m < 60 &&
         s >= 0 && s < 61;
}

// Writes three fixed fields, then only what the type needs. Counts go before their arrays because
// DecodeAxis takes the array lengths from them.
void EncodeAxis(const Axis& a, ByteWriter* w) {
  w->I32(a.type);
  w->I32(a.dimension);
  w->I32(a.unit);
  switch (a.type) {
    case XFIO_AXIS_EQ_D1:
      w->I32(a.n);
      w->F32(a.x0);
      w->F32(a.dx);
      break;
    case XFIO_AXIS_EQ_D2:
      w->I32(a.J);
      w->I32(a.K);
      w->F32(a.x0);
      w->F32(a.y0);
      w->F32(a.dx);
      w->F32(a.dy);
      break;
    case XFIO_AXIS_NEQ:
      // This type serves both 1-D and 2-D axes, so the dimension written above tells the reader
      // which form follows.
      if (a.dimension == 1) {
        w->I32(a.n);
        w->Array(a.xyz);
      } else {
        w->I32(a.J);
        w->I32(a.K);
        w->Array(a.x);
        w->Array(a.y);
      }
      break;
    case XFIO_AXIS_CURVILINEAR_D2:
      w->I32(a.J);
      w->I32(a.K);
      w->Array(a.x);
      w->Array(a.y);
      break;
    case XFIO_AXIS_MESH_D2:
    case XFIO_AXIS_MESH_D3:
      w->I32(a.n);
      break;
    // XFIO_AXIS_EQ_D0 ends up here: a single value has nothing beyond the three fixed fields.
    default:
      break;
  }
}

void EncodeItem(const GrdItem& item, ByteWriter* w) {
  w->Str(item.name);
  w->I32(item.itemType);
  w->I32(item.unit);
  w->I32(item.dataType);
  w->I32(item.valueType);
  EncodeAxis(item.axis, w);
}

// Reads the counts of a structured 2-D axis; a negative count is refused before anything is sized.
bool ReadJK(ByteReader* r, Axis* a) {
  a->J = r->I32();
  a->K = r->I32();
  return r->Ok() && a->J >= 0 && a->K >= 0;
}

// Reads what EncodeAxis wrote and refuses any pairing of type and dimension that the type does not
// allow. On false the axis may be partly filled, so the caller has to drop it.
bool DecodeAxis(ByteReader* r, Axis* a) {
  a->type = r->I32();
  a->dimension = r->I32();
  a->unit = r->I32();
  if (!r->Ok()) return false;
  switch (a->type) {
    case XFIO_AXIS_EQ_D0:
      if (a->dimension != 0) return false;
      break;
    case XFIO_AXIS_EQ_D1:
      a->n = r->I32();
      a->x0 = r->F32();
      a->dx = r->F32();
      if (a->dimension != 1 || a->n < 0) return false;
      break;
    case XFIO_AXIS_EQ_D2:
      if (a->dimension != 2 || !ReadJK(r, a)) return false;
      a->x0 = r->F32();
      a->y0 = r->F32();
      a->dx = r->F32();
      a->dy = r->F32();
      break;
    case XFIO_AXIS_NEQ:
      if (a->dimension == 1) {
        a->n = r->I32();
        // Three coordinates per point, so n = 4 reads 12 floats. The product is taken in 64 bits
        // because 3 * n can exceed 32 bits for a large n.
        if (a->n < 0 || !r->Array(3 * static_cast<uint64_t>(a->n), &a->xyz)) return false;
      } else if (a->dimension == 2) {
        if (!ReadJK(r, a)) return false;
        // An axis of J cells has J + 1 grid lines: J = 3 and K = 2 read 4 and 3 coordinates for 6
        // elements.
        if (!r->Array(static_cast<uint64_t>(a->J) + 1, &a->x) ||
            !r->Array(static_cast<uint64_t>(a->K) + 1, &a->y))
          return false;
      } else {
        return false;
      }
      break;
    case XFIO_AXIS_CURVILINEAR_D2: {
      if (a->dimension != 2 || !ReadJK(r, a)) return false;
      // Nodes are cell corners: J = 4 and K = 3 give 5 * 4 = 20 nodes for 12 elements. Even the
      // largest J and K give 2^31 * 2^31 = 2^62, which fits.
      const uint64_t nodes = (static_cast<uint64_t>(a->J) + 1) * (static_cast<uint64_t>(a->K) + 1);
      if (!r->Array(nodes, &a->x) || !r->Array(nodes, &a->y)) return false;
      break;
    }
    case XFIO_AXIS_MESH_D2:
    case XFIO_AXIS_MESH_D3:
      a->n = r->I32();
      if (a->n < 0 || a->dimension != (a->type == XFIO_AXIS_MESH_D2 ? 2 : 3)) return false;
      break;
    default:
      return false;
  }
  // The element count is not in the file. Deriving it here also refuses a J * K beyond the 32-bit
  // range.
  a->elements = AxisElements(*a);
  return r->Ok() && a->elements >= 0;
}

// Fills one of the two item lists, appending each item only after it has passed its checks. On
// failure the items read before it stay in the header.
int DecodeItems(ByteReader* r, GrdHeader* header, bool isStatic, const char* path) {
  const uint32_t count = r->U32();
  auto& list = isStatic ? header->staticItems : header->items;
  // Every item takes at least its fixed fields, so the count is bounded by the bytes left.
  if (!r->Ok() || count > r->Left() / 32 || count > static_cast<uint32_t>(kMaxItems))
    return Fail(XFIO_ERR_FORMAT, "%s: item count %u at offset %llu exceeds the file", path, count,
                static_cast<unsigned long long>(r->FileOffset()));
  for (uint32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<GrdItem>();
    item->owner = header;
    item->isStatic = isStatic;
    item->number = static_cast<int>(i) + 1;
    // Taken before the first field so that the error names where the item starts, not where
    // reading stopped.
    const uint64_t at = r->FileOffset();
    r->Str(&item->name);
    item->itemType = r->I32();
    item->unit = r->I32();
    item->dataType = r->I32();
    item->valueType = r->I32();
    // A ValueSize of 0 marks an unknown value type. It is tested before the axis, and Ok() before
    // both, so no decision rests on fields that were not read.
    if (!r->Ok() || ValueSize(item->dataType) == 0 || !DecodeAxis(r, &item->axis))
      return Fail(XFIO_ERR_FORMAT, "%s: %s item %u at offset %llu is corrupt (value type, axis or size)",
                  path, isStatic ? "static" : "dynamic", i + 1, static_cast<unsigned long long>(at));
    list.push_back(std::move(item));
  }
  return XFIO_OK;
}

}  // namespace

// Returns the code it was given, so a caller can report and leave in one statement. Text beyond
// 511 characters is cut off.
int Fail(int code, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Formatting into a local buffer first lets an argument point into the previous error text.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  t_lastError = buffer;
  return code;
}


const std::string& LastError() { return t_lastError; }

// Merges two summaries. The extremes of an empty one carry no meaning, so they must not enter the
// comparison. For example, 1 .. 4 over 3 values and 0 .. 2 over 5 values become 0 .. 4 over 8.
void Stats::Add(const Stats& other) {
  if (other.count == 0) return;
  if (count == 0) {
    *this = other;
    return;
  }
  if (other.minimum < minimum) minimum = other.minimum;
  if (other.maximum > maximum) maximum = other.maximum;
  count += other.count;
}

// The one place that derives the element count; both DecodeAxis and the axis setters rely on it.
// It returns -1 for an unknown type or a count above the 32-bit limit: J = K = 50000 gives
// 2500000000 and so -1.
int64_t AxisElements(const Axis& a) {
  int64_t n = -1;
  switch (a.type) {
    case XFIO_AXIS_EQ_D0:
      n = 1;
      break;
    case XFIO_AXIS_EQ_D1:
    case XFIO_AXIS_MESH_D2:
    case XFIO_AXIS_MESH_D3:
      n = a.n;
      break;
    case XFIO_AXIS_NEQ:
      n = a.dimension == 1 ? a.n : static_cast<int64_t>(a.J) * a.K;
      break;
    case XFIO_AXIS_EQ_D2:
    case XFIO_AXIS_CURVILINEAR_D2:
      n = static_cast<int64_t>(a.J) * a.K;
      break;
    default:
      break;
  }
  return n >= 0 && n <= std::numeric_limits<int32_t>::max() ? n : -1;
}

void ByteWriter::Raw(const void* p, size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  // Kept as an index, since the insert may move the buffer.
  const size_t at = m_bytes.size();
  m_bytes.insert(m_bytes.end(), bytes, bytes + n);
  // The whole run is reversed as one value, so on a big-endian host each call must pass a single
  // number.
  if constexpr (std::endian::native == std::endian::big) SwapToHost(m_bytes.data() + at, 1, n);
}

// Length first and no terminator: "ab" takes 4 + 2 = 6 bytes.
void ByteWriter::Str(const std::string& s) {
  U32(static_cast<uint32_t>(s.size()));
  m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

// A failed or short read returns 0 and leaves the position alone, so callers must consult Ok()
// before trusting a zero.
uint32_t ByteReader::U32() {
  if (!m_ok || Left() < 4) return Overrun(), 0;
  uint32_t v;
  // Copied rather than dereferenced because the position need not be aligned; strings of any
  // length come before numbers.
  std::memcpy(&v, m_data + m_pos, 4);
  m_pos += 4;
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

uint64_t ByteReader::U64() {
  if (!m_ok || Left() < 8) return Overrun(), 0;
  uint64_t v;
  std::memcpy(&v, m_data + m_pos, 8);
  m_pos += 8;
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

bool ByteReader::Str(std::string* s) {
  const uint32_t n = U32();
  // The length is compared with the bytes left before the string is sized, so a corrupt length
  // cannot cause a huge allocation.
  if (!m_ok || n > Left()) return Overrun();
  s->assign(reinterpret_cast<const char*>(m_data + m_pos), n);
  m_pos += n;
  return true;
}

void SwapToHost(void* values, size_t count, size_t valueSize) {
  if constexpr (std::endian::native == std::endian::little) return;
  auto* p = static_cast<unsigned char*>(values);
  // Reverses the bytes of each value in place by swapping from both ends towards the middle.
  for (size_t i = 0; i < count; ++i, p += valueSize)
    for (size_t a = 0, b = valueSize - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
}

// The sequence here is the format itself and is mirrored in DecodeDescription. Each list is
// preceded by its count, and dynamic items come before static ones.
std::vector<unsigned char> EncodeDescription(const GrdHeader& h) {
  ByteWriter w;
  w.I32(h.fileType);
  w.I32(h.appVersionNo);
  w.I32(h.dataType);
  w.I32(h.layout);
  w.Str(h.title);
  w.Str(h.appTitle);
  w.F32(h.deleteFloat);
  w.F64(h.deleteDouble);
  w.U32(h.hasGeo ? 1 : 0);
  w.Str(h.projection);
  w.F64(h.geoX);
  w.F64(h.geoY);
  w.F64(h.orientation);
  w.I32(h.timeAxisType);
  w.I32(h.timeUnit);
  w.F64(h.timeStart);
  w.F64(h.timeStep);
  w.I32(h.firstIndex);
  w.Str(h.date);
  w.Str(h.time);
  w.U32(static_cast<uint32_t>(h.customBlocks.size()));
  for (const auto& b : h.customBlocks) {
    w.Str(b->name);
    w.U32(static_cast<uint32_t>(b->values.size()));
    w.Array(b->values);
  }
  w.U32(static_cast<uint32_t>(h.items.size()));
  for (const auto& item : h.items) EncodeItem(*item, &w);
  w.U32(static_cast<uint32_t>(h.staticItems.size()));
  for (const auto& item : h.staticItems) EncodeItem(*item, &w);
  return w.Bytes();
}

int DecodeDescription(const unsigned char* data, size_t size, uint64_t fileOffset, const char* path,
                      GrdHeader* h) {
  ByteReader r(data, size, fileOffset);
  h->fileType = r.I32();
  h->appVersionNo = r.I32();
  h->dataType = r.I32();
  h->layout = r.I32();
  r.Str(&h->title);
  r.Str(&h->appTitle);
  h->deleteFloat = r.F32();
  h->deleteDouble = r.F64();
  // The raw flag is kept because a value above 1 is refused further down, which the bool could no
  // longer show.
  const uint32_t hasGeo = r.U32();
  h->hasGeo = hasGeo != 0;
  r.Str(&h->projection);
  h->geoX = r.F64();
  h->geoY = r.F64();
  h->orientation = r.F64();
  const uint64_t timeAt = r.FileOffset();
  h->timeAxisType = r.I32();
  h->timeUnit = r.I32();
  h->timeStart = r.F64();
  h->timeStep = r.F64();
  h->firstIndex = r.I32();
  r.Str(&h->date);
  r.Str(&h->time);
  // Must come before the checks below; a truncated header would otherwise be reported as a bad
  // time axis.
  if (!r.Ok()) return Fail(XFIO_ERR_FORMAT, "%s: the header is truncated", path);
  if (hasGeo > 1) return Fail(XFIO_ERR_FORMAT, "%s: bad geographic information flag %u", path, hasGeo);
  const bool calendar = h->timeAxisType == XFIO_TIME_EQ_CALENDAR || h->timeAxisType == XFIO_TIME_NEQ_CALENDAR;
  if (h->timeAxisType < XFIO_TIME_NONE || h->timeAxisType > XFIO_TIME_NEQ_CALENDAR ||
      (calendar && (!ParseDate(h->date) || !ParseTime(h->time))))
    return Fail(XFIO_ERR_FORMAT, "%s: bad time axis at offset %llu", path,
                static_cast<unsigned long long>(timeAt));

  const uint32_t blocks = r.U32();
  // A block needs at least 8 bytes, 4 for the name length and 4 for the value count, which bounds
  // the number of blocks.
  if (!r.Ok() || blocks > r.Left() / 8)
    return Fail(XFIO_ERR_FORMAT, "%s: custom block count %u exceeds the file", path, blocks);
  const GrdCustomBlock* previous = nullptr;
  for (uint32_t i = 0; i < blocks; ++i) {
    auto block = std::make_unique<GrdCustomBlock>();
    r.Str(&block->name);
    const uint32_t count = r.U32();
    if (!r.Ok() || count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        !r.Array(count, &block->values))
      return Fail(XFIO_ERR_FORMAT, "%s: custom block %u exceeds the file", path, i + 1);
    // Links the blocks in file order. The raw pointer stays valid after the move below, since only
    // ownership passes to the vector.
    if (previous) const_cast<GrdCustomBlock*>(previous)->next = block.get();
    previous = block.get();
    h->customBlocks.push_back(std::move(block));
  }
  if (int rc = DecodeItems(&r, h, false, path)) return rc;
  if (int rc = DecodeItems(&r, h, true, path)) return rc;
  // Leftover bytes mean that the lengths and the fields disagree, so the header is refused even
  // though every field was readable.
  if (r.Left() != 0)
    return Fail(XFIO_ERR_FORMAT, "%s: %zu unexpected bytes at the end of the header", path, r.Left());
  return XFIO_OK;
}

// The fields written add up to 8 + 8 + 8 * 8 = 80 bytes, and kPreambleSize must not exceed that
// because that many bytes are copied out.
void EncodePreamble(const Preamble& p, unsigned char out[kPreambleSize]) {
  ByteWriter w;
  w.U32(0);  // placeholder for the magic, replaced below
  w.U32(0);
  w.U32(kVersion);
  w.U32(static_cast<uint32_t>(kPreambleSize));
  w.U64(p.descriptionOffset);
  w.U64(p.descriptionLength);
  w.U64(p.statsOffset);
  w.U64(p.staticOffset);
  w.U64(p.staticLength);
  w.U64(p.dynamicOffset);
  w.U64(p.stepLength);
  w.U64(p.stepCount);
  std::memcpy(out, w.Bytes().data(), kPreambleSize);
  // Copied last, over the zero placeholder; the other way round the zeros would erase it.
  std::memcpy(out, kMagic, sizeof kMagic);
}

int DecodePreamble(const unsigned char in[kPreambleSize], const char* path, Preamble* p) {
  if (std::memcmp(in, kMagic, sizeof kMagic) != 0)
    return Fail(XFIO_ERR_FORMAT, "%s: not an xfio data file", path);
  // Starts behind the magic and passes 8 as the base, so that reported offsets count from the
  // start of the file.
  ByteReader r(in + 8, kPreambleSize - 8, 8);
  const uint32_t version = r.U32();
  const uint32_t size = r.U32();
  // The version is judged before the size and the offsets, whose layout it governs.
  if (version != kVersion)
    return Fail(XFIO_ERR_FORMAT, "%s: format version %u is not supported (expected %u)", path, version,
                kVersion);
  if (size != kPreambleSize) return Fail(XFIO_ERR_FORMAT, "%s: bad preamble size %u", path, size);
  p->descriptionOffset = r.U64();
  p->descriptionLength = r.U64();
  p->statsOffset = r.U64();
  p->staticOffset = r.U64();
  p->staticLength = r.U64();
  p->dynamicOffset = r.U64();
  p->stepLength = r.U64();
  p->stepCount = r.U64();
  return XFIO_OK;
}

// Places the items one after another behind the time of a step. With 4-byte values, items of 10
// and 5 elements start at kStepTimeSize and kStepTimeSize + 40, and the step is kStepTimeSize + 60
// long. The offsets are relative to the step. On false, stepLength is not set.
bool ComputeStepLayout(GrdHeader* header, uint64_t* stepLength) {
  uint64_t at = kStepTimeSize;
  for (auto& item : header->items) {
    item->fileOffset = at;
    const uint64_t bytes = static_cast<uint64_t>(item->axis.elements) * ValueSize(item->dataType);
    if (item->axis.elements < 0 || at > std::numeric_limits<uint64_t>::max() / 2 - bytes) return false;
    at += bytes;
  }
  *stepLength = at;
  return true;
}

}  // namespace xfio

// The pointer refers to the calling thread's text and holds only until the next failure on that
// thread.
extern "C" const char* grdGetLastErrorText(void) { return xfio::LastError().c_str(); }
