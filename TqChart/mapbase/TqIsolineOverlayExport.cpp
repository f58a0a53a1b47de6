// Export of the connected isolines: a shapefile set (arcs, the level in the
// field "Iso Depth", and the projection as ".prj") and XYZ text.
#include <shapefil.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "TqChart/mapbase/TqIsolineOverlay.h"
#include "TqChart/mapbase/TqVertexElement.h"
#include "platform/core/MessageBox.h"
#include "platform/core/PathUtil.h"
#include "platform/core/TqFileReplacement.h"
#include "platform/core/TqNumericLocale.h"
#include "suite/TqCart/TqMapProjection.h"

namespace {

// Polylines at the mesh elements' delete value are placeholders, never exported.
bool IsExported(const CTqIsolineOverlay::CIsoPolyLine* line) {
  return line->m_level != CTqVertexElement::GetDeleteValue();
}

// A table's header carries the date of its last change; without this the
// library would write a fixed date of its own.
void StampToday(DBFHandle table) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DBFSetLastModifiedDate(table, local.tm_year, local.tm_mon + 1, local.tm_mday);
}

// A file of the set as shapelib reaches it: its writes gather in a buffer and
// reach the stream in large blocks, and its seeks only move a position. On
// the stream itself each record would cost a seek, which flushes and reads
// back a block, and a write: some seven system calls per line. Reads (of
// headers) see the bytes written before them. A write the stream refuses
// shows in the call that hands the buffer on, or in the flush or close.
class CBufferedFile {
 public:
  CBufferedFile(FILE* stream, SAOffset size)
      : m_stream(stream), m_size(size), m_bytes(new unsigned char[kBlock]) {}
  CBufferedFile(const CBufferedFile&) = delete;
  CBufferedFile& operator=(const CBufferedFile&) = delete;

  SAOffset Read(void* data, SAOffset size, SAOffset count) {
    if (!_Drain() || std::fseek(m_stream, long(m_pos), SEEK_SET) != 0) return 0;
    const SAOffset read = size ? SAOffset(std::fread(data, size, count, m_stream)) : 0;
    m_pos += read * size;
    return read;
  }
  SAOffset Write(const void* data, SAOffset size, SAOffset count) {
    const SAOffset bytes = size * count;
    // Only a write that continues or overwrites what the buffer holds joins it.
    if (m_used && (m_pos < m_start || m_pos > m_start + m_used || m_pos - m_start + bytes > kBlock) &&
        !_Drain())
      return 0;
    if (bytes > kBlock) {
      if (std::fseek(m_stream, long(m_pos), SEEK_SET) != 0) return 0;
      const SAOffset written = SAOffset(std::fwrite(data, size, count, m_stream));
      m_pos += written * size;
      m_size = std::max(m_size, m_pos);
      return written;
    }
    if (!m_used) m_start = m_pos;
    std::memcpy(m_bytes.get() + (m_pos - m_start), data, bytes);
    m_pos += bytes;
    m_used = std::max(m_used, m_pos - m_start);
    m_size = std::max(m_size, m_pos);
    return count;
  }
  SAOffset Seek(SAOffset offset, int whence) {
    if (whence == SEEK_SET)
      m_pos = offset;
    else if (whence == SEEK_CUR)
      m_pos += offset;
    else if (whence == SEEK_END)
      m_pos = m_size + offset;
    else
      return SAOffset(-1);
    return 0;
  }
  SAOffset Tell() const { return m_pos; }
  int Flush() { return _Drain() && std::fflush(m_stream) == 0 ? 0 : EOF; }
  // Hands the rest on and closes the stream; the object goes too.
  int Close() {
    const bool drained = _Drain();
    const int closed = std::fclose(m_stream);
    delete this;
    return drained && closed == 0 ? 0 : EOF;
  }

 private:
  static constexpr SAOffset kBlock = SAOffset(1) << 20;
  ~CBufferedFile() = default;
  // The buffer to the stream at its place.
  bool _Drain() {
    if (!m_used) return true;
    const bool ok = std::fseek(m_stream, long(m_start), SEEK_SET) == 0 &&
                    std::fwrite(m_bytes.get(), 1, m_used, m_stream) == m_used;
    m_used = 0;
    return ok;
  }

