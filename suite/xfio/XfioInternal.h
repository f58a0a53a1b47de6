// Internal model of xfio: what the opaque handles of xfio.h hold, the byte coding of the file
// and the helpers shared by the implementation files. Not part of the public interface.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "xfio.h"

namespace xfio {

// Fixed part at the start of every file (FORMAT.md, "Preamble").
inline constexpr char kMagic[8] = {'X', 'F', 'I', 'O', 'G', 'R', 'D', '\x1a'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint64_t kPreambleSize = 80;
inline constexpr uint64_t kStepCountOffset = 72;  // where the time-step count lives in the preamble
inline constexpr uint64_t kStatsRecordSize = 24;  // minimum, maximum (f64), count (i64)
inline constexpr uint64_t kStepTimeSize = 8;      // each time-step record starts with its time (f64)

struct Preamble {
  uint64_t descriptionOffset = kPreambleSize;
  uint64_t descriptionLength = 0;
  uint64_t statsOffset = 0;
  uint64_t staticOffset = 0;
  uint64_t staticLength = 0;
  uint64_t dynamicOffset = 0;
  uint64_t stepLength = 0;
  uint64_t stepCount = 0;
};

struct Axis {
  int type = 0;  // XFIO_AXIS_*, 0 while not set
  int dimension = 0;
  int32_t unit = 0;
  int J = 0, K = 0, n = 0;
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  std::vector<float> xyz;    // 1-D axis by coordinates: n triples
  std::vector<double> x, y;  // 2-D non-equidistant (J + 1, K + 1) or curvilinear ((J + 1)(K + 1))
  int64_t elements = 0;      // values per data block
};

// Global statistics of one item over its data blocks, in the file's unit.
struct Stats {
  double minimum = 0;
  double maximum = 0;
  int64_t count = 0;
  void Add(const Stats& other);
};

}  // namespace xfio

struct GrdItem {
  GrdHeader* owner = nullptr;
  bool isStatic = false;
  int number = 0;  // from 1 within its kind
  std::string name;
  int32_t itemType = 999;
  int32_t unit = 0;
  int dataType = XFIO_FLOAT;
  int valueType = 0;
  xfio::Axis axis;

  xfio::Stats stats;
  bool statsStale = false;  // a block was rewritten: recompute from the file before storing
  xfio::Stats pending;      // blocks of the time step being appended, counted once it is complete

  std::vector<unsigned char> staticData;  // static items of a header being written
  bool hasStaticData = false;
  uint64_t fileOffset = 0;  // static: offset of the data block; dynamic: offset within a time step

  // Unit conversion on read: value * factor + offset, into unit targetUnit.
  int conversion = XFIO_CONVERT_NONE;
  int32_t targetUnit = 0;
  double factor = 1.0, offset = 0.0;
  // Value type delivered on read (grdSetItemReadType); 0 for the stored type.
  int readType = 0;

  mutable std::string itemTypeText, unitText, axisUnitText;  // last texts handed out
};

struct GrdCustomBlock {
  std::string name;
  std::vector<int32_t> values;
  const GrdCustomBlock* next = nullptr;
};

struct GrdHeader {
  int fileType = 0;
  int appVersionNo = 0;
  int dataType = 0;
  int layout = 1;
  std::string title, appTitle;
  float deleteFloat = 1e-35f;
  double deleteDouble = 1e-255;

  bool hasGeo = false;
  std::string projection;
  double geoX = 0, geoY = 0, orientation = 0;

  int timeAxisType = XFIO_TIME_NONE;
  int32_t timeUnit = 0;
  double timeStart = 0, timeStep = 0;
  int firstIndex = 0;
  std::string date, time;
  double lastTime = 0;  // time of the last step after the start (non-equidistant span)
  mutable std::string timeUnitText;

  std::vector<std::unique_ptr<GrdCustomBlock>> customBlocks;
  std::vector<std::unique_ptr<GrdItem>> items;        // dynamic
  std::vector<std::unique_ptr<GrdItem>> staticItems;  // static

