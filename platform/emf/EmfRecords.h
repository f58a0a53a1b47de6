// Reading helpers shared by the metafile loader and the player.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/emf/EnhMetaFile.h"

// The original header record, without the pixel-format and micrometre fields.
constexpr size_t kEmfMinHeaderBytes = 88;

inline DWORD TqEmfU32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); }
inline LONG TqEmfI32(const BYTE* p) { return (LONG)TqEmfU32(p); }
inline SHORT TqEmfI16(const BYTE* p) { return (SHORT)(p[0] | (p[1] << 8)); }
inline FLOAT TqEmfF32(const BYTE* p) {
  FLOAT f;
  std::memcpy(&f, p, 4);
  return f;
}

// Checks the header and that every record fits in the bytes up to EMR_EOF;
// length receives the metafile's length (bytes after EMR_EOF are ignored).
bool TqEmfValidate(const BYTE* data, size_t size, size_t& length, std::string& error);
// The bytes of a live metafile handle, else null.
const std::vector<BYTE>* TqEmfBytes(HENHMETAFILE metafile);
