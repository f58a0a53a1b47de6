// CMetaFileDC: the MFC metafile DC. Drawing on it records an enhanced
// metafile (see EnhMetaFile.h); Close ends the recording.
#pragma once

#include "platform/emf/EnhMetaFile.h"
#include "platform/gdi/DC.h"

class CMetaFileDC : public CDC {
  DECLARE_DYNAMIC(CMetaFileDC)
 public:
  CMetaFileDC() = default;
  // An unclosed recording is discarded.
  ~CMetaFileDC() override;

  // Records to fileName, or to memory when it is null. Only enhanced
  // metafiles are recorded.
  BOOL Create(LPCSTR fileName = nullptr);
  // reference: the device whose resolution the picture has (null: the screen);
  // bounds: the picture's frame in 0.01 mm (null: what is drawn).
  BOOL CreateEnhanced(CDC* reference, LPCSTR fileName, LPCRECT bounds, LPCSTR description);
  // Ends the recording; the caller owns the metafile (DeleteEnhMetaFile).
  HENHMETAFILE Close();
  HENHMETAFILE CloseEnhanced() { return Close(); }
};
