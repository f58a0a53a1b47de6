/*
 * Looks up sheet sizes in a fixed table and reports them turned to the current orientation. Both
 * SetType forms search the table and end in _SetFromTable, which writes type, name and portrait
 * size together. The orientation is separate state: changing it leaves the stored size alone, and
 * GetWidth and GetHeight swap the two values on reading. A type missing from the table starts at 0
 * x 0 and takes its size from the custom setters, so these must be called after SetType.
 */
#include "TqPaper.h"

#include <iterator>

// The size table; the first entry with a type or name wins.
const CTqPaper::TPaper CTqPaper::s_papers[] = {
    {E_PAPER_LETTER, "Letter Size", 215.9, 279.4},
    {E_PAPER_LETTER_SMALL, "Letter Small Size", 215.9, 279.4},
    {E_PAPER_TABLOID, "Tabloid Size", 279.4, 431.8},
    {E_PAPER_LEDGER, "Ledger Size", 431.8, 279.4},
    {E_PAPER_LEGAL, "Legal Size", 215.9, 355.6},
    {E_PAPER_STATEMENT, "Statement Size", 139.7, 215.9},
    {E_PAPER_EXECUTIVE, "Executive Size", 184.15, 266.7},
    {E_PAPER_A3, "A3 Size", 297, 420},
    {E_PAPER_A4, "A4 Size", 210, 297},
    {E_PAPER_A4_SMALL, "A4 Small Size", 210, 297},
    {E_PAPER_A5, "A5 Size", 148.5, 210},
    {E_PAPER_B4, "B4 Size", 250, 354},
    {E_PAPER_B5, "B5 Size", 182, 257},
    {E_PAPER_FOLIO, "Folio Size", 215.9, 330.2},
    {E_PAPER_QUARTO, "Quarto Size", 215, 275},
    {E_PAPER_10X14, "10X14 Size", 254, 355.6},
    {E_PAPER_11X17, "11X17 Size", 279.4, 431.8},
    {E_PAPER_NOTE, "Note Size", 215.9, 279.4},
    {E_PAPER_ENV_9, "Env 9 Size", 76.2, 203.2},
    {E_PAPER_ENV_10, "Env 10 Size", 101.6, 241.3},
    {E_PAPER_ENV_11, "Env 11 Size", 114.3, 254},
    {E_PAPER_ENV_12, "Env 12 Size", 120.65, 279.4},
    {E_PAPER_ENV_14, "Env 14 Size", 127, 292.1},
    {E_PAPER_C_SHEET, "C Sheet Size", 431.8, 558.8},
    {E_PAPER_D_SHEET, "D Sheet Size", 558.8, 863.6},
    {E_PAPER_E_SHEET, "E Sheet Size", 863.6, 1117.6},
    {E_PAPER_ENV_DL, "Env Dl Size", 110, 220},
    {E_PAPER_ENV_C5, "Env C5 Size", 162, 229},
    {E_PAPER_ENV_C3, "Env C3 Size", 324, 458},
    {E_PAPER_ENV_C4, "Env C4 Size", 229, 324},
    {E_PAPER_ENV_C6, "Env C6 Size", 114, 162},
    {E_PAPER_ENV_C65, "Env C65 Size", 114, 229},
    {E_PAPER_ENV_B4, "Env B4 Size", 250, 353},
    {E_PAPER_ENV_B5, "Env B5 Size", 176, 250},
    {E_PAPER_ENV_B6, "Env B6 Size", 125, 176},
    {E_PAPER_ENV_ITALY, "Env Italy Size", 110, 230},
    {E_PAPER_ENV_MONARCH, "Env Monarch Size", 76.2, 190.5},
    {E_PAPER_ENV_PERSONAL, "Env Personal Size", 76.2, 165.1},
    {E_PAPER_FANFOLD_US, "Fanfold US Size", 355.6, 279.4},
    {E_PAPER_FANFOLD_STD_GERMAN, "Std German Fanfold Size", 215.9, 304.8},
    {E_PAPER_FANFOLD_LGL_GERMAN, "Legal German Fanfold Size", 215.9, 330.2},
    {E_PAPER_A2, "A2 Size", 420, 594},
    {E_PAPER_A0, "A0 Size", 840, 1187.9},
    {E_PAPER_A1, "A1 Size", 594, 840},
};

