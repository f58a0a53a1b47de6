/*
 * Checks how a particle filter decides whether a particle passes, and that it survives being
 * written to a pset file and read again. Sub-filters with a fixed answer isolate the joining of
 * results, and the frequency test needs only ordinals, so neither reads a track. The variable
 * tests need real values: their fixture writes the small XML track, reads it and hands out
 * particles by number. The round trip then compares text, operators and answers of the written and
 * the read filter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TqChart/foundation/TqParticleFilter.h"
#include "TqChart/particles/TqParticleData.h"
#include "TqParticleFixtures.h"
#include "platform/core/tests/TestTemp.h"
#include "suite/pset2004/pset2004.h"

namespace {

using Filter = CTqParticleFilter;
using Var = CTqParticleFilter::CVariableFilter;

// A sub-filter with a fixed answer.
class Fixed : public Filter::CSubFilter {
 public:
  explicit Fixed(bool answer) : m_answer(answer) {}
  bool Passed(const CTqParticle&, int, int) const override { return m_answer; }
  CString Format() override { return m_answer ? "T" : "F"; }
  CSubFilter* Clone() override { return new Fixed(m_answer); }
  int ReadFromPset(void*) override { return 1; }
  void WriteToPset(void*) override {}

 private:
  bool m_answer;
};

TEST(ParticleFilter, SubFiltersJoinLeftToRight) {
  const CTqParticle particle(nullptr, 1);
  const struct {
    bool a, b, c;
    // Kept as int so that the table can also hold 0; the cast to the enumeration happens when the
    // sub-filter is added.
    int opA, opB;  // the operator stored with A joins B, with B joins C
    bool expected;
  } cases[] = {
      {false, true, true, Filter::E_AND, Filter::E_OR, true},    // (F and T) or T
      {true, false, false, Filter::E_AND, Filter::E_OR, false},  // (T and F) or F
      {false, true, false, Filter::E_OR, Filter::E_AND, false},  // (F or T) and F
      {true, false, false, Filter::E_OR, Filter::E_AND, false},
      {true, false, true, 0, Filter::E_AND, true},  // operator 0: B counts for nothing
  };
  for (const auto& c : cases) {
    Filter filter;
    filter.AddSubFilter(new Fixed(c.a), static_cast<Filter::EOperator>(c.opA));
    filter.AddSubFilter(new Fixed(c.b), static_cast<Filter::EOperator>(c.opB));
    // The operator stored with the last sub-filter has nothing after it to join, so it does not
    // affect the answer.
    filter.AddSubFilter(new Fixed(c.c), Filter::E_AND);
    EXPECT_EQ(filter.Passed(particle, 1, 0), c.expected) << c.a << c.b << c.c << " " << c.opA << c.opB;
    // Copies evaluate alike.
    const Filter copy(filter);
    EXPECT_EQ(copy.Passed(particle, 1, 0), c.expected);
  }
  // A filter without sub-filters lets the particle pass.
  EXPECT_TRUE(Filter().Passed(particle, 1, 0));
  Filter ignoresNull;
  ignoresNull.AddSubFilter(nullptr, Filter::E_AND);
  EXPECT_EQ(ignoresNull.GetSubFilterCount(), 0);
}

TEST(ParticleFilter, FrequencyKeepsEveryNthOrdinal) {
  const CTqParticle particle(nullptr, 1);
  const struct {
    // A last of 0 leaves the range open: {1, 0, 3} passes 1, 4 and 7, counting from first, while
    // {2, 5, 1} stops at 5.
    int first, last, frequency;
    std::vector<int> passed;  // of ordinals 1..8
  } cases[] = {
      {1, 0, 3, {1, 4, 7}},
      {2, 5, 1, {2, 3, 4, 5}},
      {3, 0, 0, {3, 4, 5, 6, 7, 8}},  // a frequency of 0 keeps every ordinal of the range
      {1, 4, -2, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    Filter::CFrequencyFilter f(c.first, c.last, c.frequency);
    std::vector<int> passed;
    for (int k = 1; k <= 8; ++k)
      if (f.Passed(particle, k, 0)) passed.push_back(k);
    EXPECT_EQ(passed, c.passed) << f.Format();
  }
}

class VariableFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TQCHART_NO_REGISTRY", "1", 1);
    folder = temp.path();
    const std::string file = (folder / "filter.xml").string();
    tqparticles::WriteFile(file, tqparticles::TrackXml());
    // A fatal failure here keeps the test body from running, so Particle() is not reached without
    // a class 1.
    ASSERT_EQ(data.ReadData(file.c_str(), nullptr), 1);
  }
  // Particle numbers start at 1, the vector at 0.
  const CTqParticle& Particle(int p) { return *data.GetParticleClass(1)->GetParticleVector()[size_t(p - 1)]; }
  TestTempDir temp;  // the test's files, removed after the data that read them
  std::filesystem::path folder;
  CTqParticleData data;
};

TEST_F(VariableFilter, ComparesValuesWithARelativeTolerance) {
  // Depth of particle 1 at time step 2 is 2.0.
  const struct {
    // Index 2 is Depth, the third variable; -1 compares the particle's own number, here 1.
    int index;
    Var::EOperator op;
    // Against 2.0 a difference of 1e-12 counts as equal, so E_LT fails and E_LE passes, while
    // 1e-10 already counts as different. The operator value 9 matches no comparison and passes
    // nothing.
    double value;
    bool expected;
  } cases[] = {
      {2, Var::E_EQ, 2.0 + 1e-12, true},  {2, Var::E_EQ, 2.0 + 1e-10, false},
      {2, Var::E_NE, 2.0 + 1e-12, false}, {2, Var::E_LT, 2.0 + 1e-12, false},
      {2, Var::E_LE, 2.0 + 1e-12, true},  {2, Var::E_GT, 1.5, true},
      {2, Var::E_GE, 2.0, true},          {2, Var::E_LT, 2.5, true},
      {-1, Var::E_GT, 0.5, true},         {-1, Var::E_EQ, 1.0, true},
      {-1, Var::E_GT, 1.0, false},        {2, static_cast<Var::EOperator>(9), 2.0, false},
  };
  for (const auto& c : cases) {
    const Var f(100001, "Depth", c.index, c.op, c.value);
    EXPECT_EQ(f.Passed(Particle(1), 1, 2), c.expected) << c.index << " op " << c.op << " " << c.value;
  }
  // The limit of an Id is shown as a whole number, cut off rather than rounded: 10.7 gives 10.
  EXPECT_EQ(Var(999, "Id", -1, Var::E_GT, 10.7).Format(), CString("V(Id) > 10"));
  EXPECT_EQ(Var(999, "Depth", 2, Var::E_LE, 2.5).Format(), CString("V(Depth) <= 2.500000"));
}

TEST_F(VariableFilter, SectionRoundTrip) {
  Filter filter;
  filter.AddSubFilter(new Var(100183, "x", 0, Var::E_GE, 120.0), Filter::E_OR);
  filter.AddSubFilter(new Filter::CFrequencyFilter(2, 9, 3), Filter::E_AND);
  filter.AddSubFilter(new Var(999, "Id", -1, Var::E_NE, 2), Filter::E_AND);
  void* builder = psetCreateBuilder();
  filter.WriteToPset(builder);
  const std::string path = (folder / "filter.pset").string();
  ASSERT_EQ(psetWriteFile(builder, path.c_str()), 1);
  psetDeleteBuilder(builder);

  void* file = psetLoadFile(path.c_str(), 0);
  ASSERT_NE(file, nullptr);
  Filter read;
  read.AddSubFilter(new Fixed(false), Filter::E_AND);  // replaced by the reading
  ASSERT_EQ(read.ReadFromPset(file), 1);
  psetClose(file);
  ASSERT_EQ(read.GetSubFilterCount(), 3);
  // The operators come back through the reference arguments, so they can be compared only after
  // both GetSubFilter calls.
  for (int i = 0; i < 3; ++i) {
    Filter::EOperator a, b;
    EXPECT_EQ(read.GetSubFilter(i, a)->Format(), filter.GetSubFilter(i, b)->Format()) << i;
    EXPECT_EQ(a, b) << i;
  }
  // At time step 3 x is 130, 230 and 330, so x >= 120 holds for all three particles and the last
  // condition alone rejects particle 2.
  for (int p = 1; p <= 3; ++p)
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(read.Passed(Particle(p), k, 3), filter.Passed(Particle(p), k, 3));

  // A file without the section leaves the filter empty.
  void* other = psetCreateBuilder();
  psetAddSection(other, "Other");
  psetEndSection(other);
  const std::string empty = (folder / "other.pset").string();
  ASSERT_EQ(psetWriteFile(other, empty.c_str()), 1);
  psetDeleteBuilder(other);
  file = psetLoadFile(empty.c_str(), 0);
  EXPECT_EQ(read.ReadFromPset(file), 0);
  // The filter still held three sub-filters from the first reading, so a count of 0 shows that
  // they were dropped.
  EXPECT_EQ(read.GetSubFilterCount(), 0);
  psetClose(file);
}

}  // namespace
