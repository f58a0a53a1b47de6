// CTqFlagPresentation: how a flag on a pole is drawn.
//
// A point presentation with a flag shape; its defaults differ (a circle of
// 4 mm, colour filled with a black outline). It is stored as its own section,
// which repeats the point keywords.
#pragma once

#include "TqChart/foundation/TqPointPresentation.h"

class CTqFlagPresentation : public CTqPointPresentation {
  DECLARE_DYNAMIC(CTqFlagPresentation)

 public:
  // The flag shapes 1 to 8 of the chart's flag primitive.
  enum EFlagType : int {};

  CTqFlagPresentation();
  CTqFlagPresentation(EFlagType type, float sizeMm, const CString& title, const CString& registryKey,
                      COLORREF color, int displayOn);
  explicit CTqFlagPresentation(const CTqFlagPresentation* other);
  ~CTqFlagPresentation() override;
  void ReadObjectDefFromPset(void* node) override;
  // Writes the flag section.
  void WriteObjectDefToPset(void* builder) override;
  void SafeCopyFrom(CTqPresentation* other) override;
  // Writes the same flag section.
  virtual void WriteObjectDefToPset(void* builder) const;

  EFlagType GetFlagType() const { return flagType; }
  EFlagType SetFlagType(EFlagType type);
  // The flag type and everything the point presentation copies.
  void CopyFrom(const CTqFlagPresentation* other);

  static const CString ID_FLAG_OBJECT;
  static const CString ID_FLAG_TYPE;

  EFlagType flagType;
};
