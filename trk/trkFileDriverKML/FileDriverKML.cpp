#include "FileDriverKML.h"

#include <cstdio>
#include <ext/stdio_sync_filebuf.h>
#include <fstream>
#include <memory>
#include <ostream>

#include "KMLFileMerger.h"
#include "KMLTrackWriter.h"
#include "SimpleXMLWriter.h"
#include "platform/core/TqFileReplacement.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

CFileDriverKML::CFileDriverKML()
    : TRK::CFileDriver(3, "KML", 0, 1, "Norhaven KML Particle Track", "kml", false, 5), m_DocumentWritten(false) {
  m_WriteAccessModes = {E_WRITE_WHOLE_TRACK};
  m_CurrentWriteAccessMode = 0;
  InitRecordStates({false, true, 0}, {true, false, 0});
  m_FileMergeAvailable = true;
}

CFileDriverKML::~CFileDriverKML() = default;

int CFileDriverKML::GetFormatTraitA() { return 1; }
int CFileDriverKML::GetFormatTraitB() { return 0; }
TRK::IFileDriver* CFileDriverKML::Clone() const { return new CFileDriverKML(); }
int CFileDriverKML::GetTrackCount() { return 1; }
int CFileDriverKML::AddTrack() { return m_pTrack ? -1 : 1; }
void CFileDriverKML::Flush() { m_Stream.flush(); }

void CFileDriverKML::Create(const std::string& name) {
  if (m_Stream.is_open()) m_Stream.close();
  m_Stream.clear();
  m_Stream.open(name, std::ios::out | std::ios::trunc);
  if (!m_Stream.is_open()) throw trkException("error creating file", "trkFileDriverKML", 62, "CFileDriverKML::Create");
  m_FileName = name;
  m_FileMode = 0;
  m_DocumentWritten = false;
}
void CFileDriverKML::Create(const char* name) { Create(std::string(name ? name : "")); }

void CFileDriverKML::Open(const std::string& name, int mode) {
  if (mode != 0) throw trkException("invalid file mode", "trkFileDriverKML", 82, "CFileDriverKML::Open");
  Create(name);
}
void CFileDriverKML::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

void CFileDriverKML::Close() {
  const bool wasOpen = m_Stream.is_open();
  if (wasOpen) m_Stream.close();
  // Without a saved track the file would be empty, and an empty file is no
  // KML document: it is not left behind.
  if (wasOpen && m_FileMode == 0 && !m_DocumentWritten) std::remove(m_FileName.c_str());
  m_FileMode = -1;
}

void CFileDriverKML::WriteTrack(TRK::ProgressCallback) {
  _RequireOpen("CFileDriverKML::WriteTrack");
  if (!m_pTrack || m_FileMode != 0) return;
  // Each save writes the whole document: a track saved again replaces the
  // document rather than appending a second one.
  m_Stream.close();
  m_Stream.clear();
  m_Stream.open(m_FileName, std::ios::out | std::ios::trunc);
  if (!m_Stream.is_open())
    throw trkException("error creating file", "trkFileDriverKML", __LINE__, "CFileDriverKML::WriteTrack");
  TRK::CSimpleXMLWriter xml(m_Stream, 0, true, '\t', 1);
  TRK::CKMLTrackWriter writer(xml);
  writer.SetTrack(m_pTrack);
  writer.SetTimestepCount(m_pTrack->m_TimestepInventory.Size());
  writer.SetCoordinateConverter(std::make_unique<TRK::CKMLTrackWriter::SCoordinateConverter>(
      m_pTrack->m_Projection.c_str(), writer.GetTargetProjection().c_str()));
  writer.WriteDocument();
  m_Stream.flush();
  m_DocumentWritten = true;
}

bool CFileDriverKML::MergeFiles(const std::string& destination, const std::string& source, int,
                                TRK::ProgressCallback) {
  // The merged document is written through the save's stream and replaces the
  // destination when complete: a failed merge leaves the destination as it
  // was, and a temporary copy moves on when it fills its folder.
  CTqFileReplacement merged;
  if (!merged.Open(destination.c_str()) || merged.InPlace()) return false;
  std::ifstream input0(destination);
  std::ifstream input1(source);
  __gnu_cxx::stdio_sync_filebuf<char> buffer(merged.Stream());
  std::ostream output(&buffer);
  if (!input0.is_open() || !input1.is_open() || !input0.good() || !input1.good()) return false;
  try {
    TRK::CKMLFileMerger merger(input0, input1, output);
    merger.Merge();
  } catch (const std::exception&) {
    return false;
  }
  return merged.Commit(output.good());
}
