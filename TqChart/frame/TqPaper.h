// CTqPaper: a sheet for printed output. A paper type from a fixed table of
// named sizes (or a custom size), an orientation, four margins, two spacing
// values and a device name. Sizes are in millimetres, portrait.
#pragma once

#include "platform/core/AfxString.h"

// Paper type ids of the size table; any other value is a custom type. 1 to 41
// and 66 follow the device-mode numbering, A0 and A1 have ids of their own.
enum EPaperType : int {
  E_PAPER_LETTER = 1,
  E_PAPER_LETTER_SMALL = 2,
  E_PAPER_TABLOID = 3,
  E_PAPER_LEDGER = 4,
  E_PAPER_LEGAL = 5,
  E_PAPER_STATEMENT = 6,
  E_PAPER_EXECUTIVE = 7,
  E_PAPER_A3 = 8,
  E_PAPER_A4 = 9,
  E_PAPER_A4_SMALL = 10,
  E_PAPER_A5 = 11,
  E_PAPER_B4 = 12,
  E_PAPER_B5 = 13,
  E_PAPER_FOLIO = 14,
  E_PAPER_QUARTO = 15,
  E_PAPER_10X14 = 16,
  E_PAPER_11X17 = 17,
  E_PAPER_NOTE = 18,
  E_PAPER_ENV_9 = 19,
  E_PAPER_ENV_10 = 20,
  E_PAPER_ENV_11 = 21,
  E_PAPER_ENV_12 = 22,
  E_PAPER_ENV_14 = 23,
  E_PAPER_C_SHEET = 24,
  E_PAPER_D_SHEET = 25,
  E_PAPER_E_SHEET = 26,
  E_PAPER_ENV_DL = 27,
  E_PAPER_ENV_C5 = 28,
  E_PAPER_ENV_C3 = 29,
  E_PAPER_ENV_C4 = 30,
  E_PAPER_ENV_C6 = 31,
  E_PAPER_ENV_C65 = 32,
  E_PAPER_ENV_B4 = 33,
  E_PAPER_ENV_B5 = 34,
  E_PAPER_ENV_B6 = 35,
  E_PAPER_ENV_ITALY = 36,
  E_PAPER_ENV_MONARCH = 37,
  E_PAPER_ENV_PERSONAL = 38,
  E_PAPER_FANFOLD_US = 39,
  E_PAPER_FANFOLD_STD_GERMAN = 40,
  E_PAPER_FANFOLD_LGL_GERMAN = 41,
  E_PAPER_CUSTOM = 42,  // what a name outside the table gives
  E_PAPER_A2 = 66,
  E_PAPER_A0 = 10000,
  E_PAPER_A1 = 10001
};

enum EPaperOrientation : int { E_PORTRAIT = 0, E_LANDSCAPE = 1 };

class CTqPaper {
 public:
  CTqPaper();
  explicit CTqPaper(EPaperType type);
  explicit CTqPaper(const CString& name);
  CTqPaper(const CTqPaper&) = default;
  CTqPaper& operator=(const CTqPaper&) = default;
  virtual ~CTqPaper();

  // Type, name and size from the table; an id outside it keeps the id with
  // "Custom Size" and 0 x 0.
  void SetType(EPaperType type);
  // Case-sensitive lookup; a name outside the table gives E_PAPER_CUSTOM.
  void SetType(const CString& name);
  EPaperType GetType() const { return m_type; }
  CString GetTypeAsString() const { return m_typeName; }
  // 1 for the ids of the table.
  int IsKnownType() const;

  // The sheet as oriented: the portrait size, swapped for any orientation but 0.
  double GetWidth() const;
  double GetHeight() const;
  // Portrait size of a custom type; ignored for a type of the table.
  void SetCustomWidth(double width);
  void SetCustomHeight(double height);

  // The name becomes "Portrait" for 0, "Landscape" for 1, else empty.
  void SetOrientation(EPaperOrientation orientation);
  // "Portrait" and "Landscape" (case-sensitive) set the orientation; any other
  // text keeps it and leaves the name empty.
  void SetOrientation(const CString& name);
  EPaperOrientation GetOrientation() const { return m_orientation; }
  CString GetOrientationAsString() const { return m_orientationName; }

  // Kept in the order given; null pointers are skipped.
  void SetMargins(double a, double b, double c, double d);
  void GetMargins(double* a, double* b, double* c, double* d) const;
  void SetSpacing(double a, double b);
  void GetSpacing(double* a, double* b) const;

  void SetDeviceName(const CString& name) { m_deviceName = name; }
  CString GetDeviceName() const { return m_deviceName; }

 private:
  struct TPaper {
    EPaperType type;
    const char* name;
    double width;  // mm
    double height;
  };
  struct TOrientation {
    EPaperOrientation orientation;
    const char* name;
  };
  static const TPaper s_papers[];
  static const TOrientation s_orientations[];
  static const TPaper* _FindPaper(EPaperType type);
  void _SetFromTable(EPaperType type, const TPaper* paper);

  EPaperType m_type = E_PAPER_CUSTOM;
  CString m_typeName;
  EPaperOrientation m_orientation = E_PORTRAIT;
  CString m_orientationName;
  CString m_deviceName;
  double m_width = 0.0;  // mm, portrait
  double m_height = 0.0;
  double m_margins[4] = {0.0, 0.0, 0.0, 0.0};
  double m_spacing[2] = {0.0, 0.0};
};
