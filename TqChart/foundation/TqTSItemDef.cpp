/*
 * Holds the definition of one time series item and carries it to and from a section of a parameter
 * file. Reading replaces the fields whose keywords are present, so a definition can be read over
 * defaults or earlier values. Item type and unit are stored as numbers, and their text keys are
 * looked up again on reading. The time axis and the point and line presentations are stored inside
 * the same section. Copy construction and assignment both go through _copy.
 */
#include "TqChart/foundation/TqTSItemDef.h"

#include "TqChart/foundation/TqLoadOrder.h"
#include "TqChart/foundation/TqPsetHelpers.h"
#include "suite/qty/qty.h"

const CString CTqTSItemDef::TS_ITEM_DEF_TARGET TQ_INIT_TEXT("Velmora_Item_Definition");
const CString CTqTSItemDef::ID_ITEM_NAME TQ_INIT_TEXT("Item_Name");
// Read just when File_Name_New gives no parameter; the writer does not use it.
const CString CTqTSItemDef::ID_FILE_NAME TQ_INIT_TEXT("File_Name");
const CString CTqTSItemDef::ID_FILE_NAME_NEW TQ_INIT_TEXT("File_Name_New");
const CString CTqTSItemDef::ID_FILE_ITEM_NO TQ_INIT_TEXT("Item_No");
const CString CTqTSItemDef::ID_QTY_ITEM_TYPE TQ_INIT_TEXT("Qty_Item_Type");
const CString CTqTSItemDef::ID_QTY_UNIT TQ_INIT_TEXT("Qty_Unit");
const CString CTqTSItemDef::ID_UNIT_CONV_TYPE TQ_INIT_TEXT("Unit_Conv_Type");
const CString CTqTSItemDef::ID_MIN TQ_INIT_TEXT("Min");
const CString CTqTSItemDef::ID_MAX TQ_INIT_TEXT("Max");
const CString CTqTSItemDef::ID_DATA_TYPE TQ_INIT_TEXT("Data_Type");
const CString CTqTSItemDef::ID_SECONDARY_Y_AXIS TQ_INIT_TEXT("Secondary_Y_Axis");
const CString CTqTSItemDef::ID_TIME_SERIES_TYPE TQ_INIT_TEXT("Time_Series_Type");
const CString CTqTSItemDef::ID_TIME_SERIES_TYPE_AUTO TQ_INIT_TEXT("Time_Series_Type_Auto");
const CString CTqTSItemDef::ID_JKL_INDEX TQ_INIT_TEXT("JKL_Index");
const CString CTqTSItemDef::ID_JKL_EXTREMES TQ_INIT_TEXT("JKL_Extremes");
const CString CTqTSItemDef::ID_HORIZONTAL_SPACE TQ_INIT_TEXT("Horizontal_Spacing");
const CString CTqTSItemDef::ID_PHASE_SHIFT TQ_INIT_TEXT("Phase_Shift");

namespace {

// Three ints of a keyword; the fields stay when the keyword is missing.
void ReadThree(void* section, const char* keyword, int& a, int& b, int& c) {
  // One keyword carries all three values, so its absence leaves all three fields alone.
  void* kw = psetKeywordByNameNum(section, keyword, 1);
  if (!kw) return;
  a = psetGetInt(psetParamByNum(kw, 1));
  b = psetGetInt(psetParamByNum(kw, 2));
  c = psetGetInt(psetParamByNum(kw, 3));
}

}  // namespace

CTqTSItemDef::CTqTSItemDef() : m_timeAxis(CString("Velmora_Time_Axis_Definition_Item")) {
  // A new item starts with its points switched off; reading a definition may change that.
  m_pointPresentation.SetDisplayOn(0);
}

CTqTSItemDef::CTqTSItemDef(const CTqTSItemDef& other) { _copy(other); }

CTqTSItemDef& CTqTSItemDef::operator=(const CTqTSItemDef& other) {
  if (this != &other) _copy(other);
  return *this;
}

CTqTSItemDef::~CTqTSItemDef() = default;