  FILE* m_stream;
  SAOffset m_pos = 0, m_size;
  SAOffset m_start = 0, m_used = 0;  // the buffer holds the bytes [m_start, m_start + m_used)
  std::unique_ptr<unsigned char[]> m_bytes;
};

// shapelib opens a set's files by names it derives from one. These hooks give it
// the set's new files instead, whose names need share nothing (each lies beside
// the file it replaces, or is a temporary copy that moves on to another folder
// when it fills its own), and note every failure it meets in them: its own
// calls report only some.
class CShapeFileSetHooks {
 public:
  // The name shapelib is given for the set; no file of that name is ever touched.
  static constexpr const char* kShapeName = "isolines.shp";
  static constexpr const char* kTableName = "isolines.dbf";

  CShapeFileSetHooks(CTqFileReplacement& shape, CTqFileReplacement& index, CTqFileReplacement& table)
      : m_files{{".shp", &shape}, {".shx", &index}, {".dbf", &table}} {
    s_current = this;
  }
  ~CShapeFileSetHooks() { s_current = nullptr; }
  CShapeFileSetHooks(const CShapeFileSetHooks&) = delete;
  CShapeFileSetHooks& operator=(const CShapeFileSetHooks&) = delete;

  bool Failed() const { return m_failed; }
  static SAHooks Hooks() {
    SAHooks hooks = Defaults();
    hooks.FOpen = Open;
    hooks.FRead = Read;
    hooks.FWrite = Write;
    hooks.FSeek = Seek;
    hooks.FTell = Tell;
    hooks.FFlush = Flush;
    hooks.FClose = Close;
    hooks.Remove = Remove;
    hooks.Error = Error;
    return hooks;
  }

 private:
  struct File {
    const char* ext;
    CTqFileReplacement* save;
  };

  static const SAHooks& Defaults() {
    static const SAHooks defaults = [] {
      SAHooks hooks;
      SASetupDefaultHooks(&hooks);
      return hooks;
    }();
    return defaults;
  }
  static void Fail() {
    if (s_current) s_current->m_failed = true;
  }
  // The save of the file for a name shapelib derived, by its extension in any
  // case; null for a file the set does not hold (a code page file it looks for).
  static CTqFileReplacement* SaveFor(const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    if (!s_current || length < 4) return nullptr;
    for (const File& file : s_current->m_files)
      if (strcasecmp(name + length - 4, file.ext) == 0) return file.save;
    return nullptr;
  }
  // The other calls take the file as the buffered file it is.
  static SAFile Open(const char* name, const char* access) {
    CTqFileReplacement* save = SaveFor(name);
    FILE* stream = save ? save->OpenByName(access) : nullptr;
    // Looking for a file the set does not hold is no failure; making one is.
    if (!stream) {
      if (save || std::strpbrk(access, "wa+")) Fail();
      return nullptr;
    }
    // Where a seek from the end starts: the file's length as opened.
    long size = 0;
    if (std::fseek(stream, 0, SEEK_END) != 0 || (size = std::ftell(stream)) < 0 ||
        std::fseek(stream, 0, SEEK_SET) != 0) {
      std::fclose(stream);
      Fail();
      return nullptr;
    }
    return reinterpret_cast<SAFile>(new CBufferedFile(stream, SAOffset(size)));
  }
  static CBufferedFile* Buffered(SAFile file) { return reinterpret_cast<CBufferedFile*>(file); }
  static SAOffset Read(void* data, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset read = Buffered(file)->Read(data, size, count);
    if (read != count) Fail();
    return read;
  }
  static SAOffset Write(void* data, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset written = Buffered(file)->Write(data, size, count);
    if (written != count) Fail();
    return written;
  }
  static SAOffset Seek(SAFile file, SAOffset offset, int whence) {
    const SAOffset status = Buffered(file)->Seek(offset, whence);
    if (status != 0) Fail();
    return status;
  }
  static SAOffset Tell(SAFile file) { return Buffered(file)->Tell(); }
  static int Flush(SAFile file) {
    const int status = Buffered(file)->Flush();
    if (status != 0) Fail();
    return status;
  }
  static int Close(SAFile file) {
    const int status = Buffered(file)->Close();
    if (status != 0) Fail();
    return status;
  }
  // The set holds no other file (a stale code page file) that could be removed.
  static int Remove(const char*) { return 0; }
  // shapelib's own report of a failure; the export reports it as its own.
  static void Error(const char*) { Fail(); }