const CTqPaper::TOrientation CTqPaper::s_orientations[] = {{E_PORTRAIT, "Portrait"},
                                                           {E_LANDSCAPE, "Landscape"}};

namespace {
// Absent from the table, so looking up this very name also ends in the custom branch and resets
// the size to 0 x 0.
const char kCustomName[] = "Custom Size";
}  // namespace

// Leaves the type E_PAPER_CUSTOM with both name strings empty; "Custom Size" and "Portrait" appear
// only once a setter has run.
CTqPaper::CTqPaper() = default;

CTqPaper::CTqPaper(EPaperType type) { SetType(type); }

CTqPaper::CTqPaper(const CString& name) { SetType(name); }

CTqPaper::~CTqPaper() = default;

const CTqPaper::TPaper* CTqPaper::_FindPaper(EPaperType type) {
  for (const TPaper& paper : s_papers)
    if (paper.type == type) return &paper;
  return nullptr;
}

// A null paper means the type is not in the table. The id is still stored as given, so 500 stays
// 500 and is not turned into E_PAPER_CUSTOM. Any earlier custom size is lost.
void CTqPaper::_SetFromTable(EPaperType type, const TPaper* paper) {
  m_type = type;
  m_typeName = paper ? paper->name : kCustomName;
  m_width = paper ? paper->width : 0.0;
  m_height = paper ? paper->height : 0.0;
}

void CTqPaper::SetType(EPaperType type) { _SetFromTable(type, _FindPaper(type)); }

void CTqPaper::SetType(const CString& name) {
  for (const TPaper& paper : s_papers)
    if (name == paper.name) return _SetFromTable(paper.type, &paper);
  _SetFromTable(E_PAPER_CUSTOM, nullptr);
}

// E_PAPER_CUSTOM has an id but no table row, so it gives 0 and its size stays editable.
int CTqPaper::IsKnownType() const { return _FindPaper(m_type) ? 1 : 0; }

// A4 is stored as 210 x 297; in landscape this returns 297 and GetHeight returns 210.
double CTqPaper::GetWidth() const { return m_orientation == E_PORTRAIT ? m_width : m_height; }

double CTqPaper::GetHeight() const { return m_orientation == E_PORTRAIT ? m_height : m_width; }

// Sets the portrait width whatever the orientation: in landscape, a custom width of 100 is what
// GetHeight returns.
void CTqPaper::SetCustomWidth(double width) {
  if (!IsKnownType()) m_width = width;
}

void CTqPaper::SetCustomHeight(double height) {
  if (!IsKnownType()) m_height = height;
}

void CTqPaper::SetOrientation(EPaperOrientation orientation) {
  m_orientation = orientation;
  // Cleared first because the loop writes only on a match; a value such as 2 would otherwise keep
  // the previous name.
  m_orientationName.Empty();
  for (const TOrientation& known : s_orientations)
    if (known.orientation == orientation) m_orientationName = known.name;
}

void CTqPaper::SetOrientation(const CString& name) {
  m_orientationName.Empty();
  for (const TOrientation& known : s_orientations)
    if (name == known.name) {
      // Reached only on an exact match, so an unknown name changes the text but not how the size
      // is read.
      m_orientation = known.orientation;
      m_orientationName = name;
    }
}

void CTqPaper::SetMargins(double a, double b, double c, double d) {
  m_margins[0] = a;
  m_margins[1] = b;
  m_margins[2] = c;
  m_margins[3] = d;
}

void CTqPaper::GetMargins(double* a, double* b, double* c, double* d) const {
  // The pointers stand in the same order as m_margins, so one index pairs each with its value.
  double* out[] = {a, b, c, d};
  for (size_t i = 0; i < std::size(out); ++i)
    if (out[i]) *out[i] = m_margins[i];
}

void CTqPaper::SetSpacing(double a, double b) {
  m_spacing[0] = a;
  m_spacing[1] = b;
}

void CTqPaper::GetSpacing(double* a, double* b) const {
  if (a) *a = m_spacing[0];
  if (b) *b = m_spacing[1];
}
