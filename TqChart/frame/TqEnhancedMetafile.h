// CTqEnhancedMetafile: a picture used as a point symbol, read from an
// enhanced-metafile file or from bytes, with the pivot that lands on the
// symbol's anchor. The pivot is a fraction of the picture's width from its
// left edge and of its height from its top edge.
#pragma once

#include "platform/core/AfxString.h"
#include "platform/emf/EnhMetaFile.h"

class CTqEnhancedMetafile {
 public:
  // Pivot presets; y grows downward in the picture.
  enum EAlignType : int {
    E_TOP_LEFT = 0,
    E_TOP_CENTER = 1,
    E_TOP_RIGHT = 2,
    E_LEFT_MIDDLE = 3,
    E_CENTER = 4,
    E_RIGHT_MIDDLE = 5,
    E_BOTTOM_LEFT = 6,
    E_BOTTOM_CENTER = 7,
    E_BOTTOM_RIGHT = 8,
    E_USER_DEFINED = 9
  };

  CTqEnhancedMetafile();
  // The name is kept only when the file could be read.
  explicit CTqEnhancedMetafile(const CString& fileName);
  // The picture is owned: a copy would delete it twice.
  CTqEnhancedMetafile(const CTqEnhancedMetafile&) = delete;
  CTqEnhancedMetafile& operator=(const CTqEnhancedMetafile&) = delete;
  virtual ~CTqEnhancedMetafile();

  // Both free the picture held first; 1 on success.
  int Read(const CString& fileName);
  // Named "@Memory" on success.
  int Read(unsigned char* bytes, unsigned int size);
  void Free();

  operator HENHMETAFILE() const { return m_handle; }
  CString GetFileName() const { return m_fileName; }
  EAlignType GetAlignment() const { return m_alignment; }
  void GetPivotPoint(float& x, float& y) const;
  // Distance from the pivot to the farthest corner, in units of the symbol size.
  float GetCircumRadius() const { return m_circumRadius; }
  // x and y are used for E_USER_DEFINED only; above it the pivot stays.
  void SetAlignment(EAlignType alignment, float x, float y);

 protected:
  void _ComputeCircumRadius();

 private:
  CString m_fileName;
  HENHMETAFILE m_handle = nullptr;
  EAlignType m_alignment = E_CENTER;
  float m_pivotX = 0.5f;
  float m_pivotY = 0.5f;
  float m_circumRadius = 0.0f;
};
