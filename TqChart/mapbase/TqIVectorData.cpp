/*
 * Holds the delete value and gives the area and conversion calls empty bodies, so a derived class
 * overrides what its geometry needs; the base GetDataArea leaves the caller's rectangle untouched.
 */
#include "TqChart/mapbase/TqIVectorData.h"

CTqIVectorData::CTqIVectorData() : m_deleteValue(-1e-35f) {}

CTqIVectorData::~CTqIVectorData() = default;

void CTqIVectorData::GetDataArea(CTqRectangle*) {}

void CTqIVectorData::ConvertGeometry(const CString&, const CString&, EConvertType, double) {}

void CTqIVectorData::ConvertGeometry(const CTqAreaReprojector*) {}

void CTqIVectorData::ConvertGeometry(const CTqDatumConverter*) {}

void CTqIVectorData::GetDeleteValue(float& value) { value = m_deleteValue; }

void CTqIVectorData::SetDeleteValue(float value) { m_deleteValue = value; }
