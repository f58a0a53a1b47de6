// Writes a starting corpus for particle_xml_fuzz: the test track in both XML
// layouts and with a few header variants.
#include <string>

#include "TqChart/particles/tests/TqParticleFixtures.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  using namespace tqparticles;
  SXmlOptions plain, compressed, byId, twoSteps;
  compressed.compressed = true;
  byId.classId = byId.referencedClass = 4;
  twoSteps.timeSteps = 2;
  twoSteps.compressed = true;
  WriteFile(folder + "/plain.xml", TrackXml(plain));
  WriteFile(folder + "/compressed.xml", TrackXml(compressed));
  WriteFile(folder + "/class4.xml", TrackXml(byId));
  WriteFile(folder + "/two_steps.xml", TrackXml(twoSteps));
  return 0;
}