  const File m_files[3];
  bool m_failed = false;
  static thread_local CShapeFileSetHooks* s_current;
};

thread_local CShapeFileSetHooks* CShapeFileSetHooks::s_current = nullptr;

// One arc object serves every line, its arrays those of the caller: shapelib's
// own object for each line cost five allocations, a copy of the vertices and
// five frees, as much as the record's write. It holds what shapelib's simple
// arc object holds: one part from vertex 0, zeros for Z and M (unused in an
// arc but read for its extents).
class CArcObject {
 public:
  CArcObject() {
    m_object.nSHPType = SHPT_ARC;
    m_object.nShapeId = -1;
    m_object.nParts = 1;
    m_object.panPartStart = &m_partStart;
    m_object.panPartType = &m_partType;
  }
  CArcObject(const CArcObject&) = delete;
  CArcObject& operator=(const CArcObject&) = delete;

  // The object for the line x, y, valid while they stay as they are.
  SHPObject* Of(std::vector<double>& x, std::vector<double>& y) {
    const size_t n = x.size();
    if (m_zeros.size() < n) m_zeros.resize(n, 0.0);
    m_object.nVertices = int(n);
    m_object.padfX = n ? x.data() : nullptr;
    m_object.padfY = n ? y.data() : nullptr;
    m_object.padfZ = m_object.padfM = n ? m_zeros.data() : nullptr;
    // An object without vertices keeps extents of 0, as a new one has them.
    m_object.dfXMin = m_object.dfYMin = m_object.dfZMin = m_object.dfMMin = 0.0;
    m_object.dfXMax = m_object.dfYMax = m_object.dfZMax = m_object.dfMMax = 0.0;
    SHPComputeExtents(&m_object);
    return &m_object;
  }

 private:
  SHPObject m_object{};
  int m_partStart = 0, m_partType = SHPP_RING;
  std::vector<double> m_zeros;
};

// The level in the table's first field as shapelib writes a number there
// ("%W.Df" of the field's width and decimals, cut to the width), formatted
// once for each level rather than once for each line: a line of the export
// took longer to format its level than to be written. A field of another
// kind, or wider than the text made here, takes shapelib's own call.
class CLevelCell {
 public:
  explicit CLevelCell(DBFHandle table) {
    const char kind = DBFGetNativeFieldType(table, 0);
    DBFGetFieldInfo(table, 0, nullptr, &m_width, &m_decimals);
    m_direct = (kind == 'N' || kind == 'F') && m_width > 0 && m_width < kRoom && m_decimals >= 0 &&
               m_decimals < kRoom;
  }

  void Write(DBFHandle table, int record, double level) {
    if (!m_direct) {
      DBFWriteDoubleAttribute(table, record, 0, level);
      return;
    }
    if (!m_formatted || std::memcmp(&level, &m_level, sizeof level) != 0) {
      // Room for every finite double with kRoom decimals; shapelib cuts it to the width.
      std::snprintf(m_text, sizeof m_text, "%*.*f", m_width, m_decimals, level);
      m_level = level;
      m_formatted = true;
    }
    DBFWriteAttributeDirectly(table, record, 0, m_text);
  }

 private:
  static constexpr int kRoom = 64;
  int m_width = 0, m_decimals = 0;
  bool m_direct = false, m_formatted = false;
  double m_level = 0.0;
  char m_text[kTqFixed6Room + 2 * kRoom];
};

// format holds one %s, the file.
void ReportExportFailure(const char* format, const char* file) {
  CString message;
  message.Format(format, file);
  AfxMessageBox(message, MB_OK, 0);
}

}  // namespace

