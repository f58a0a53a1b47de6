// Export of the connected isolines: a shapefile set (arcs, the level in the
// field "Iso Depth", and the projection as ".prj") and XYZ text.
#include <shapefil.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <ctime>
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

// Notes any failed write, flush or close of the files shapelib writes: its
// own calls report none of them.
class CShapeWriteCheck {
 public:
  CShapeWriteCheck() { s_failed = false; }
  bool Failed() const { return s_failed; }
  SAHooks Hooks() const {
    SAHooks hooks = Defaults();
    hooks.FWrite = Write;
    hooks.FFlush = Flush;
    hooks.FClose = Close;
    return hooks;
  }

 private:
  static const SAHooks& Defaults() {
    static const SAHooks defaults = [] {
      SAHooks hooks;
      SASetupDefaultHooks(&hooks);
      return hooks;
    }();
    return defaults;
  }
  static SAOffset Write(void* data, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset written = Defaults().FWrite(data, size, count, file);
    if (written != count) s_failed = true;
    return written;
  }
  static int Flush(SAFile file) {
    const int status = Defaults().FFlush(file);
    if (status != 0) s_failed = true;
    return status;
  }
  static int Close(SAFile file) {
    const int status = Defaults().FClose(file);
    if (status != 0) s_failed = true;
    return status;
  }
  static thread_local bool s_failed;
};

thread_local bool CShapeWriteCheck::s_failed = false;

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

  CTqFileReplacement shapeSave, indexSave, tableSave, prjSave;
  if (!shapeSave.Open(base + ".shp") || shapeSave.InPlace() ||
      !indexSave.OpenSibling(base + ".shx", shapeSave)) {
    ReportExportFailure("Could not create shape file %s", path);
    return;
  }
  if (!tableSave.OpenSibling(tablePath, shapeSave)) {
    ReportExportFailure("Could not create the attribute table %s", tablePath);
    return;
  }
  if (withPrj && !prjSave.OpenSibling(prjPath, shapeSave)) {
    ReportExportFailure("Could not create the projection file %s", prjPath);
    return;
  }
  bool written = shapeSave.CloseStream() && indexSave.CloseStream() && tableSave.CloseStream();
  if (withPrj) written = written && std::fputs(wkt, prjSave.Stream()) >= 0 && prjSave.CloseStream();

  CShapeWriteCheck check;
  SAHooks hooks = check.Hooks();
  SHPHandle shape = written ? SHPCreateLL(shapeSave.WritePath().c_str(), SHPT_ARC, &hooks) : nullptr;
  if (shape) SHPClose(shape);
  DBFHandle table = shape ? DBFCreateLL(tableSave.WritePath().c_str(), "LDID/87", &hooks) : nullptr;
  if (table) {
    StampToday(table);
    DBFAddField(table, "Iso Depth", FTDouble, 25, 10);
    DBFClose(table);
    table = DBFOpenLL(tableSave.WritePath().c_str(), "rb+", &hooks);
  }
  if (table) StampToday(table);
  shape = table ? SHPOpenLL(shapeSave.WritePath().c_str(), "rb+", &hooks) : nullptr;
  if (table && shape) WriteShapeFile(shape, table);
  if (shape) SHPClose(shape);
  if (table) DBFClose(table);
  written = written && table && shape && !check.Failed();

  // Committed together once all are complete; a stale ".prj" goes only then.
  if (!written || !shapeSave.Commit() || !indexSave.Commit() || !tableSave.Commit() ||
      (withPrj && !prjSave.Commit())) {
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
  // A failure is not reported; it leaves what was at the path as it was.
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