// A field added to the class must be added here too, or copies and assignments would silently
// leave it out.
void CTqTSItemDef::_copy(const CTqTSItemDef& other) {
  m_itemName = other.m_itemName;
  m_fileName = other.m_fileName;
  m_itemNo = other.m_itemNo;
  m_itemType = other.m_itemType;
  m_itemTypeKey = other.m_itemTypeKey;
  m_unit = other.m_unit;
  m_unitKey = other.m_unitKey;
  m_unitConvType = other.m_unitConvType;
  m_min = other.m_min;
  m_max = other.m_max;
  m_dataType = other.m_dataType;
  m_secondaryYAxis = other.m_secondaryYAxis;
  m_timeSeriesType = other.m_timeSeriesType;
  m_timeSeriesTypeAuto = other.m_timeSeriesTypeAuto;
  m_j = other.m_j;
  m_k = other.m_k;
  m_l = other.m_l;
  m_jExtreme = other.m_jExtreme;
  m_kExtreme = other.m_kExtreme;
  m_lExtreme = other.m_lExtreme;
  m_horizontalSpacing = other.m_horizontalSpacing;
  m_phaseShift = other.m_phaseShift;
  m_timeAxis = other.m_timeAxis;
  m_pointPresentation.CopyFrom(&other.m_pointPresentation);
  m_linePresentation.CopyFrom(&other.m_linePresentation);
}

// Flattens the three zero-based indices into one, with j running fastest. The extremes are highest
// indices, so a dimension has extreme + 1 entries. For j, k, l = 1, 2, 3 with j and k extremes 4
// and 5, the result is 1 + 5 * (2 + 6 * 3) = 101. The l extreme is not needed, as l is the slowest
// index.
int CTqTSItemDef::GetJKLindex() const { return m_j + (m_jExtreme + 1) * (m_k + (m_kExtreme + 1) * m_l); }

// The unit alone decides; the item type is not consulted.
int CTqTSItemDef::IsDirectionItem() const { return (m_unit == 2400 || m_unit == 2401) ? 1 : 0; }

// Keywords the format reads without a presence test leave their field
// unchanged when missing, rather than taking a zero or an empty text.
void CTqTSItemDef::ReadItemDefFromPset(void* handle) {
  void* section = psetSectionByNameNum(handle, TS_ITEM_DEF_TARGET, 1);
  // Nothing is changed when the section is missing, nested definitions included.
  if (!section) return;
  if (void* p = TqPsetFirstParam(section, ID_ITEM_NAME)) m_itemName = psetGetString(p);
  // The newer keyword wins when both are present. The two are read by different calls, matching
  // the filename parameter that the writer adds under the newer one.
  if (void* p = TqPsetFirstParam(section, ID_FILE_NAME_NEW))
    m_fileName = psetGetFilename(p);
  else if (void* q = TqPsetFirstParam(section, ID_FILE_NAME))
    m_fileName = psetGetString(q);
  if (void* p = TqPsetFirstParam(section, ID_FILE_ITEM_NO)) m_itemNo = psetGetInt(p);
  if (void* p = TqPsetFirstParam(section, ID_QTY_ITEM_TYPE)) {
    m_itemType = psetGetInt(p);
    // The text key is not in the file, so it is looked up whenever the number is read; otherwise
    // it would still belong to the former type.
    qtyGetItemTypeKey(m_itemType, &m_itemTypeKey);
  }
  if (void* p = TqPsetFirstParam(section, ID_QTY_UNIT)) {
    m_unit = psetGetInt(p);
    // Paired with the number in the same way as the item type key.
    qtyGetUnitKey(m_unit, &m_unitKey);
  }
  if (void* p = TqPsetFirstParam(section, ID_UNIT_CONV_TYPE)) m_unitConvType = psetGetInt(p);
  if (void* p = TqPsetFirstParam(section, ID_MIN)) m_min = psetGetDouble(p);
  if (void* p = TqPsetFirstParam(section, ID_MAX)) m_max = psetGetDouble(p);
  if (void* p = TqPsetFirstParam(section, ID_DATA_TYPE)) m_dataType = psetGetInt(p);
  // Reduces the flag to exactly 0 or 1 for the int field.
  if (void* p = TqPsetFirstParam(section, ID_SECONDARY_Y_AXIS)) m_secondaryYAxis = psetGetBool(p) ? 1 : 0;
  if (void* p = TqPsetFirstParam(section, ID_TIME_SERIES_TYPE)) m_timeSeriesType = psetGetInt(p);
  if (void* p = TqPsetFirstParam(section, ID_TIME_SERIES_TYPE_AUTO))
    m_timeSeriesTypeAuto = psetGetBool(p) ? 1 : 0;
  ReadThree(section, ID_JKL_INDEX, m_j, m_k, m_l);
  ReadThree(section, ID_JKL_EXTREMES, m_jExtreme, m_kExtreme, m_lExtreme);
  if (void* p = TqPsetFirstParam(section, ID_HORIZONTAL_SPACE)) m_horizontalSpacing = psetGetDouble(p);
  if (void* p = TqPsetFirstParam(section, ID_PHASE_SHIFT)) m_phaseShift = psetGetDouble(p);
  // The nested definitions are looked for in this section, not under handle, because the writer
  // adds them before closing it.
  m_timeAxis.ReadAxisDefFromPset(section);
  m_pointPresentation.ReadObjectDefFromPset(section);
  m_linePresentation.ReadObjectDefFromPset(section);
}

