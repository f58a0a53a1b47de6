// Writes a track as one KML 2.2 document with time-stamped tracks: a folder
// per class that has x and y variables, a placemark per particle, positions
// converted to geographic longitude and latitude.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SimpleXMLWriter.h"
#include "suite/TqCart/TqDatumConverter.h"

namespace TRK {

class CTrack;
class CParticleClass;

class CKMLTrackWriter {
 public:
  // The track's projection to longitude/latitude, with the qty units of the
  // class's x and y values (converted to base units first).
  struct SCoordinateConverter {
    SCoordinateConverter(const char* from, const char* to) : converter(from, to) {}
    CTqDatumConverter converter;
    int xUnit = 0;
    int yUnit = 0;
  };
  struct SParticleRows {
    std::vector<size_t> timesteps;
    std::vector<const double*> rows;
  };

  explicit CKMLTrackWriter(CSimpleXMLWriter& writer);

  void SetTrack(CTrack* track) { m_pTrack = track; }
  void SetTimestepCount(size_t count) { m_TimestepCount = count; }
  void SetCoordinateConverter(std::unique_ptr<SCoordinateConverter> converter) {
    m_pConverter = std::move(converter);
  }
  const std::string& GetTargetProjection() const { return m_TargetProjection; }

  void WriteDocument();

 private:
  // Finds x, y, z and the extra variables; false when x or y is missing.
  bool _FindRoles(const CParticleClass& cls);
  void _WriteStyle(size_t k);
  void _WriteSchema(const CParticleClass& cls, size_t position);
  void _WriteFolder(CParticleClass& cls, size_t position);
  void _WritePlacemark(const CParticleClass& cls, uint64_t number, const SParticleRows& rows, size_t position);
  double _Value(const CParticleClass& cls, const double* row, int64_t variable) const;
  const std::string& _Number(double value);

  CSimpleXMLWriter* m_pWriter;
  std::ostringstream m_NumberStream;
  std::string m_NumberText;
  std::string m_XMLVersion;
  std::string m_KMLNamespace;
  std::string m_GxNamespace;
  std::unique_ptr<SCoordinateConverter> m_pConverter;
  std::string m_TargetProjection;
  CTrack* m_pTrack;
  CParticleClass* m_pCurrentClass;
  size_t m_TimestepCount;
  int64_t m_X, m_Y, m_Z;
  std::vector<size_t> m_Extra;
  std::map<uint64_t, SParticleRows> m_Particles;
  std::string m_Encoding;
  std::string m_DocumentName;
  std::vector<std::string> m_Colours;
  double m_LineWidth;
  double m_LabelScale;
  std::string m_Icon;
  double m_IconScale;
  size_t m_ColourIndex;
};

}  // namespace TRK
