// CTqMetaFile: an enhanced metafile and the world rectangle it fills, shown
// as a chart layer by the metafile overlay.
#pragma once

#include "TqChart/foundation/TqRectangle.h"
#include "platform/core/AfxString.h"
#include "platform/emf/EnhMetaFile.h"

class CTqMetaFile {
 public:
  CTqMetaFile();
  // A copy holds its own copy of the metafile, so every handle is deleted once.
  CTqMetaFile(const CTqMetaFile& other);
  CTqMetaFile& operator=(const CTqMetaFile& other);

  virtual ~CTqMetaFile();
  // 1 when the file was loaded; 0 for an empty name or a file that is not a
  // readable enhanced metafile (the handle is then null). The path is kept either way.
  virtual int ReadMetaFile(const char* path);
  // The stored path, or only its name and extension when full is 0.
  virtual CString GetFileName(int full) const;

  HENHMETAFILE GetMetaFileHandle() const { return m_hMetaFile; }
  void GetWorldCoords(CTqRectangle& out) const { out = m_worldCoords; }
  void SetWorldCoords(const CTqRectangle& r) { m_worldCoords = r; }

 protected:
  CTqRectangle m_worldCoords;
  HENHMETAFILE m_hMetaFile;  // owned
  CString m_fileName;
};
