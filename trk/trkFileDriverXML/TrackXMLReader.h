// Fills a TRK::CTrack from the events of an XML track file, in one pass:
// header, class and variable definitions, then the timesteps with the values
// of every particle, from value elements or from CDATA value lists. Every
// figure is checked on the way; the first error ends the read.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"
#include "TrackXMLNavigator.h"
#include "trk/trkBase/trkBase.h"
#include "trk/trkCore/ClassVariable.h"

namespace TRK {

class CTrack;
class CParticleClass;

class CTrackXMLReader : public CTrackXMLNavigator {
 public:
  CTrackXMLReader();

  // Reads the whole stream into track, adding to what it holds.
  void Read(std::istream& input, CTrack& track, ProgressCallback callback);

  void RegisterHeaderCallbacks();
  void RegisterDataCallbacks();

  // Text conversions; each raises CXMLFormatException with the message.
  static double TryStringToDouble_(const std::string& text, const char* message);
  // An unsigned 32-bit number; a leading "-" gives the value modulo 2^32.
  static uint64_t TryStringToSizeT_(const std::string& text, const char* message);
  static tq::CDateTime TryStringToDateTime_(const std::string& text, const char* message);

  void AddValue(const std::string& text);
  void AddValueList(const std::string& text);

 private:
  void _SetExpectedEndTime(const std::string& text);
  // The handlers of a name's element: set takes the name, its escaped form
  // undone where the element is marked so.
  void _RegisterName(int id, std::function<void(std::string)> set);
  void _EndDataAttributes();
  void _AddTimestep(const std::string& text);
  void CheckValidTID_();
  void SetCurrentClass_(uint64_t number);
  void _StartParticle(const AttributeList& attributes);
  void _StartParticleChild(const AttributeList& attributes);
  void _EndParticleChild();
  void _EndParticle();
  void _EndClassDefinition();
  void CheckValidVariableIdx_();
  void NotifyCallback_();
  // Slots for the timestep at index in every class, grown as timesteps come.
  void _EnsureSlots(size_t index);
  CTrack& _Track();

  ProgressCallback m_Callback;
  CTrack* m_pTrack;
  CParticleClass* m_pCurrentClass;
  CClassVariable m_CurrentVariable;
  uint64_t m_ExpectedCount;
  uint64_t m_CurrentIndex;
  uint64_t m_CurrentTimestepValue;
  // The particle being read: its number and source, entered into the class's
  // index map with its values when the particle ends.
  uint64_t m_ParticleNumber;
  int m_ParticleSource;
  std::vector<double> m_Values;
  uint64_t m_StoredCount;
  uint64_t m_ValuesRead;
  // A value element of the current particle is open and has had no text yet.
  bool m_ValuePending;
  // Timestep slots each class holds so far.
  size_t m_Slots;
  // The current timestep's date was listed before: its rows may repeat.
  bool m_TimestepRepeated;
  // The name element that started last is marked as escaped.
  bool m_NameEscaped;
  // Per class and particle id: the timestep index + 1 of the particle's last
  // row, so that a particle listed again at a timestep is found at once.
  std::map<const CParticleClass*, std::vector<uint64_t>> m_LastRowStep;
};

}  // namespace TRK
