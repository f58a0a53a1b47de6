/*
 * Writes the styles, then a schema and later a folder for each class that has x and y. _FindRoles
 * leaves the places of one class's variables in members that the schema, folder and placemark
 * steps read, so it has to run for a class before them. A folder first regroups the rows, stored
 * by timestep, into rows by particle, and then writes one placemark per particle. The track,
 * timestep count and converter must be set before WriteDocument; without a track only the name and
 * styles are written, and without a converter positions stay as stored.
 */
#include "KMLTrackWriter.h"

#include <algorithm>
#include <cstdio>
#include <locale>

#include "suite/TqCart/TqMapProjection.h"
#include "suite/qty/qty.h"
#include "trk/trkCore/Track.h"

namespace TRK {

namespace {
// The namespace that KML 2.2 gives its extension of time-stamped tracks and
// array data; viewers play the tracks only under this identifier.
constexpr const char* kGxNamespace = "http://www.google.com/kml/ext/2.2";
// The icon of every particle: the shaded dot of the icon set that the viewers
// of that extension publish at a fixed public address, which they load
// themselves. The driver writes one file, so an icon of its own beside the
// document would be lost when the document is moved, mailed or merged into
// another folder, and could overwrite a user's file of that name.
constexpr const char* kIcon = "http://maps.google.com/mapfiles/kml/shapes/shaded_dot.png";
}  // namespace

CKMLTrackWriter::CKMLTrackWriter(CSimpleXMLWriter& writer)
    : m_pWriter(&writer),
      m_XMLVersion("1.0"),
      m_KMLNamespace("http://www.opengis.net/kml/2.2"),
      m_GxNamespace(kGxNamespace),
      m_TargetProjection(static_cast<const char*>(CTqMapProjection::IDtoProjectionString(4))),
      m_pTrack(nullptr),
      m_pCurrentClass(nullptr),
      m_TimestepCount(0),
      m_X(-1),
      m_Y(-1),
      m_Z(-1),
      m_Encoding("UTF-8"),
      m_DocumentName("QUOR Particle Track"),
      m_Colours{"bf00fc7c", "bf00a5ff", "bfff00ff", "bfffffff"},
      m_LineWidth(4.0),
      m_LabelScale(0.0),
      m_Icon(kIcon),
      m_IconScale(0.7),
      m_ColourIndex(0) {
  // Numbers in the C conventions: the stream took the host's locale when it was made.
  m_NumberStream.imbue(std::locale::classic());
  // Eight significant digits, not decimals: 12.3456789 is written as 12.345679.
  m_NumberStream.precision(8);
}

// The result refers to m_NumberText, which the next call overwrites, so it must be used or copied
// before then. Setting an empty string clears the text but keeps the locale and precision.
const std::string& CKMLTrackWriter::_Number(double value) {
  m_NumberStream.str(std::string());
  m_NumberStream << value;
  m_NumberText = m_NumberStream.str();
  return m_NumberText;
}

// Stores places in m_Variables, not storage columns, with -1 for a missing one. A z counts twice,
// as height and as an extra variable: codes x, y, z, c give m_X 0, m_Y 1, m_Z 2 and m_Extra 2, 3.
bool CKMLTrackWriter::_FindRoles(const CParticleClass& cls) {
  m_X = m_Y = m_Z = -1;
  m_Extra.clear();
  for (size_t k = 0; k < cls.m_Variables.Size(); ++k) {
    const std::string& code = cls.m_Variables[k].m_Code;
    if (code == "x") {
      m_X = static_cast<int64_t>(k);
    } else if (code == "y") {
      m_Y = static_cast<int64_t>(k);
    } else {
      m_Extra.push_back(k);
      if (code == "z") m_Z = static_cast<int64_t>(k);
    }
  }
  return m_X >= 0 && m_Y >= 0;
}

// The row is indexed by storage column, which can differ from the variable's place. A variable
// without a column gives the delete value.
double CKMLTrackWriter::_Value(const CParticleClass& cls, const double* row, int64_t variable) const {
  const int64_t column = cls.m_Variables[static_cast<size_t>(variable)].m_StorageColumn;
  return column >= 0 ? row[column] : kTrkDeleteValue;
}

void CKMLTrackWriter::WriteDocument() {
  CSimpleXMLWriter& w = *m_pWriter;
  w.WriteDeclaration(m_XMLVersion, m_Encoding);
  w.StartElement("kml", {{"xmlns", m_KMLNamespace}, {"xmlns:gx", m_GxNamespace}});
  w.StartElement("Document");
  w.WriteTextElement("name", m_DocumentName);
  for (size_t k = 0; k < m_Colours.size(); ++k) _WriteStyle(k);
  if (m_pTrack) {
    // Positions count the skipped classes too, so that schema and folder ids agree: if the first
    // class has no x, the second still gets schema_class_2 and folder_class_2.
    for (size_t p = 0; p < m_pTrack->m_Classes.size(); ++p) {
      const CParticleClass* cls = m_pTrack->m_Classes[p].pClass;
      if (cls && _FindRoles(*cls)) _WriteSchema(*cls, p + 1);
    }
    for (size_t i = 0; i < m_pTrack->m_Classes.size(); ++i) {
      CParticleClass* cls = m_pTrack->m_Classes[i].pClass;
      // The roles are found again because the schema loop left those of the last class it looked
      // at.
      if (!cls || !_FindRoles(*cls)) continue;
      // Classes beyond the number of colours start again at the first style: with four colours,
      // the fifth class uses style 0.
      m_ColourIndex = i % m_Colours.size();
      // One converter serves the whole track, so its units are replaced before each folder.
      if (m_pConverter) {
        m_pConverter->xUnit = cls->m_Variables[static_cast<size_t>(m_X)].m_QtyUnit;
        m_pConverter->yUnit = cls->m_Variables[static_cast<size_t>(m_Y)].m_QtyUnit;
      }
      m_pCurrentClass = cls;
      _WriteFolder(*cls, i + 1);
    }
  }
  w.EndElement("Document");
  w.EndElement("kml");
}

void CKMLTrackWriter::_WriteStyle(size_t k) {
  CSimpleXMLWriter& w = *m_pWriter;
  w.StartElement("Style", {{"id", "particle_style_" + std::to_string(k)}});
  w.StartElement("IconStyle");
  w.WriteTextElement("scale", _Number(m_IconScale));
  w.WriteTextElement("Icon", m_Icon);
  w.EndElement("IconStyle");
  w.StartElement("LabelStyle");
  w.WriteTextElement("scale", _Number(m_LabelScale));
  w.EndElement("LabelStyle");
  w.StartElement("LineStyle");
  w.WriteTextElement("color", m_Colours[k]);
  w.WriteTextElement("width", _Number(m_LineWidth));
  w.EndElement("LineStyle");
  w.StartElement("BalloonStyle");
  w.WriteTextElement("displayMode", "hide");
  w.EndElement("BalloonStyle");
  w.EndElement("Style");
}

void CKMLTrackWriter::_WriteSchema(const CParticleClass& cls, size_t position) {
  CSimpleXMLWriter& w = *m_pWriter;
  w.StartElement("Schema", {{"id", "schema_class_" + std::to_string(position)}});
  // The names given here are those that the placemarks repeat in their value arrays.
  for (size_t k : m_Extra) {
    const CClassVariable& v = cls.m_Variables[k];
    w.StartElement("gx:SimpleArrayField", {{"name", v.m_Code}, {"type", "double"}});
    w.WriteTextElement("displayName", v.m_Description + " [" + qtyGetUnitAbbreviation(v.m_QtyUnit) + "]");
    w.EndElement("gx:SimpleArrayField");
  }
  w.EndElement("Schema");
}

void CKMLTrackWriter::_WriteFolder(CParticleClass& cls, size_t position) {
  CSimpleXMLWriter& w = *m_pWriter;
  w.StartElement("Folder", {{"id", "folder_class_" + std::to_string(position)}});
  w.WriteTextElement("name", cls.m_Name);
  w.WriteTextElement("Snippet", cls.m_Description);
  m_Particles.clear();
  // Makes an entry for every known particle, so one without rows still gets a placemark, with an
  // empty track. The map also puts the placemarks in ascending number, which the file merger
  // relies on.
  for (const auto& entry : cls.m_Particles.m_Numbers) m_Particles[entry.first];
  // A class prepared for fewer timesteps than the track holds (its expected
  // count raised since) has no rows past its room.
  const size_t steps = std::min(m_TimestepCount, cls.m_TimestepData.CountSlots());
  for (size_t t = 0; t < steps; ++t) {
    cls.m_TimestepData.Prepare(t);
    const CParticleClassHorizontalData& data = cls.m_TimestepData[t];
    for (const CParticleClassHorizontalData::SRow& row : data.m_Rows) {
      uint64_t number = 0;
      int source = 0;
      // Rows carry a pid, while the document uses particle numbers; a row whose pid has no number
      // is left out.
      if (!cls.m_Particles.FindNumber(row.pid, number, source)) continue;
      SParticleRows& rows = m_Particles[number];
      rows.timesteps.push_back(t);
      // Only the pointer is kept, so the value rows of all timesteps must stay in place until the
      // placemarks are written. Both lists grow together, which keeps entry n of each on the same
      // point.
      rows.rows.push_back(data.GetValueRow(row.valueRow));
    }
  }
  for (const auto& [number, rows] : m_Particles) _WritePlacemark(cls, number, rows, position);
  m_Particles.clear();
  w.EndElement("Folder");
}

void CKMLTrackWriter::_WritePlacemark(const CParticleClass& cls, uint64_t number, const SParticleRows& rows,
                                      size_t position) {
  CSimpleXMLWriter& w = *m_pWriter;
  const std::string n = std::to_string(number);
  const std::string p = std::to_string(position);
  // ReadKMLParticleNumber takes the number from between "particle_" and "_class_", so a change to
  // this id must be made there too.
  w.StartElement("Placemark", {{"id", "placemark_particle_" + n + "_class_" + p}});
  w.WriteTextElement("styleUrl", "#particle_style_" + std::to_string(m_ColourIndex));
  w.WriteTextElement("name", "Particle #" + n);
  w.StartElement("gx:Track");
  w.WriteTextElement("altitudeMode", "clampToGround");
  char when[64];
  // A track pairs its times, coordinates and array values by their order alone, so the loops here
  // must all run over the same points in the same order.
  for (size_t t : rows.timesteps) {
    const tq::CDateTime& time = m_pTrack->m_TimestepInventory.GetTime(t);
    // The zero padding keeps each field at a fixed position, as in 2000-01-01T00:00:30Z, where
    // ReadKMLWhen looks for it.
    std::snprintf(when, sizeof when, "%04i-%02i-%02iT%02i:%02i:%02iZ", time.GetYear(), time.GetMonth(), time.GetDay(),
                  time.GetHour(), time.GetMinute(), time.GetSecond());
    w.WriteTextElement("when", when);
  }
  for (const double* row : rows.rows) {
    double x = _Value(cls, row, m_X);
    double y = _Value(cls, row, m_Y);
    if (m_pConverter) {
      // The units go to base first, because the projection works on base units; both steps change
      // only the local x and y, not the track.
      qtyConvertUnitToBase(m_pConverter->xUnit, x, &x);
      qtyConvertUnitToBase(m_pConverter->yUnit, y, &y);
      m_pConverter->converter.Convert(x, y);
    }
    std::string coord = _Number(x);
    coord += ' ';
    coord += _Number(y);
    coord += ' ';
    // The height is written as stored, or as 0 without a z. Under clampToGround viewers ignore it
    // for the position.
    coord += m_Z >= 0 ? _Number(_Value(cls, row, m_Z)) : std::string("0");
    w.WriteTextElement("gx:coord", coord);
  }
  w.StartElement("ExtendedData");
  w.StartElement("SchemaData", {{"schemaUrl", "#schema_class_" + p}});
  for (size_t k : m_Extra) {
    w.StartElement("gx:SimpleArrayData", {{"name", cls.m_Variables[k].m_Code}});
    // One value per point, even where the variable has no column, so that the array stays as long
    // as the list of times.
    for (const double* row : rows.rows) w.WriteTextElement("gx:value", _Number(_Value(cls, row, static_cast<int64_t>(k))));
    w.EndElement("gx:SimpleArrayData");
  }
  w.EndElement("SchemaData");
  w.EndElement("ExtendedData");
  w.EndElement("gx:Track");
  w.EndElement("Placemark");
}

}  // namespace TRK
