// Joins two KML documents of the KML driver line by line: the header and
// folders of the first (destination), every particle of both in ascending
// number, and for a particle in both one track with its points in time order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Helpkit/Helpkit.h"

namespace TRK {

class CKMLFileMerger {
 public:
  typedef bool (*LineTest)(const std::string& line);

  CKMLFileMerger(std::istream& input0, std::istream& input1, std::ostream& output);

  // Throws trkException or a standard exception when the inputs do not match
  // or end early.
  void Merge();

 private:
  void ReadLine_(size_t i);
  void MergeSameLinesWithCheck_(LineTest test);
  void CopyCommonLinesUntil_(LineTest test);
  void CopyPlacemark_(size_t i);
  void ReadParticleNumber_(size_t i);
  void ReadWhen_(size_t i);
  void MergeFolders_();
  void MergePlacemark_();
  void MergeWhenLines_();
  void WriteLine_(size_t i);
  void ReplayOrder_();

  std::ostream* m_pOutput;
  std::vector<std::istream*> m_Inputs;
  std::vector<std::string> m_Lines;
  std::vector<int64_t> m_ParticleNumbers;
  std::vector<tq::CDateTime> m_Times;
  std::vector<size_t> m_Order;
};

// The particle number of a placemark line: the text between "particle_" and
// "_class_" as a 32-bit decimal number.
int64_t ReadKMLParticleNumber(const std::string& line);
// The time of a "when" line, "YYYY-MM-DDThh:mm:ssZ".
tq::CDateTime ReadKMLWhen(const std::string& line);

}  // namespace TRK
