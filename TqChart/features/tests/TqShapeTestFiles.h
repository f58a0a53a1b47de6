// Shapefile fixtures for the shape tests, the fuzz seeds, the benchmark and
// the demonstration: geometry, index and attribute table written through
// shapelib, and byte patches that corrupt them.
#pragma once

#include <shapefil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tqshape {

// One entity: its vertices (z empty for 2-D types) and the first vertex of each part.
struct Entity {
  std::vector<double> x, y, z;
  std::vector<int> parts;
};

// One attribute column with one value (as text) per entity.
struct Column {
  std::string name;
  DBFFieldType type;
  int width, decimals;
  std::vector<std::string> values;
};

// A fresh base path (no extension) below the tests' temporary folder.
inline std::string TempBase(const std::string& name) {
  static int serial = 0;
  const char* dir = std::getenv("TQ_TEST_TMP");
  const std::filesystem::path folder =
      std::filesystem::path(dir && *dir ? dir : "/tmp") / ("tq_shape_" + std::to_string(getpid()));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return (folder / (name + "_" + std::to_string(++serial))).string();
}

// Writes base.shp, base.shx and, with columns, base.dbf; true when all were written.
inline bool WriteShapefile(const std::string& base, int type, const std::vector<Entity>& entities,
                           const std::vector<Column>& columns = {}) {
  SHPHandle shp = SHPCreate((base + ".shp").c_str(), type);
  if (!shp) return false;
  for (const Entity& e : entities) {
    const int n = static_cast<int>(e.x.size());
    std::vector<double> x = e.x, y = e.y, z = e.z;
    std::vector<int> parts = e.parts;
    SHPObject* o =
        SHPCreateObject(type, -1, static_cast<int>(parts.size()), parts.empty() ? nullptr : parts.data(),
                        nullptr, n, x.data(), y.data(), z.empty() ? nullptr : z.data(), nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
  }
  SHPClose(shp);
  if (columns.empty()) return true;
  DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
  if (!dbf) return false;
  for (const Column& c : columns) DBFAddField(dbf, c.name.c_str(), c.type, c.width, c.decimals);
  for (size_t k = 0; k < columns.size(); ++k) {
    const Column& c = columns[k];
    for (size_t i = 0; i < c.values.size(); ++i) {
      const int row = static_cast<int>(i), field = static_cast<int>(k);
      if (c.type == FTInteger)
        DBFWriteIntegerAttribute(dbf, row, field, std::atoi(c.values[i].c_str()));
      else if (c.type == FTDouble)
        DBFWriteDoubleAttribute(dbf, row, field, std::atof(c.values[i].c_str()));
      else
        DBFWriteStringAttribute(dbf, row, field, c.values[i].c_str());
    }
  }
  DBFClose(dbf);
  return true;
}

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stores a 32-bit integer at a byte offset of a file, big-endian (the format's
// offsets and lengths) or little-endian (types, counts and part starts).
inline void PatchInt(const std::string& path, size_t offset, int32_t value, bool bigEndian) {
  std::vector<unsigned char> bytes = ReadBytes(path);
  if (offset + 4 > bytes.size()) return;
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<unsigned char>(v >> (bigEndian ? 24 - 8 * i : 8 * i));
  WriteBytes(path, bytes);
}

inline void Truncate(const std::string& path, size_t size) {
  std::vector<unsigned char> bytes = ReadBytes(path);
  if (bytes.size() > size) bytes.resize(size);
  WriteBytes(path, bytes);
}

// Byte offsets in a file of multi-part records: the first record's header,
// then in its content the part count, the point count and the part starts.
constexpr size_t kFirstRecord = 100;
constexpr size_t kFirstPartCount = kFirstRecord + 8 + 36;
constexpr size_t kFirstPointCount = kFirstPartCount + 4;
constexpr size_t kFirstPartStarts = kFirstPointCount + 4;
// In the index: the first record's offset and content length (16-bit words, big-endian).
constexpr size_t kIndexFirstOffset = 100;
constexpr size_t kIndexFirstLength = 104;

}  // namespace tqshape
