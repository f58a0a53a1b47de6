#include "FileDriverKML.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext/stdio_sync_filebuf.h>
#include <fstream>
#include <locale>
#include <memory>
#include <ostream>

#include "KMLFileMerger.h"
#include "KMLTrackWriter.h"
#include "SimpleXMLWriter.h"
#include "platform/core/TqFileReplacement.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkCore/Track.h"

CFileDriverKML::CFileDriverKML()
    : TRK::CFileDriver(3, "KML", 0, 1, "Norhaven KML Particle Track", "kml", false, 5) {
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
// Every save is complete on the disk when it returns.
void CFileDriverKML::Flush() {}

void CFileDriverKML::Create(const std::string& name) {
  // The file is left as it is until the track is saved: only whether it could
  // be saved is tried.
  CTqFileReplacement save;
  if (!save.Open(name.c_str()))
    throw trkException("error creating file", "trkFileDriverKML", 62, "CFileDriverKML::Create");
  save.Discard();
  m_FileName = name;
  m_FileMode = 0;
}
void CFileDriverKML::Create(const char* name) { Create(std::string(name ? name : "")); }

void CFileDriverKML::Open(const std::string& name, int mode) {
  if (mode != 0) throw trkException("invalid file mode", "trkFileDriverKML", 82, "CFileDriverKML::Open");
  Create(name);
}
void CFileDriverKML::Open(const char* name, int mode) { Open(std::string(name ? name : ""), mode); }

// The close is the track's last save: a track changed since it was saved
// (or never saved) is written first. A write that fails leaves the file open,
// for the close made again.
void CFileDriverKML::Close() {
  if (m_FileMode == 0 && m_pTrack && m_pTrack->m_Modified) WriteTrack(nullptr);
  m_FileMode = -1;
}

void CFileDriverKML::WriteTrack(TRK::ProgressCallback) {
  _RequireOpen("CFileDriverKML::WriteTrack");
  if (!m_pTrack || m_FileMode != 0) return;
  static constexpr const char* kFunction = "CFileDriverKML::WriteTrack";
  // Each save writes the whole document and replaces the file with it only
  // when complete: a save that fails, or a process killed while it saves,
  // leaves the document saved before.
  CTqFileReplacement save;
  if (!save.Open(m_FileName.c_str())) {
    const std::string detail = m_FileName + ": " + std::strerror(errno);
    throw trkException("error creating file", "trkFileDriverKML", __LINE__, kFunction, detail.c_str());
  }
  __gnu_cxx::stdio_sync_filebuf<char> buffer(save.Stream());
  std::ostream stream(&buffer);
  stream.imbue(std::locale::classic());
  TRK::CSimpleXMLWriter xml(stream, 0, true, '\t', 1);
  TRK::CKMLTrackWriter writer(xml);
  writer.SetTrack(m_pTrack);
  writer.SetTimestepCount(m_pTrack->m_TimestepInventory.Size());
  writer.SetCoordinateConverter(std::make_unique<TRK::CKMLTrackWriter::SCoordinateConverter>(
      m_pTrack->m_Projection.c_str(), writer.GetTargetProjection().c_str()));
  writer.WriteDocument();
  stream.flush();
  const bool written = stream.good();
  const int writeError = errno;
  if (save.Commit(written)) return;
  const int error = written ? errno : writeError;
  const std::string detail = m_FileName + ": " + std::strerror(error ? error : EIO);
  throw trkException("Error writing file", "trkFileDriverKML", __LINE__, kFunction, detail.c_str());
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
