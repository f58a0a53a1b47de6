// A library that compiles the track core in, as the chart library does.
#pragma once

#include "trk/trkCore/Track.h"

// A track with one class of variables x, y and two timesteps of one particle,
// made by this library's copy of the core.
TRK::CTrack* HostMakeTrack();
void HostDeleteTrack(TRK::CTrack* track);
// The address of a core function as this library binds it.
void* HostFinaliseTimestepAddress();
