/*
 * Loads an enhanced metafile from disk and owns its GDI handle along with the path and the world
 * rectangle. Copies duplicate the metafile itself, so an object can delete its handle on reload,
 * assignment or destruction without touching another's.
 */
#include "TqChart/mapbase/TqMetaFile.h"

#include "platform/core/PathUtil.h"

CTqMetaFile::CTqMetaFile() : m_worldCoords(0, 0, 10000, 10000), m_hMetaFile(nullptr) {}

CTqMetaFile::CTqMetaFile(const CTqMetaFile& other)
    : m_worldCoords(other.m_worldCoords),
      m_hMetaFile(other.m_hMetaFile ? CopyEnhMetaFileA(other.m_hMetaFile, nullptr) : nullptr),
      m_fileName(other.m_fileName) {}

CTqMetaFile& CTqMetaFile::operator=(const CTqMetaFile& other) {
  if (this == &other) return *this;
  // Duplicated before the old handle is deleted. If the duplication fails, the handle becomes null
  // while the rectangle and path are still taken over.
  HENHMETAFILE copy = other.m_hMetaFile ? CopyEnhMetaFileA(other.m_hMetaFile, nullptr) : nullptr;
  if (m_hMetaFile) DeleteEnhMetaFile(m_hMetaFile);
  m_hMetaFile = copy;
  m_worldCoords = other.m_worldCoords;
  m_fileName = other.m_fileName;
  return *this;
}

CTqMetaFile::~CTqMetaFile() {
  if (m_hMetaFile) DeleteEnhMetaFile(m_hMetaFile);
}

int CTqMetaFile::ReadMetaFile(const char* path) {
  if (m_hMetaFile) {
    DeleteEnhMetaFile(m_hMetaFile);
    m_hMetaFile = nullptr;
  }
  m_fileName = path ? path : "";
  if (m_fileName.IsEmpty()) return 0;
  m_hMetaFile = GetEnhMetaFileA(m_fileName);
  return m_hMetaFile ? 1 : 0;
}

CString CTqMetaFile::GetFileName(int full) const {
  if (full) return m_fileName;
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
  // A path such as C:\maps\a.emf gives a.emf.
  _splitpath(m_fileName, drive, dir, name, ext);
  return CString(name) + ext;
}