void CTqTSItemDef::WriteItemDefToPset(void* handle) {
  // Each keyword is followed at once by its own parameters, and the reader finds them by keyword
  // and position. Keep each group together when adding a setting.
  psetAddSection(handle, TS_ITEM_DEF_TARGET);
  psetAddKeyword(handle, ID_ITEM_NAME);
  psetAddString(handle, m_itemName);
  // A definition read from the older file name keyword is thus written back under the newer one.
  psetAddKeyword(handle, ID_FILE_NAME_NEW);
  psetAddFilename(handle, m_fileName);
  psetAddKeyword(handle, ID_FILE_ITEM_NO);
  psetAddInt(handle, m_itemNo);
  psetAddKeyword(handle, ID_QTY_ITEM_TYPE);
  psetAddInt(handle, m_itemType);
  psetAddKeyword(handle, ID_QTY_UNIT);
  psetAddInt(handle, m_unit);
  psetAddKeyword(handle, ID_UNIT_CONV_TYPE);
  psetAddInt(handle, m_unitConvType);
  psetAddKeyword(handle, ID_MIN);
  psetAddDouble(handle, m_min);
  psetAddKeyword(handle, ID_MAX);
  psetAddDouble(handle, m_max);
  psetAddKeyword(handle, ID_DATA_TYPE);
  psetAddInt(handle, m_dataType);
  psetAddKeyword(handle, ID_SECONDARY_Y_AXIS);
  psetAddBool(handle, m_secondaryYAxis);
  psetAddKeyword(handle, ID_TIME_SERIES_TYPE);
  psetAddInt(handle, m_timeSeriesType);
  psetAddKeyword(handle, ID_TIME_SERIES_TYPE_AUTO);
  psetAddBool(handle, m_timeSeriesTypeAuto);
  // The order j, k, l is the one in which ReadThree assigns the parameters.
  psetAddKeyword(handle, ID_JKL_INDEX);
  psetAddInt(handle, m_j);
  psetAddInt(handle, m_k);
  psetAddInt(handle, m_l);
  psetAddKeyword(handle, ID_JKL_EXTREMES);
  psetAddInt(handle, m_jExtreme);
  psetAddInt(handle, m_kExtreme);
  psetAddInt(handle, m_lExtreme);
  psetAddKeyword(handle, ID_HORIZONTAL_SPACE);
  psetAddDouble(handle, m_horizontalSpacing);
  psetAddKeyword(handle, ID_PHASE_SHIFT);
  psetAddDouble(handle, m_phaseShift);
  // These three add their own content and must stay ahead of psetEndSection, or the reader would
  // not find them inside the item section.
  m_timeAxis.WriteAxisDefToPset(handle);
  m_pointPresentation.WriteObjectDefToPset(handle);
  m_linePresentation.WriteObjectDefToPset(handle);
  psetEndSection(handle);
}