  xfio::Preamble layoutOnDisk;  // offsets of the file this header belongs to
  xfioFile* file = nullptr;     // the open file of this header, if any
  bool sealed = false;          // described by or written to a file: the layout is fixed
};

struct xfioFile {
  int fd = -1;
  GrdHeader* header = nullptr;  // null once the header was destroyed
  bool writable = false;
  std::string path;
  int64_t step = 0;   // position: time step
  int itemIndex = 0;  // position: item within the step, from 0
  int staticIndex = 0;
  bool dirty = false;  // time-step count or statistics to store
};

struct GrdStatic {
  GrdItem* item = nullptr;
  std::vector<unsigned char> data;
};

namespace xfio {

// Records the message of a failure for grdGetLastErrorText and returns code.
int Fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
const std::string& LastError();

// Runs body, turning a failed allocation into XFIO_ERR_MEMORY: no exception leaves the C calls.
template <typename Body>
int Guarded(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Fail(XFIO_ERR_MEMORY, "not enough memory");
  } catch (const std::length_error&) {
    return Fail(XFIO_ERR_MEMORY, "not enough memory");
  }
}

// The table of live handles (XfioHandles.cpp). A header registers with its items and custom
// blocks when it is handed out and releases them all when destroyed.
void RegisterHeader(const GrdHeader* header);
void ReleaseHeader(const GrdHeader* header);
void RegisterItem(const GrdItem* item);
void RegisterBlock(const GrdCustomBlock* block);
void RegisterFile(const xfioFile* file);
void ReleaseFile(const xfioFile* file);
void RegisterStatic(const GrdStatic* staticItem);
void ReleaseStatic(const GrdStatic* staticItem);
// True for a handle given out and not yet released (false for null).
bool Live(const GrdHeader* header);
bool Live(const xfioFile* file);
bool Live(const GrdItem* item);
bool Live(const GrdCustomBlock* block);
bool Live(const GrdStatic* staticItem);

// Items of one kind (dynamic or static) a header may hold: a file needs a description, a
// statistics record and a data block for each, and no data file of the suite comes near it.
inline constexpr int kMaxItems = 1 << 16;

// Size in bytes of one value of a value type; 0 for an unknown type.
inline size_t ValueSize(int dataType) {
  switch (dataType) {
    case XFIO_FLOAT:
    case XFIO_INT32:
      return 4;
    case XFIO_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// Values per data block of an axis; -1 when the dimensions are negative or too large for an int.
int64_t AxisElements(const Axis& axis);

// Little-endian coding of the description.
class ByteWriter {
 public:
  void U32(uint32_t v) { Raw(&v, 4); }
  void I32(int32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  void Str(const std::string& s);
  template <typename T>
  void Array(const std::vector<T>& values) {
    for (const T& v : values) Raw(&v, sizeof(T));
  }
  const std::vector<unsigned char>& Bytes() const { return m_bytes; }

 private:
  void Raw(const void* p, size_t n);
  std::vector<unsigned char> m_bytes;
};

// Bounded little-endian reading; after the first overrun every read yields 0 and Ok() is false.
class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size, uint64_t fileOffset)
      : m_data(data), m_size(size), m_base(fileOffset) {}
  uint32_t U32();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64();
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  bool Str(std::string* s);
  // Reads count values; fails without allocating when they do not fit in what is left.
  template <typename T>
  bool Array(uint64_t count, std::vector<T>* out) {
    if (!m_ok || count > Left() / sizeof(T)) return Overrun();
    out->resize(count);
    for (uint64_t i = 0; i < count; ++i) (*out)[i] = Scalar<T>();
    return true;
  }
  bool Ok() const { return m_ok; }
  size_t Left() const { return m_size - m_pos; }
  uint64_t FileOffset() const { return m_base + m_pos; }  // for messages

 private:
  template <typename T>
  T Scalar() {
    if constexpr (sizeof(T) == 8)
      return std::bit_cast<T>(U64());
    else
      return std::bit_cast<T>(U32());
  }
  bool Overrun() {
    m_ok = false;
    return false;
  }
  const unsigned char* m_data;
  size_t m_size;
  size_t m_pos = 0;
  uint64_t m_base;
  bool m_ok = true;
};

// Byte order of values between the file (little-endian) and memory, in place.
void SwapToHost(void* values, size_t count, size_t valueSize);

// The description of a header (FORMAT.md, "Description") and its parsing with validation.
std::vector<unsigned char> EncodeDescription(const GrdHeader& header);
// Fills header from a description; on failure returns an XFIO_ERR_FORMAT status with the message.
int DecodeDescription(const unsigned char* data, size_t size, uint64_t fileOffset, const char* path,
                      GrdHeader* header);
void EncodePreamble(const Preamble& p, unsigned char out[kPreambleSize]);
int DecodePreamble(const unsigned char in[kPreambleSize], const char* path, Preamble* p);

// Offsets of the items within a time step and the step length; false on overflow.
bool ComputeStepLayout(GrdHeader* header, uint64_t* stepLength);

// Unit services of the units library.
int32_t UserUnit(int32_t itemType);
bool LinearConversion(int32_t from, int32_t to, double* factor, double* offset);
std::string UnitKey(int32_t unit);
std::string ItemTypeKey(int32_t itemType);

// Applies an item's unit conversion to count values of its value type; delete values stay.
void ConvertValues(const GrdItem& item, void* values, size_t count);

// Copies count values of the item's stored type into out in its read type; a delete value stays a
// delete value, and a double beyond the float range becomes an infinity of its sign.
void DeliverValues(const GrdItem& item, const void* stored, size_t count, void* out);

// Statistics of count values of item's value type, skipping the header's delete value.
Stats BlockStats(const GrdItem& item, const void* values, size_t count);

}  // namespace xfio
