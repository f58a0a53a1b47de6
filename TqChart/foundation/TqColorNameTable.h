// CTqColorNameTable: the process-wide table of 139 named colours.
//
// Turns a colour key (0xAABBGGRR) into its display name, and a name typed in
// any case, with or without blanks, into its key. Built once on first use
// (the runtime guards the function-local static) and read-only afterwards.
#pragma once

#include <map>

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

class CTqColorNameTable {
 public:
  static CTqColorNameTable& Instance();

  CTqColorNameTable(const CTqColorNameTable&) = delete;
  CTqColorNameTable& operator=(const CTqColorNameTable&) = delete;
  virtual ~CTqColorNameTable();

  // Display name of exactly that key; empty when the key is not in the table.
  CString Color2Name(DWORD key) const;
  // The name of the opaque colour.
  CString Color2Name(unsigned char red, unsigned char green, unsigned char blue) const;
  // Opacity first.
  CString Color2Name(unsigned char opacity, unsigned char red, unsigned char green, unsigned char blue) const;
  // Key of the name folded to lower case without blanks (character 32); 0 when not found.
  DWORD Name2Color(const CString& name) const;

 private:
  CTqColorNameTable();

  std::map<DWORD, CString> m_colorToName;
  std::map<CString, DWORD> m_nameToColor;
};
