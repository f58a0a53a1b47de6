// CTqParticleFilter: the particle filter of the particle-track layers. Declared here with its key
// constants; the particle layers complete it.
#pragma once

#include "platform/core/AfxString.h"

class CTqParticleFilter {
 public:
  static const CString ID_PARTICLE_FILTER;  // "ParticleFilter"
  // repeated
  static const CString ID_SUB_FILTER;        // "SubFilter"
  static const CString ID_FILTER_OPERATORS;  // "FilterOperators"
};
