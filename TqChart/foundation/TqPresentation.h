// CTqPresentation: how one kind of graphical object is drawn.
//
// The base of the point, line, text and flag presentations: title, registry
// key, colour and display flag. Presentations are MFC objects, copied only
// explicitly (pointer constructors, CopyFrom, SafeCopyFrom), and stored as
// sections of the parameter-file format. Sizes are kept in millimetres and in
// pixels at 96 dpi, always set together.
#pragma once

#include "TqChart/foundation/TqChartDef.h"
#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CTqPresentation : public CObject, public CTqChartDef {
  DECLARE_DYNAMIC(CTqPresentation)

 public:
  CTqPresentation();
  CTqPresentation(const CString& title, const CString& registryKey, COLORREF color, int displayOn);
  ~CTqPresentation() override;
  // Reads the class's section under node; nothing changes when it is missing.
  virtual void ReadObjectDefFromPset(void* node);
  virtual void WriteObjectDefToPset(void* builder);
  // Copies when other is of this class or derived from it, else does nothing.
  virtual void SafeCopyFrom(CTqPresentation* other);

  CString GetTitle() const { return title; }
  CString SetTitle(const CString& text);
  CString GetRegistryKey() const { return registryKey; }
  CString SetRegistryKey(const CString& key);
  COLORREF GetColor() const { return color; }
  COLORREF SetColor(COLORREF c);
  int GetDisplayOn() const { return displayOn; }
  int SetDisplayOn(int on);
  void* GetUserPtr() { return userData; }
  void SetUserPtr(void* p) { userData = p; }

  // Millimetres to pixels at 96 dpi: the product in single precision, the
  // quotient truncated, so 25.4 mm gives 95, not 96.
  static int mm2pixels(float mm);
  static float pixels2mm(int px);

  static const CString ID_BASE_TITLE;
  static const CString ID_REG_KEY;
  static const CString ID_COLOR_RED;
  static const CString ID_COLOR_GREEN;
  static const CString ID_COLOR_BLUE;
  static const CString ID_DISPLAY_ON;

  CString title;
  CString registryKey;  // where a host keeps this presentation's settings; stored, never used here
  COLORREF color;
  int displayOn;
  void* userData;  // the owner's, not owned, never copied

 protected:
  // Base keywords, written first in every presentation section.
  void _writeBase(void* builder) const;
  void _readBase(void* section);
  // The fields CopyFrom copies in every class: title, key, colour and display flag.
  void _copyBase(const CTqPresentation& other);
};
