#include "platform/emf/MetaFileDC.h"

IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

CMetaFileDC::~CMetaFileDC() {
  if (m_hDC) DeleteEnhMetaFile(Close());
}

BOOL CMetaFileDC::Create(LPCSTR fileName) { return CreateEnhanced(nullptr, fileName, nullptr, nullptr); }

BOOL CMetaFileDC::CreateEnhanced(CDC* reference, LPCSTR fileName, LPCRECT bounds, LPCSTR description) {
  if (m_hDC) return FALSE;
  HDC dc = CreateEnhMetaFileA(reference ? reference->m_hAttribDC : nullptr, fileName, bounds, description);
  if (!dc) return FALSE;
  // Output and attribute DC are one: the metafile device measures like its reference.
  return Attach(dc);
}

HENHMETAFILE CMetaFileDC::Close() {
  HDC dc = Detach();
  return dc ? CloseEnhMetaFile(dc) : nullptr;
}
