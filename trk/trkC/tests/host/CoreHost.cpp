/*
 * Makes and deletes a small track inside this library and tells which address it binds for a core
 * function. The caller owns the track and returns it through HostDeleteTrack.
 */
#include "CoreHost.h"

TRK::CTrack* HostMakeTrack() {
  auto* track = new TRK::CTrack();
  unsigned number = 0;
  TRK::CParticleClass& cls = track->AddParticleClass(&number);
  for (const char* code : {"x", "y"}) cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = code;
  cls.PrepareDataAccess();
  track->m_ExpectedTimestepCount = 2;
  track->m_StartTime = tq::CDateTime(2024, 1, 1, 0, 0, 0, 0);
  track->PrepareDataAccess();
  for (size_t t = 0; t < 2; ++t) {
    tq::CDateTime time;
    track->AddTimestep(time, 0);
    // Timestep 0 gets 1 and 2, timestep 1 gets 2 and 3.
    const double values[] = {1.0 + t, 2.0 + t};
    cls.SetTimestepValues(t, cls.m_Particles.Insert(5, 0), values);
  }
  return track;
}

void HostDeleteTrack(TRK::CTrack* track) { delete track; }

void* HostFinaliseTimestepAddress() {
  void (TRK::CTrack::*member)(size_t) = &TRK::CTrack::FinaliseTimestep;
  void* address = nullptr;
  static_assert(sizeof member >= sizeof address);
  // C++ has no cast from a member pointer to void*. In the Itanium ABI the first word for a
  // non-virtual member is its code address.
  __builtin_memcpy(&address, &member, sizeof address);
  return address;
}
