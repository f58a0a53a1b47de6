/*
 * Decides whether a particle file can be shown by testing its classes' variable counts and the
 * quantity items of their first two variables. The factory picks the validator by file format, and
 * the two work differently. One loads a complete track through the library and then walks its
 * classes. The other subscribes to a few header elements and judges each as its callback arrives,
 * stopping the reader at the first fault. Both report a refused file as 0 with a text, while
 * exceptions from the track library pass through to the caller.
 */
#include "TqChart/particles/TqParticleValidator.h"

#include <cstdlib>
#include <memory>

#include "TqChart/foundation/TqXMLReader.h"
#include "TqChart/particles/TqParticleStorage.h"
#include "suite/qty/qty.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriver/IFileDriver.h"

// Formats 0 and 1 share the XML validator. Any other format but 2 gives null, so the caller has to
// test the result before using it.
CTqParticleFileValidator* CTqParticleFileValidator::Create(const CString& file) {
  const int format = CTqParticleStorage::FormatOfFile(file);
  if (format == 0 || format == 1) return new CTqParticleXMLValidator();
  if (format == 2) return new CTqParticleTRKValidator();
  return nullptr;
}

int CTqParticleTRKValidator::ValidateData(const CString& file, CString& error) {
  error.Empty();
  TRK::IFileDriver* driver = TqCloneReadDriver(file);
  TRK::CTrack track;
  // The driver goes while the track it read into still exists, also when the
  // library throws: what it throws reaches the caller.
  struct SRelease {
    TRK::CTrack& track;
    TRK::IFileDriver*& driver;
    ~SRelease() {
      // The track lets go of the driver before the driver is released, so it holds no pointer to a
      // released object when its own destructor runs afterwards.
      track.SetFileDriver(nullptr);
      TRK::ReleaseFileDriver(driver);
    }
  } release{track, driver};
  driver->Open(std::string(file), 1);
  track.SetFileDriver(driver);
  track.LoadTrack(1, nullptr);
  int result = 1;
  for (size_t c = 0; c < track.CountParticleClasses(); ++c) {
    const TRK::CParticleClass& cls = track.GetnthParticleClass(c);
    // Tested before the items are read, because the lines below take variables 0 and 1 for
    // granted.
    if (cls.CountVariables(true) < 3) {
      error = CTqParticleStorage::kTooFewVariables;
      result = 0;
      break;
    }
    const int x = cls.GetVariable(0).m_QtyItem, y = cls.GetVariable(1).m_QtyItem;
    if (x != y || (x != 100157 && x != 100183)) {
      error = CTqParticleStorage::XYItemMessage();
      result = 0;
      break;
    }
  }
  track.CloseTrack();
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
  // The callback stops the reading through this pointer. It refers to a local object, so it is
  // cleared as soon as Load returns.
  m_pReader = &reader;
  const int read = reader.Load(file);
  m_pReader = nullptr;
  // Looked at before the load result, so that the specific reason wins over the general text
  // whatever Load returned after being stopped.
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
      // Each class numbers its variables afresh: the next code element makes the index 0 (x), the
      // one after it 1 (y).
      m_variableIndex = -1;
      break;
    case 2:
      if (std::strtol(text, nullptr, 10) < 3) m_error = CTqParticleStorage::kTooFewVariables;
      break;
    case 3:
      ++m_variableIndex;
      break;
    case 4: {
      // The start value is neither accepted item, so a name that leaves it unchanged is refused
      // for x or y. From index 2 on, any item passes.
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
