// OLE Automation values: VARIANT, BSTR and the date conversions.
//
// A DATE is a day number counted from 30 December 1899, 00:00. Its integer
// part, truncated toward zero, is the day; the fraction is the time of day and
// counts forward from the start of that day also for negative values (-1.25 is
// 29 December 1899, 06:00). The valid range is 1 January 100 to 31 December 9999.
//
// Text conversions use one fixed locale (US English) whatever LCID is given:
//  - VarDateFromStr accepts, with surrounding blanks and case ignored:
//      dates  "2005-01-05", "2005/1/5", "1/5/2005", "1-5-05", "January 5, 2005",
//             "Jan 5 2005", "5 January 2005", optionally led by a weekday name
//             ("Wednesday, January 5, 2005"); two-digit years 00-29 are 20xx, 30-99 19xx;
//      times  "9:05", "9:05:03", "09:05:03 PM", "9:05 a" (12-hour with AM/PM, A/P);
//      either alone or both, the date first, separated by blanks or an ISO 'T'.
//    A text of another shape, or a day or month that does not exist, is a type
//    mismatch; a well-formed date whose year lies outside 100..9999 is an overflow.
//  - VarBstrFromDate writes "M/D/YYYY h:mm:ss AM", leaving out a time of
//    00:00:00 and the date of day 0 (a pure time), as the system does.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/AfxString.h"
#include "platform/core/WinTypes.h"

typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
};

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// Conversion flags of VarDateFromStr / VarBstrFromDate / VariantChangeType.
#define VAR_TIMEVALUEONLY 0x00000001
#define VAR_DATEVALUEONLY 0x00000002
#define LOCALE_NOUSEROVERRIDE 0x80000000

#define LOCALE_USER_DEFAULT ((LCID)0x0400)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x0800)
#define LANG_USER_DEFAULT ((LCID)0x0400)

#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)

// Valid DATE range: 1 January 100 .. 31 December 9999 (end of day).
constexpr double kOleDateMin = -657434.0;
constexpr double kOleDateMax = 2958465.99999999;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    DATE date;
    BSTR bstrVal;
    VARIANT_BOOL boolVal;
  };
};
typedef VARIANT VARIANTARG;

// BSTR: a length-prefixed, zero-terminated UTF-16 string. Free with SysFreeString.
BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT length);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);

void VariantInit(VARIANTARG* pvarg);
HRESULT VariantClear(VARIANTARG* pvarg);
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Supports targets VT_DATE and VT_BSTR from empty, numbers, booleans, dates and texts.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);
HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);

// Return TRUE on success, FALSE for fields or values out of range.
INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DOUBLE* pvtime);
INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* lpSystemTime);

// UTF-16 text as the OLE calls take it.
typedef std::basic_string<WCHAR> TqWString;

// Narrow text in the thread's code page (Windows-1252) <-> UTF-16.
TqWString TqWideFromAnsi(std::string_view ansi);
CString TqAnsiFromWide(const WCHAR* wide);  // null gives an empty text
CString TqAnsiFromWide(const WCHAR* wide, size_t length);
// UTF-8 <-> UTF-16; invalid sequences become U+FFFD.
TqWString TqWideFromUtf8(std::string_view utf8);
std::string TqUtf8FromWide(const WCHAR* wide, size_t length);