double CTqIsolineOverlay::_unitFactor() const {
  const CString text = const_cast<CTqIsolineOverlay*>(this)->GetMapProjection();
  const CTqMapProjection projection(text);
  double factor = 1.0;
  // A zero or non-finite factor would turn every coordinate into inf or NaN.
  if (!projection.GetUnit(CTqMapProjection::E_INFO_LENGTH_UNIT, &factor, nullptr) || !std::isfinite(factor) ||
      factor == 0.0)
    factor = 1.0;
  return factor;
}

void CTqIsolineOverlay::WriteShapeFile(const CString& path) const {
  // Every failure reaches the host's message box handler with the file and the
  // reason; the extension is checked before anything is created, so that a
  // wrong name leaves no stray shape files behind.
  if (m_madeWithoutChart) {
    ReportExportFailure("Could not create shape file %s: the isolines were made without a chart", path);
    return;
  }
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  _splitpath(path, drive, dir, name, ext);
  if (CString(ext).CompareNoCase(".shp") != 0) {
    ReportExportFailure("Could not create shape file %s: the name must end in .shp", path);
    return;
  }

  // The set is written under new names beside it and takes the place of the old
  // set only when every file is complete: a failed export leaves the old one.
  // The base name B is the path without its four-character ".shp"; shapelib
  // names the set's files with lower-case extensions.
  const CString base = path.Left(path.GetLength() - 4);
  const CString tablePath = base + ".dbf";
  const CString prjPath = base + ".prj";
  // Coordinates without a projection have no ".prj": an empty one would claim
  // a projection that readers cannot parse. A stale one from an earlier export
  // would claim the wrong one.
  const CString text = const_cast<CTqIsolineOverlay*>(this)->GetMapProjection();
  const CString wkt = CTqMapProjection(text).GetProjectionString();
  CString trimmed = wkt;
  const bool withPrj = !trimmed.Trim().IsEmpty();

  // Every file of the set is a new one that replaces its target only when all
  // are complete; a member that could only be written in place (a device) is refused.
  CTqFileReplacement shapeSave, indexSave, tableSave, prjSave;
  const auto open = [](CTqFileReplacement& save, const CString& file) {
    return save.Open(file) && !save.InPlace();
  };
  if (!open(shapeSave, base + ".shp") || !open(indexSave, base + ".shx")) {
    ReportExportFailure("Could not create shape file %s", path);
    return;
  }
  if (!open(tableSave, tablePath)) {
    ReportExportFailure("Could not create the attribute table %s", tablePath);
    return;
  }
  if (withPrj && !open(prjSave, prjPath)) {
    ReportExportFailure("Could not create the projection file %s", prjPath);
    return;
  }
  bool written = shapeSave.CloseStream() && indexSave.CloseStream() && tableSave.CloseStream();
  if (withPrj) written = written && std::fputs(wkt, prjSave.Stream()) >= 0 && prjSave.CloseStream();

  {
    CShapeFileSetHooks files(shapeSave, indexSave, tableSave);
    SAHooks hooks = CShapeFileSetHooks::Hooks();
    SHPHandle shape = written ? SHPCreateLL(CShapeFileSetHooks::kShapeName, SHPT_ARC, &hooks) : nullptr;
    if (shape) SHPClose(shape);
    DBFHandle table = shape ? DBFCreateLL(CShapeFileSetHooks::kTableName, "LDID/87", &hooks) : nullptr;
    if (table) {
      StampToday(table);
      DBFAddField(table, "Iso Depth", FTDouble, 25, 10);
      DBFClose(table);
      table = DBFOpenLL(CShapeFileSetHooks::kTableName, "rb+", &hooks);
    }
    if (table) StampToday(table);
    shape = table ? SHPOpenLL(CShapeFileSetHooks::kShapeName, "rb+", &hooks) : nullptr;
    if (table && shape) WriteShapeFile(shape, table);
    if (shape) SHPClose(shape);
    if (table) DBFClose(table);
    written = written && table && shape && !files.Failed();
  }

  // Committed together once all are complete; a stale ".prj" goes only then.
  const bool committed =
      withPrj ? CTqFileReplacement::CommitAll({&shapeSave, &indexSave, &tableSave, &prjSave}, written)
              : CTqFileReplacement::CommitAll({&shapeSave, &indexSave, &tableSave}, written);
  if (!committed) {
    ReportExportFailure("Could not write the shape file %s", path);
    return;
  }
  struct stat stale;
  if (!withPrj && lstat(prjPath, &stale) == 0 && S_ISREG(stale.st_mode)) std::remove(prjPath);
}

