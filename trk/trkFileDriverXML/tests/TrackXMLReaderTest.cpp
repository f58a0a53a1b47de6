// The XML track reader on documents made by hand: what it reads into a track,
// which element sits where, and every way a document can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "TrackXMLReader.h"
#include "trk/trkCore/Track.h"

namespace {

using TRK::CTrack;
using TRK::CTrackXMLReader;

// One class (x, y, z) defined as the writer writes it; two timesteps.
std::string Header(const std::string& endTime = "2023-06-01 00:04:30", const std::string& seconds = "30") {
  // The text ends inside the open root element, so callers append Step results and then kEnd. The
  // defaults describe ten timesteps: from 00:00:00 to 00:04:30 are 270 seconds, nine intervals of
  // 30, plus the step at the start. Several tests search for pieces of this text and replace them,
  // so a change of wording here must be made there too.
  return "<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><norhavendata "
         "xmlns:NorhavenParticleTrack=\"urn:x\">\r\n"
         "<DataAttributes>\r\n<TimeStepSeconds>" +
         seconds +
         "</TimeStepSeconds>\r\n<Engine>eng</Engine>\r\n"
         "<StartTime>2023-06-01 00:00:00</StartTime>\r\n<ExpectedEndTime>" +
         endTime +
         "</ExpectedEndTime>\r\n<Projection>proj</Projection>\r\n"
         "<ParticleClassDefinition>\r\n<ClassID>4</ClassID>\r\n<Name>Drifters</Name>\r\n<NrVariables>3</"
         "NrVariables>\r\n"
         "<var>\r\n<code>x</code>\r\n<Name>east</Name>\r\n<QTYType>ITEM_PROJECTED_COORDINATE</QTYType>\r\n"
         "<QTYUnit>UNIT_METER</QTYUnit>\r\n</var>\r\n"
         "<var>\r\n<code>y</code>\r\n<Name>north</Name>\r\n<QTYType>ITEM_PROJECTED_COORDINATE</QTYType>\r\n"
         "<QTYUnit>UNIT_METER</QTYUnit>\r\n</var>\r\n"
         "<var>\r\n<code>z</code>\r\n<Name>depth</Name>\r\n"
         "<QTYType>...............................................</QTYType>\r\n"
         "<QTYUnit>...............................................</QTYUnit>\r\n</var>\r\n"
         "</ParticleClassDefinition>\r\n</DataAttributes>\r\n";
}

std::string Step(int nr, const std::string& time, const std::string& particles) {
  // The particles go in as given, under class id 4, which must match the ClassID in Header. nr and
  // time are independent of each other, so a test can give steps that repeat a date or start at a
  // number other than 0.
  return "<TimeStep nr=\"" + std::to_string(nr) + "\">\r\n<DateTime>" + time +
         "</DateTime>\r\n<ParticleClass id=\"4\">\r\n" + particles + "</ParticleClass>\r\n</TimeStep>\r\n";
}

// An array and not a pointer, so that sizeof kEnd - 1 is the length of the text, which the
// namespace test relies on.
const char kEnd[] = "</norhavendata>";

std::string Document(
    const std::string& particles0 =
        "<Particle Nr=\"7\">\r\n<x>1.5</x>\r\n<y>2</y>\r\n<z>-3</z>\r\n</Particle>\r\n",
    const std::string& particles1 = "<Particle Nr=\"7\">\r\n<![CDATA[4, 5.25, 6]]>\r\n</Particle>\r\n") {
  // Both steps hold particle 7, by default once with an element for each value and once with a
  // CDATA list, so that one document covers both layouts.
  return Header() + Step(0, "2023-06-01 00:00:00", particles0) + Step(1, "2023-06-01 00:00:30", particles1) +
         kEnd;
}

// Reads text into track; the error text, or "" when the read succeeded.
std::string Read(const std::string& text, CTrack& track, TRK::ProgressCallback callback = nullptr) {
  // Each call has a reader of its own, so nothing a failed read leaves in the reader can reach the
  // next case. What was stored in track before an exception stays there.
  CTrackXMLReader reader;
  std::istringstream input(text);
  try {
    reader.Read(input, track, callback);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::vector<double> Values(CTrack& track, uint64_t number, size_t timestep) {
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  uint64_t pid = 0;
  // Values are stored under an internal pid, not under the number in the document. An unknown
  // number gives an empty vector, which then differs from the expected values instead of reading
  // some other particle's.
  if (!cls.m_Particles.FindPID(number, pid)) return {};
  // GetTimestepValues receives a bare pointer and no size, so the buffer must have room for as
  // many values as the class has variables.
  std::vector<double> values(cls.CountVariables());
  cls.GetTimestepValues(timestep, pid, values.data());
  return values;
}

TEST(TrackXMLReader, ReadsHeaderClassesAndBothValueLayouts) {
  CTrack track;
  // Asserted, not just expected: after a failed read there may be no class, and the lines below
  // would index into nothing.
  ASSERT_EQ(Read(Document(), track), "");
  EXPECT_EQ(track.m_EngineName, "eng");
  EXPECT_EQ(track.m_Projection, "proj");
  EXPECT_EQ(track.m_TimestepLength, 30.0);
  // 270 seconds at 30 seconds a step are nine intervals, and the start itself counts as a step:
  // 10. The document holds just two steps, so this number comes from the header, not from
  // counting.
  EXPECT_EQ(track.m_ExpectedTimestepCount, 10);
  ASSERT_EQ(track.CountTimesteps(), 2u);
  ASSERT_EQ(track.CountParticleClasses(), 1u);
  const TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  EXPECT_EQ(cls.m_Number, 4u);
  EXPECT_EQ(cls.m_Name, "Drifters");
  ASSERT_EQ(cls.CountVariables(), 3u);
  EXPECT_EQ(cls.GetVariable(0).m_Description, "east");
  // The header names the item and the unit as texts, ITEM_PROJECTED_COORDINATE and UNIT_METER for
  // this variable; the track holds them as numbers.
  EXPECT_EQ(cls.GetVariable(1).m_QtyItem, 100183);
  EXPECT_EQ(cls.GetVariable(1).m_QtyUnit, 1000);
  // The writer's placeholder reads as "no item" and "no unit".
  EXPECT_EQ(cls.GetVariable(2).m_QtyItem, 999);
  EXPECT_EQ(cls.GetVariable(2).m_QtyUnit, 0);
  // Step 0 gives its values as elements and step 1 as a list; in both, the values come out in the
  // order in which the class defines x, y and z.
  EXPECT_EQ(Values(track, 7, 0), (std::vector<double>{1.5, 2, -3}));
  EXPECT_EQ(Values(track, 7, 1), (std::vector<double>{4, 5.25, 6}));
}

TEST(TrackXMLReader, ValuesSourcesAndAttributesAreTakenByName) {
  // -1e-35 is what a variable reads as when the document gives it no value, whether its element is
  // empty, its element is absent or the list is empty. An empty element still uses up its
  // variable: with an empty x, the 2 that follows lands in y and not in x. A number ends at the
  // first character that cannot belong to it, so " 12abc " reads as 12, and 1e-310 is accepted
  // although it is below the smallest normal double.
  const struct {
    const char* what;
    std::string particle;
    std::vector<double> values;
    // A particle without a Source element has source 0. Where Kind="99" comes before Nr and
    // Other="1" before ID, a reader that took the first attribute would give 99 and 1 instead of 7
    // and 5.
    int source;
  } cases[] = {
      {"empty value keeps its place",
       "<Particle Nr=\"7\"><x/><y>2</y><z></z></Particle>",
       {-1e-35, 2, -1e-35},
       0},
      {"fewer values", "<Particle Nr=\"7\"><x>1</x></Particle>", {1, -1e-35, -1e-35}, 0},
      {"source read back",
       "<Particle Nr=\"7\"><Source ID=\"12\"/><x>1</x><y>2</y><z>3</z></Particle>",
       {1, 2, 3},
       12},
      {"attribute before Nr",
       "<Particle Kind=\"99\" Nr=\"7\"><Source Other=\"1\" ID=\"5\"/><x>1</x></Particle>",
       {1, -1e-35, -1e-35},
       5},
      {"trailing letters and blanks",
       "<Particle Nr=\"7\"><x> 12abc </x><y>1e-310</y></Particle>",
       {12, 1e-310, -1e-35},
       0},
      {"CDATA with blanks", "<Particle Nr=\"7\"><![CDATA[1.5, 2,  3]]></Particle>", {1.5, 2, 3}, 0},
      {"empty CDATA", "<Particle Nr=\"7\"><![CDATA[]]></Particle>", {-1e-35, -1e-35, -1e-35}, 0},
  };
  for (const auto& c : cases) {
    CTrack track;
    // The header announces ten steps and the document has one: fewer than expected is accepted,
    // while more are an error, as the bad documents below show.
    ASSERT_EQ(Read(Header() + Step(0, "2023-06-01 00:00:00", c.particle) + kEnd, track), "") << c.what;
    EXPECT_EQ(Values(track, 7, 0), c.values) << c.what;
    uint64_t number = 0;
    // Neither start value is one that a case expects, so a call that left its outputs untouched
    // could not pass for a source of 0.
    int source = -1;
    track.GetnthParticleClass(0).m_Particles.GetnthParticle(0, number, source);
    EXPECT_EQ(number, 7u) << c.what;
    EXPECT_EQ(source, c.source) << c.what;
  }
}

TEST(TrackXMLReader, DocumentsLargerThanOneBlockAreReadWhole) {
  std::string particles;
  const int count = 30000;  // about 1.4 MB, so the parse spans two blocks
  // Each x is the particle's number plus a half, so a value that ended up with another particle,
  // or lost digits where two blocks meet, would show.
  for (int n = 1; n <= count; ++n)
    particles += "<Particle Nr=\"" + std::to_string(n) + "\">\r\n<x>" + std::to_string(n) +
                 ".5</x>\r\n<y>2</y>\r\n<z>3</z>\r\n</Particle>\r\n";
  const std::string text = Header() + Step(0, "2023-06-01 00:00:00", particles) + kEnd;
  // Keeps the test meaningful: should the block size grow beyond this text, the test fails here
  // instead of passing without having crossed a block boundary.
  ASSERT_GT(text.size(), TRK::CEventXMLReader::kBlockSize);
  CTrack track;
  ASSERT_EQ(Read(text, track), "");
  EXPECT_EQ(track.GetnthParticleClass(0).CountParticles(), static_cast<size_t>(count));
  // The last particle stands at the far end of the text, so its values, 30000.5, 2 and 3, show
  // that the parse went on to the end.
  EXPECT_EQ(Values(track, count, 0), (std::vector<double>{count + 0.5, 2, 3}));
}

// The count is the number of intervals rounded to the nearest whole, plus one for the start. With
// steps of 30 seconds, 00:04:44 is 284 / 30 = 9.47, rounded to 9, so 10 steps; 00:04:45 is 285 /
// 30 = 9.5, rounded up to 10, so 11. An end equal to the start still leaves one step.
TEST(TrackXMLReader, ExpectedCountFollowsTheEndTime) {
  const struct {
    const char* end;
    int count;
  } cases[] = {{"2023-06-01 00:04:30", 10},
               {"2023-06-01 00:04:44", 10},
               {"2023-06-01 00:04:45", 11},
               {"2023-06-01 00:00:00", 1}};
  for (const auto& c : cases) {
    CTrack track;
    // A document with a header and no timestep at all is complete and reads without error.
    ASSERT_EQ(Read(Header(c.end) + kEnd, track), "") << c.end;
    EXPECT_EQ(track.m_ExpectedTimestepCount, c.count) << c.end;
  }
}

TEST(TrackXMLReader, TimestepsFollowTheirOrderOfAppearance) {
  CTrack track;
  const std::string p = "<Particle Nr=\"1\"><x>1</x></Particle>";
  // Steps 5 and 6 go back in time and are kept as they come, not sorted by date. Step 7 repeats
  // the date of step 5, so it adds no timestep and its particle goes to the first one. That leaves
  // two timesteps, with the numbers 5 and 6 from the document.
  ASSERT_EQ(Read(Header() + Step(5, "2023-06-01 00:01:00", p) + Step(6, "2023-06-01 00:00:30", p) +
                     Step(7, "2023-06-01 00:01:00", p) + kEnd,
                 track),
            "");
  ASSERT_EQ(track.CountTimesteps(), 2u);
  EXPECT_EQ(track.m_TimestepInventory.GetValue(0), 5u);
  EXPECT_EQ(track.m_TimestepInventory.GetValue(1), 6u);
}

// A particle listed again at a time step (in one step, or in a step whose
// date repeats an earlier one) has one row there: its later values, as a
// merge or a database keeps them.
TEST(TrackXMLReader, AParticleListedAgainAtAStepTakesItsLaterValues) {
  CTrack track;
  const std::string first = "<Particle Nr=\"7\"><x>1</x></Particle><Particle Nr=\"8\"><x>2</x></Particle>";
  // Steps 0 and 2 share a date and so become one timestep, index 0. There particle 7 goes from 1
  // to 3 within the step, and particle 8 from 2 to 5 through the later step. The 4 that particle 8
  // has at index 1 must not be touched by either.
  ASSERT_EQ(Read(Header() + Step(0, "2023-06-01 00:00:00", first + "<Particle Nr=\"7\"><x>3</x></Particle>") +
                     Step(1, "2023-06-01 00:00:30", "<Particle Nr=\"8\"><x>4</x></Particle>") +
                     Step(2, "2023-06-01 00:00:00", "<Particle Nr=\"8\"><x>5</x></Particle>") + kEnd,
                 track),
            "");
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  // Looking at a step's rows directly follows a Prepare call for that step, here and in the next
  // test. Values reads through GetTimestepValues and makes no such call.
  cls.m_TimestepData.Prepare(0);
  // Counting the rows finds a second row for the same particle, which a lookup of its values alone
  // might not reveal.
  EXPECT_EQ(cls.m_TimestepData[0].m_Rows.size(), 2u);
  EXPECT_EQ(Values(track, 7, 0), (std::vector<double>{3, -1e-35, -1e-35}));
  EXPECT_EQ(Values(track, 8, 0), (std::vector<double>{5, -1e-35, -1e-35}));
  EXPECT_EQ(Values(track, 8, 1), (std::vector<double>{4, -1e-35, -1e-35}));
}

// A class whose variables were all removed still lists its particles at a
// step, with no value: each is present there, in either layout.
TEST(TrackXMLReader, AParticleOfAClassWithoutVariablesIsPresentAtItsStep) {
  std::string header = Header();
  const size_t from = header.find("<NrVariables>");
  // Cuts the variable count and the three var elements up to the end of the class definition and
  // puts a count of 0 in their place; ClassID and Name stay.
  header.replace(from, header.find("</ParticleClassDefinition>") - from, "<NrVariables>0</NrVariables>\r\n");
  CTrack track;
  // Step 1 lists particle 8 twice, first with an empty list and then with nothing, and particle 7
  // between them. Each must still end up with exactly one row.
  ASSERT_EQ(Read(header + Step(0, "2023-06-01 00:00:00", "<Particle Nr=\"7\">\r\n</Particle>\r\n") +
                     Step(1, "2023-06-01 00:00:30",
                          "<Particle Nr=\"8\">\r\n<![CDATA[]]>\r\n</Particle>\r\n<Particle "
                          "Nr=\"7\">\r\n</Particle>\r\n<Particle Nr=\"8\">\r\n</Particle>\r\n") +
                     kEnd,
                 track),
            "");
  TRK::CParticleClass& cls = track.GetnthParticleClass(0);
  ASSERT_EQ(cls.CountVariables(), 0u);
  const struct {
    size_t step;
    std::vector<uint64_t> numbers;
  } cases[] = {{0, {7}}, {1, {7, 8}}};
  for (const auto& c : cases) {
    // Without variables there are no values to compare, so presence can only be seen in the rows
    // themselves.
    cls.m_TimestepData.Prepare(c.step);
    std::vector<uint64_t> numbers;
    for (const auto& row : cls.m_TimestepData[c.step].m_Rows) {
      uint64_t number = 0;
      int source = 0;
      // A row holds the internal pid; FindNumber turns it back into the number used in the
      // document, the reverse of FindPID in Values.
      ASSERT_TRUE(cls.m_Particles.FindNumber(row.pid, number, source));
      numbers.push_back(number);
    }
    // The order of the rows is not part of what is tested: step 1 names 8 before 7.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, c.numbers) << "step " << c.step;
  }
}

// A billion-laughs entity: ten levels of ten references each.
std::string BillionLaughs() {
  // l0 is two characters long and each level repeats the one below it ten times, so l10 would
  // expand to ten billion copies, 20 GB of text, from a document of about a kilobyte. The read has
  // to stop early with an error, not attempt the expansion.
  std::string dtd = "<!DOCTYPE norhavendata [\n<!ENTITY l0 \"ha\">\n";
  for (int i = 1; i <= 10; ++i) {
    dtd += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&l" + std::to_string(i - 1) + ";";
    dtd += "\">\n";
  }
  return "<?xml version=\"1.0\"?>\n" + dtd +
         "]>\n<norhavendata><DataAttributes><Engine>&l10;</Engine>"
         "</DataAttributes></norhavendata>";
}

TEST(TrackXMLReader, BadDocumentsFailWithAClearMessage) {
  const std::string doc = Document();
  // Changes the first occurrence only, so "UNIT_METER" alters the x variable and leaves y alone.
  // The searched text must be present: otherwise find returns npos and replace throws
  // std::out_of_range, which ends the whole test. The text is taken by value, so doc itself stays
  // valid for the other cases.
  auto replacedIn = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  auto replaced = [&](const std::string& from, const std::string& to) { return replacedIn(doc, from, to); };
  // A second class definition, with the given ClassID element, ending the header.
  auto secondClass = [](const std::string& id) {
    // Meant to replace "</DataAttributes>", which is why it closes that element itself. With an
    // empty id the definition would have no ClassID.
    return "<ParticleClassDefinition>\r\n" + id +
           "<Name>Oil</Name>\r\n<var>\r\n<code>x</code>\r\n</var>\r\n</ParticleClassDefinition>\r\n"
           "</DataAttributes>";
  };
  const std::string one = "<Particle Nr=\"7\"><x>1</x></Particle>";
  // Many cases are one change away from a valid document, so the error can only come from that
  // change. Some sit just past a limit: 4294967296 is one more than 32 bits hold, 1e-400 is too
  // small for a double, and an end 30 seconds after the start allows two steps, so the third
  // fails. The last case shows that a first class without a ClassID gets the number 1, since a
  // later class with that number counts as a duplicate.
  const struct {
    const char* what;
    std::string text;
    // A part of the error text, not the whole, so the position or details that surround it may
    // vary. It must not be empty, as an empty text is found in any string.
    const char* message;
  } cases[] = {
      {"billion laughs", BillionLaughs(), "amplification"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE norhavendata [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
       "<norhavendata><DataAttributes><Engine>&e;</Engine></DataAttributes></norhavendata>",
       "error in processing external entity reference"},
      {"truncated", doc.substr(0, doc.size() / 2), "in line"},
      {"empty", "", "no element found in line 1"},
      {"not ASCII", replaced("<Engine>eng", "<Engine>\xc3\xa9"), "not well-formed"},
      {"unknown element", replaced("<Engine>", "<Comment/><Engine>"),
       "Invalid XML element for particle track"},
      {"root in other case", replaced("<norhavendata", "<NorhavenData"),
       "Invalid XML element for particle track"},
      {"element in a value", replaced("<x>1.5</x>", "<x><v>1.5</v></x>"),
       "Invalid XML element for particle track"},
      {"name out of place", replaced("<Engine>eng</Engine>", "<Name>eng</Name>"), "Invalid XML element"},
      {"end before start", Header("2023-05-31 23:59:59") + kEnd, "End time cannot be before start time"},
      {"zero step", Header("2023-06-01 00:04:30", "0") + kEnd, "Timestep must be positive"},
      {"count too large", Header("2023-06-01 00:04:30", "1e-300") + kEnd,
       "Expected timestep count out of range"},
      {"bad length", Header("2023-06-01 00:04:30", "soon") + kEnd, "Cannot read timestep length"},
      {"bad end time", Header("2023-13-01 00:04:30") + kEnd, "Cannot read expected end time"},
      {"short end time", Header("2023-06-01") + kEnd, "Cannot read expected end time"},
      {"more steps than expected",
       Header("2023-06-01 00:00:30") + Step(0, "2023-06-01 00:00:00", one) +
           Step(1, "2023-06-01 00:00:30", one) + Step(2, "2023-06-01 00:01:00", one) + kEnd,
       "timestep count exceeded"},
      {"undefined class", replaced("<ParticleClass id=\"4\">", "<ParticleClass id=\"5\">"),
       "Undefined class id"},
      {"class before header",
       "<norhavendata><TimeStep nr=\"0\"><ParticleClass id=\"4\"/></TimeStep></norhavendata>",
       "Invalid timestep index (TID)"},
      {"too many values", replaced("<z>-3</z>", "<z>-3</z><w>1</w>"),
       "Data exceeds number of defined variables"},
      {"too many in list", replaced("4, 5.25, 6", "4, 5.25, 6, 7"),
       "Data exceeds number of defined variables"},
      {"empty list entry", replaced("4, 5.25, 6", "4,, 6"), "Cannot read data value"},
      {"value out of range", replaced("<x>1.5</x>", "<x>1e-400</x>"), "Cannot read data value"},
      {"value not a number", replaced("<x>1.5</x>", "<x>east</x>"), "Cannot read data value"},
      {"missing Nr", replaced("<Particle Nr=\"7\">", "<Particle nr=\"7\">"), "Cannot read particle number"},
      {"missing nr", replaced("<TimeStep nr=\"0\">", "<TimeStep>"), "Cannot read timestep number"},
      {"missing id", replaced("<ParticleClass id=\"4\">", "<ParticleClass>"),
       "Cannot read particle class ID"},
      {"number too large", replaced("<Particle Nr=\"7\">", "<Particle Nr=\"4294967296\">"),
       "Cannot read particle number"},
      {"bad date", replaced("<DateTime>2023-06-01 00:00:00", "<DateTime>yesterday"),
       "Cannot read timestep's date-time"},
      // Dates the date-time type cannot hold, which would be written back as "Invalid Date".
      {"step in the year 26", replaced("<DateTime>2023-06-01 00:00:30", "<DateTime>0026-06-01 00:00:30"),
       "Cannot read timestep's date-time: date-time '0026-06-01 00:00:30' lies before 0100-01-01 00:00:00, "
       "the first time the date type holds"},
      {"step on 30 February", replaced("<DateTime>2023-06-01 00:00:30", "<DateTime>2023-02-30 00:00:30"),
       "Cannot read timestep's date-time: invalid date-time '2023-02-30 00:00:30'"},
      {"start in the year 26", replaced("<StartTime>2023", "<StartTime>0026"),
       "Cannot read start time: date-time '0026-06-01 00:00:00' lies before 0100-01-01 00:00:00, the first "
       "time the date type holds"},
      {"bad item", replaced("ITEM_PROJECTED_COORDINATE", "ITEM_NONSENSE"), "Cannot read variable QTY item"},
      {"bad unit", replaced("UNIT_METER", "UNIT_NONSENSE"), "Cannot read variable QTY Unit"},
      {"bad class id", replaced("<ClassID>4", "<ClassID>four"), "Cannot read particle class ID"},
      // Two classes of one number: calls by number would reach the first
      // whatever class the caller counted the variables of.
      {"class id twice", replaced("</DataAttributes>", secondClass("<ClassID>4</ClassID>")),
       "Particle class ID 4 defined twice"},
      {"class without id, then id 1",
       replacedIn(replaced("<ClassID>4</ClassID>", ""), "</DataAttributes>",
                  secondClass("<ClassID>1</ClassID>")),
       "Particle class ID 1 defined twice"},
  };
  for (const auto& c : cases) {
    CTrack track;
    const std::string error = Read(c.text, track);
    // A document that is wrongly accepted gives an empty error text, in which no message is found,
    // so it fails here as well.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

// The callbacks capture nothing, so they keep their count at namespace scope, where the test can
// read it after the call.
int g_calls = 0;
TEST(TrackXMLReader, ProgressPausesAndCancels) {
  const struct {
    TRK::ProgressCallback callback;
    int calls;
    const char* error;
  } cases[] = {
      // Pauses twice after the first timestep, then lets the read go on.
      {[](int permille, bool*, bool* pause) {
         // The header expects ten steps, so progress is 100 per mille after the first and 200
         // after the second. While pause is set the reader keeps calling: calls 1 and 2 set it,
         // call 3 clears it and the read goes on, and call 4 belongs to the second step. That
         // makes four calls for two steps.
         EXPECT_TRUE(permille == 100 || permille == 200) << permille;
         *pause = ++g_calls <= 2;
       },
       4, ""},
      {[](int, bool* cancel, bool*) { *cancel = ++g_calls == 2; }, 2, "operation cancelled"},
  };
  for (const auto& c : cases) {
    // The count outlives a case, and both callbacks decide by its value, so it must start again at
    // 0 for each.
    g_calls = 0;
    CTrack track;
    const std::string error = Read(Document(), track, c.callback);
    EXPECT_EQ(g_calls, c.calls);
    if (*c.error)
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else
      EXPECT_EQ(error, "");
  }
}

TEST(TrackXMLReader, ANamespacePrefixOnTheRootIsAccepted) {
  std::string text = Document();
  // 13 is the length of "<norhavendata". The end tag has to get the same prefix, as XML requires
  // the names of both tags to match; the elements inside stay without one.
  text.replace(text.find("<norhavendata"), 13, "<t:norhavendata xmlns:t=\"urn:x\"");
  text.replace(text.find(kEnd), sizeof kEnd - 1, "</t:norhavendata>");
  CTrack track;
  EXPECT_EQ(Read(text, track), "");
  EXPECT_EQ(track.CountTimesteps(), 2u);
}

// Escape sequences stand for characters only in a name element marked
// escaped="1": a backslash anywhere else (a file written before, or by hand)
// is the character itself, and the marked text is trimmed before it is
// undone, so white space escaped at its ends stays.
TEST(TrackXMLReader, EscapedNamesAreUndoneWhereMarkedOnly) {
  // The texts are C++ literals, so each backslash of the document is written twice here. In the
  // marked name, \x takes exactly two hex digits: \x20a is a blank followed by "a". A double
  // backslash becomes one, so the x after it is plain text. What is no complete escape stays as it
  // stands: \q, \x4 with its single digit, and the lone backslash at the end. In the last case the
  // real line breaks around the text are trimmed, while the escaped one survives as a line feed.
  const struct {
    const char* element;  // as in the document, with its text
    const char* name;     // what the class's name reads
  } cases[] = {
      {"<Name>C:\\base\\x41\\f</Name>", "C:\\base\\x41\\f"},
      {"<Name escaped=\"1\">\\x20a\\x01\\t\\r\\\\x\\x1B\\q\\x4\\</Name>", " a\x01\t\r\\x\x1b\\q\\x4\\"},
      {"<Name escaped=\"0\">a\\tb</Name>", "a\\tb"},
      {"<Name escaped=\"1\">\r\n a\\n\r\n</Name>", "a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    std::string text = Document();
    // 21 is the length of the replaced element. The search includes the name's text because the
    // variables have Name elements of their own.
    text.replace(text.find("<Name>Drifters</Name>"), 21, c.element);
    CTrack track;
    ASSERT_EQ(Read(text, track), "");
    EXPECT_EQ(track.GetnthParticleClass(0).m_Name, c.name);
    // The next name, unmarked, reads as written.
    EXPECT_EQ(track.GetnthParticleClass(0).m_Variables[0].m_Description, "east");
  }
}

}  // namespace
