// Export of the connected isolines: a shapefile set (arcs, the level in the
// field "Iso Depth", and the projection as ".prj") and XYZ text.
#include <shapefil.h>
#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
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
  // The default hooks' other calls take the stream as the stdio stream it is.
  static SAFile Open(const char* name, const char* access) {
    CTqFileReplacement* save = SaveFor(name);
    SAFile file = save ? reinterpret_cast<SAFile>(save->OpenByName(access)) : nullptr;
    // Looking for a file the set does not hold is no failure; making one is.
    if (!file && (save || std::strpbrk(access, "wa+"))) Fail();
    return file;
  }
  static SAOffset Read(void* data, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset read = Defaults().FRead(data, size, count, file);
    if (read != count) Fail();
    return read;
  }
  static SAOffset Write(void* data, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset written = Defaults().FWrite(data, size, count, file);
    if (written != count) Fail();
    return written;
  }
  static SAOffset Seek(SAFile file, SAOffset offset, int whence) {
    const SAOffset status = Defaults().FSeek(file, offset, whence);
    if (status != 0) Fail();
    return status;
  }
  static SAOffset Tell(SAFile file) {
    const SAOffset position = Defaults().FTell(file);
    if (position == static_cast<SAOffset>(-1)) Fail();
    return position;
  }
  static int Flush(SAFile file) {
    const int status = Defaults().FFlush(file);
    if (status != 0) Fail();
    return status;
  }
  static int Close(SAFile file) {
    const int status = Defaults().FClose(file);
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
  std::vector<double> x, y;
  for (const auto& level : m_polylines) {
    for (const CIsoPolyLine* line : level) {
      if (!IsExported(line)) continue;
      x.clear();
      y.clear();
      for (const CTqPoint& p : line->m_vertices) {
        x.push_back(p.x / factor);
        y.push_back(p.y / factor);
      }
      if (line->m_closed && !x.empty()) {
        x.push_back(x.front());
        y.push_back(y.front());
      }
      SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, int(x.size()), x.data(), y.data(), nullptr);
      SHPWriteObject(shape, -1, object);
      SHPDestroyObject(object);
      DBFWriteDoubleAttribute(table, record, 0, line->m_level);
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
  const CTqCNumericScope cNumbers;  // a decimal point whatever the host's locale
  for (const auto& level : m_polylines) {
    for (const CIsoPolyLine* line : level) {
      if (!IsExported(line) || line->m_vertices.empty()) continue;
      const double z = line->m_level;
      // Only the position in the list ends a polyline: an inner vertex that
      // happens to equal the last one must not split it in two.
      const size_t n = line->m_vertices.size();
      const CTqIsolineVertices::SPoint* points = line->m_vertices.data();
      for (size_t i = 0; i < n; ++i) {
        const int flag = (!line->m_closed && i + 1 == n) ? 0 : 1;
        fprintf(file, "%lf %lf %lf %d\n", points[i].x, points[i].y, z, flag);
      }
      if (line->m_closed) {
        const CTqPoint first = line->m_vertices.front();
        fprintf(file, "%lf %lf %lf %d\n", first.x, first.y, z, 0);
      }
    }
  }
}
