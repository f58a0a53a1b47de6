/*
 * Holds one datum converter for a pair of projections. Points go through the pointer it hands out,
 * which is valid only while this object lives.
 */
#include "TqProj2Proj.h"

#include "TqAreaConverter.h"

CTqProj2Proj::CTqProj2Proj(const CString& from, const CString& to) : m_converter(from, to) {}

CTqProj2Proj::CTqProj2Proj(CTqMapProjection* from, CTqMapProjection* to) : m_converter(from, to) {}

CTqProj2Proj::~CTqProj2Proj() = default;

CTqDatumConverter* CTqProj2Proj::GetDatumConverter() { return &m_converter; }

CTqRectangle CTqProj2Proj::Transform(const CTqRectangle& r) {
  return CTqAreaConverter(r, m_converter, 1.0, 8).GetArea();
}
