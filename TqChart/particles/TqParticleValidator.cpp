#include "TqChart/particles/TqParticleValidator.h"

#include <cstdlib>
#include <memory>

#include "TqChart/foundation/TqXMLReader.h"
#include "TqChart/particles/TqParticleStorage.h"
#include "suite/qty/qty.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"

CTqParticleFileValidator* CTqParticleFileValidator::Create(const CString& file) {
  const int format = CTqParticleStorage::FormatOfFile(file);
  // An XML file that no registered format claims is read by the chart itself.
  if (format == 0 || format == 1 || (format < 0 && CTqParticleStorage::IsXMLExtension(file)))
    return new CTqParticleXMLValidator();
  if (format == 2) return new CTqParticleTRKValidator();
  return nullptr;
}

int CTqParticleTRKValidator::ValidateData(const CString& file, CString& error) {
  error.Empty();
  TRK::IFileDriver* driver = TqCloneReadDriver(file);
  int result = 1;
  {
    TRK::CTrack track;
    try {
      driver->Open(std::string(file), 1);
      track.SetFileDriver(driver);
      track.LoadTrack(1, nullptr);
      for (size_t c = 0; c < track.CountParticleClasses() && result; ++c) {
        const TRK::CParticleClass& cls = track.GetnthParticleClass(c);
        if (cls.CountVariables(true) < 3) {
          error = CTqParticleStorage::kTooFewVariables;
          result = 0;
          break;
        }
        const int x = cls.GetVariable(0).m_QtyItem, y = cls.GetVariable(1).m_QtyItem;
        if (x != y || (x != 100157 && x != 100183)) {
          error = CTqParticleStorage::XYItemMessage();
          result = 0;
        }
      }
      track.CloseTrack();
    } catch (const std::exception& e) {
      // A file the library cannot open or load fails with the library's reason.
      error = e.what();
      result = 0;
    }
    // The driver goes while the track it read into still exists.
    track.SetFileDriver(nullptr);
    TRK::ReleaseFileDriver(driver);
  }
  return result;
}

int CTqParticleXMLValidator::ValidateData(const CString& file, CString& error) {
  error.Empty();
  m_error.Empty();
  m_variableIndex = -1;
  CTqXMLReader reader(this);
  const CString base("//norhavendata/DataAttributes/ParticleClassDefinition/");
  reader.SubscribeToNodeValue(base + "ClassID", 1);
  reader.SubscribeToNodeValue(base + "NrVariables", 2);
  reader.SubscribeToNodeValue(base + "var/code", 3);
  reader.SubscribeToNodeValue(base + "var/QTYType", 4);
  reader.TerminateAtEndNode("//norhavendata/DataAttributes");
  m_pReader = &reader;
  const int read = reader.Load(file);
  m_pReader = nullptr;
  if (!m_error.IsEmpty()) {
    error = m_error;
    return 0;
  }
  // A file that cannot be read cannot be shown either.
  if (!read) {
    error.Format("Could not read file \"%s\". File may be corrupt or not completely written!",
                 static_cast<const char*>(file));
    return 0;
  }
  return 1;
}

void CTqParticleXMLValidator::OnNodeValue(int id, CTqXMLNode* node) {
  if (!m_error.IsEmpty()) return;
  const char* text = node->GetText();
  switch (id) {
    case 1:
      m_variableIndex = -1;
      break;
    case 2:
      if (std::strtol(text, nullptr, 10) < 3) m_error = CTqParticleStorage::kTooFewVariables;
      break;
    case 3:
      ++m_variableIndex;
      break;
    case 4: {
      int item = 999;
      qtyGetItemTypeKeyFromIdent(text, &item);
      if (m_variableIndex >= 0 && m_variableIndex <= 1 && item != 100183 && item != 100157)
        m_error = CTqParticleStorage::XYItemMessage();
      break;
    }
    default:
      break;
  }
  if (!m_error.IsEmpty() && m_pReader) m_pReader->ForceTerminate();
}
