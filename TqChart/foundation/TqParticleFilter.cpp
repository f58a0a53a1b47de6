/*
 * The section and keyword names under which a particle filter is kept in a parameter file.
 */
#include "TqChart/foundation/TqParticleFilter.h"

#include "TqChart/foundation/TqLoadOrder.h"

const CString CTqParticleFilter::ID_PARTICLE_FILTER TQ_INIT_TEXT("ParticleFilter");
const CString CTqParticleFilter::ID_SUB_FILTER TQ_INIT_TEXT("SubFilter");
const CString CTqParticleFilter::ID_FILTER_OPERATORS TQ_INIT_TEXT("FilterOperators");