void CTqIsolineOverlay::WriteShapeFile(SHPHandle shape, DBFHandle table) const {
  const CTqCNumericScope cNumbers;  // the table's levels: a decimal point whatever the host's locale
  const double factor = _unitFactor();
  int record = DBFGetRecordCount(table);
  CArcObject arc;
  CLevelCell cell(table);
  std::vector<double> x, y;
  for (const auto& level : m_polylines) {
    for (const CIsoPolyLine* line : level) {
      if (!IsExported(line)) continue;
      x.clear();
      y.clear();
      // A factor of 1 changes no coordinate: its division is left out.
      for (const CTqPoint& p : line->m_vertices) {
        x.push_back(factor == 1.0 ? p.x : p.x / factor);
        y.push_back(factor == 1.0 ? p.y : p.y / factor);
      }
      if (line->m_closed && !x.empty()) {
        x.push_back(x.front());
        y.push_back(y.front());
      }
      SHPWriteObject(shape, -1, arc.Of(x, y));
      cell.Write(table, record, line->m_level);
      ++record;
    }
  }
}

void CTqIsolineOverlay::WriteXYZFile(const CString& path) const {
  // A failure is not reported; it leaves what was at the path as it was. Only
  // isolines made without a chart are: an empty file would pass for a result.
  if (m_madeWithoutChart) {
    ReportExportFailure("Could not write the XYZ file %s: the isolines were made without a chart", path);
    return;
  }
  CTqFileReplacement save;
  if (!save.Open(path)) return;
  WriteXYZFile(save.Stream());
  save.Commit();
}

void CTqIsolineOverlay::WriteXYZFile(FILE* file) const {
  // Each line as "%lf %lf %lf %d\n" prints it in the C locale, formatted
  // into a block that goes to the stream whole: a printf call per vertex
  // costs many times the contouring. A polyline's level is formatted once
  // for all its vertices.
  constexpr size_t kBlock = size_t(1) << 20, kLongestLine = 3 * (kTqFixed6Room + 1) + 16;
  std::unique_ptr<char[]> block(new char[kBlock]);
  char* at = block.get();
  char level[kTqFixed6Room + 2];
  size_t levelLength = 0;
  const auto write = [&](double x, double y, char flag) {
    if (size_t(block.get() + kBlock - at) < kLongestLine) {
      std::fwrite(block.get(), 1, size_t(at - block.get()), file);
      at = block.get();
    }
    at = TqFormatFixed6(at, x);
    *at++ = ' ';
    at = TqFormatFixed6(at, y);
    std::memcpy(at, level, levelLength);
    at += levelLength;
    *at++ = flag;
    *at++ = '\n';
  };
  for (const auto& levelLines : m_polylines) {
    for (const CIsoPolyLine* line : levelLines) {
      if (!IsExported(line) || line->m_vertices.empty()) continue;
      // " <level> " between a vertex's y and its flag.
      level[0] = ' ';
      char* end = TqFormatFixed6(level + 1, line->m_level);
      *end++ = ' ';
      levelLength = size_t(end - level);
      // Only the position in the list ends a polyline: an inner vertex that
      // happens to equal the last one must not split it in two.
      const size_t n = line->m_vertices.size();
      const CTqIsolineVertices::SPoint* points = line->m_vertices.data();
      for (size_t i = 0; i < n; ++i)
        write(points[i].x, points[i].y, (!line->m_closed && i + 1 == n) ? '0' : '1');
      if (line->m_closed) {
        const CTqPoint first = line->m_vertices.front();
        write(first.x, first.y, '0');
      }
    }
  }
  std::fwrite(block.get(), 1, size_t(at - block.get()), file);
}
