// The XML track drivers: the exact text they write, their options, the
// errors of writing, and what their reader makes of what they wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileDriverXML.h"
#include "platform/core/tests/TqDecimalCommaLocale.h"
#include "trk/trkCore/Track.h"
#include "trk/trkFileDriverDB/tests/TestFolder.h"

namespace {

using TRK::CParticleClass;
using TRK::CTrack;

// Reads in binary mode, so the \r\n pairs the expected texts spell out arrive unchanged. A file
// that cannot be opened gives an empty string, which then fails the comparison or search made on
// it.
std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Several tests fill this as an aggregate, Sample{{"x"}, {{1}}}, so the order of the fields
// matters: codes and rows must stay first. Each row needs at least one value per code, because
// Write hands over only a pointer to its data.
struct Sample {
  std::vector<std::string> codes = {"x", "y"};
  std::vector<std::vector<double>> rows = {{512.75, 613.5}};  // particle numbers 1, 2, ...
  std::string engine = "eng";
  std::string className = "Drifters";
  int timesteps = 1;
  bool finalise = true;  // false: the timesteps are written when the track is saved
};

// Writes sample through driver as a track writes as it goes, into file.
void Write(CFileDriverXML_uncompressed& driver, const std::string& file, const Sample& s = Sample()) {
  // The file is created and the driver attached before the track is described, and both
  // PrepareDataAccess calls come after the variables are complete and before the first timestep.
  // The driver belongs to the caller and outlives the local track.
  driver.Create(file);
  CTrack track;
  track.SetFileDriver(&driver);
  driver.AttachTrack(track);
  track.m_EngineName = s.engine;
  track.m_Projection = "proj";
  track.m_TimestepLength = 30;
  track.m_StartTime = tq::CDateTime(2023, 6, 1, 0, 0, 0, 0);
  // Together with the 30 second step this gives the ExpectedEndTime of the header: ten steps span
  // nine intervals, 9 * 30 = 270 s, so 00:04:30.
  track.m_ExpectedTimestepCount = 10;
  CParticleClass& cls = track.AddParticleClass(nullptr);
  cls.m_Name = s.className;
  for (size_t k = 0; k < s.codes.size(); ++k) {
    const size_t i = cls.m_Variables.AddVariable();
    cls.m_Variables[i].m_Code = s.codes[k];
    cls.m_Variables[i].m_Description = "about " + s.codes[k];
    // The first variable gets an item and a unit that the expected header shows by name,
    // ITEM_PROJECTED_COORDINATE and UNIT_METER. The others get values that come out as
    // ITEM_UNDEFINED and a row of dots, so one sample covers both outcomes.
    cls.m_Variables[i].m_QtyItem = k == 0 ? 100183 : 999;
    cls.m_Variables[i].m_QtyUnit = k == 0 ? 1000 : 0;
  }
  cls.PrepareDataAccess();
  track.PrepareDataAccess();
  for (int i = 0; i < s.timesteps; ++i) {
    // This zero time does not reach the file. The steps are stamped from the start time and the
    // step length: index 0 at 00:00:00, index 2 at 00:01:00.
    tq::CDateTime time(0.0);
    const size_t index = track.AddTimestep(time, 0);
    // Row p becomes particle number p + 1 with source p, which is why the first particle shows
    // Source ID 0 when sources are written. Insert returns the PID that SetTimestepValues needs;
    // the particle number is not used for that.
    for (size_t p = 0; p < s.rows.size(); ++p)
      cls.SetTimestepValues(index, cls.m_Particles.Insert(p + 1, static_cast<int>(p)), s.rows[p].data());
    // Finalising hands the step to the driver at once. Without it the step waits for SaveTrack
    // below, so that call must come before CloseTrack.
    if (s.finalise) track.FinaliseTimestep(index);
  }
  track.SaveTrack(nullptr);
  track.CloseTrack();
}

// Writes the sample in both layouts and reads each file back: check gets the
// file's text and the track read from it.
template <class Check>
void WriteAndReadBothLayouts(TestFolder& folder, const Sample& sample, Check&& check) {
  // Both layouts run through the same code and differ only in the driver object. The two file
  // names are reused by each call with the same folder, so a later sample replaces the files of an
  // earlier one.
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    CFileDriverXML_compressed packed;
    CFileDriverXML_uncompressed plain;
    // Both operands are lvalues and the compressed driver derives from the uncompressed one, so
    // the reference binds to the object itself. Nothing is copied or sliced, and the virtual
    // behaviour of the chosen layout is kept.
    CFileDriverXML_uncompressed& driver = compressed ? packed : plain;
    const std::string file = folder.File(compressed ? "c.xml" : "u.xml");
    Write(driver, file, sample);
    // The plain class reads the compressed file too, as reading does not depend on which class
    // wrote it.
    CFileDriverXML_uncompressed reader;
    reader.Open(file, 1);
    CTrack track;
    track.SetFileDriver(&reader);
    // A fatal assertion returns only from this helper, which must therefore return void; the
    // calling test goes on. The file's text is added to the message because the file itself may be
    // gone with its folder.
    ASSERT_NO_THROW(track.LoadTrack(1, nullptr)) << FileText(file);
    check(FileText(file), track);
  }
}

// The text expected in place of a unit name when the variable's unit is 0.
const char kDots[] = "...............................................";

// The whole text from the XML declaration to the end of DataAttributes, for a Sample with its
// default codes and class name and the fixed values set in Write. The declaration is followed
// directly by the root element, while the lines after it end in \r\n, so a change of either breaks
// the byte comparison.
std::string ExpectedHeader(const std::string& engine = "eng") {
  return std::string("<?xml version=\"1.0\" encoding=\"US-ASCII\" ?>") +
         "<norhavendata xmlns:NorhavenParticleTrack=\"urn:norhaven:particle-track\">\r\n"
         "<DataAttributes>\r\n<TimeStepSeconds>30</TimeStepSeconds>\r\n<Engine>" +
         engine +
         "</Engine>\r\n"
         "<StartTime>2023-06-01 00:00:00</StartTime>\r\n<ExpectedEndTime>2023-06-01 "
         "00:04:30</ExpectedEndTime>\r\n"
         "<Projection>proj</Projection>\r\n<ParticleClassDefinition>\r\n<ClassID>1</ClassID>\r\n"
         "<Name>Drifters</Name>\r\n<NrVariables>2</NrVariables>\r\n"
         "<var>\r\n<code>x</code>\r\n<Name>about x</Name>\r\n<QTYType>ITEM_PROJECTED_COORDINATE</QTYType>\r\n"
         "<QTYUnit>UNIT_METER</QTYUnit>\r\n</var>\r\n"
         "<var>\r\n<code>y</code>\r\n<Name>about y</Name>\r\n<QTYType>ITEM_UNDEFINED</QTYType>\r\n<QTYUnit>" +
         kDots + "</QTYUnit>\r\n</var>\r\n</ParticleClassDefinition>\r\n</DataAttributes>\r\n";
}

// An array and not a pointer, because OptionsChangeWhatIsWritten takes its length with sizeof.
const char kStepStart[] =
    "<TimeStep nr=\"0\">\r\n<DateTime>2023-06-01 00:00:00</DateTime>\r\n<ParticleClass id=\"1\">\r\n";
const char kStepEnd[] = "</ParticleClass>\r\n</TimeStep>\r\n</norhavendata>";

// Compares every byte, so white space and element order are part of what is fixed. The layouts
// share header and step lines and differ only inside Particle: one element per variable, named by
// its code, or one CDATA row with the values separated by a comma and a space.
TEST(FileDriverXML, BothLayoutsWriteTheDocumentLineByLine) {
  TestFolder folder;
  CFileDriverXML_uncompressed plain;
  Write(plain, folder.File("plain.xml"));
  EXPECT_EQ(FileText(folder.File("plain.xml")), ExpectedHeader() + kStepStart +
                                                    "<Particle Nr=\"1\">\r\n<x>512.75</x>\r\n<y>613.5</y>\r\n"
                                                    "</Particle>\r\n" +
                                                    kStepEnd);
  CFileDriverXML_compressed compressed;
  Write(compressed, folder.File("compressed.xml"));
  EXPECT_EQ(FileText(folder.File("compressed.xml")),
            ExpectedHeader() + kStepStart +
                "<Particle Nr=\"1\">\r\n<![CDATA[512.75, 613.5]]>\r\n</Particle>\r\n" + kStepEnd);
}

// Two ways to the same bytes: each step written as it is finalised, or all of them written by
// SaveTrack. The search for step 2 guards against both files being equal but short or wrongly
// timed; 2 * 30 s puts it at 00:01:00.
TEST(FileDriverXML, SavingWritesTheTimestepsNotFinalised) {
  TestFolder folder;
  Sample finalised;
  finalised.timesteps = 3;
  Sample saved = finalised;
  saved.finalise = false;
  CFileDriverXML_compressed first, second;
  Write(first, folder.File("finalised.xml"), finalised);
  Write(second, folder.File("saved.xml"), saved);
  const std::string text = FileText(folder.File("saved.xml"));
  EXPECT_EQ(text, FileText(folder.File("finalised.xml")));
  EXPECT_NE(text.find("<TimeStep nr=\"2\">\r\n<DateTime>2023-06-01 00:01:00</DateTime>"), std::string::npos)
      << text;
}

TEST(FileDriverXML, OptionsChangeWhatIsWritten) {
  const struct {
    const char* what;
    bool compressed;
    std::vector<std::pair<int, int>> options;
    const char* format;
    Sample sample;
    const char* particles;  // the text between the ParticleClass tags
  } cases[] = {
      {"source",
       false,
       {{2, 1}},
       nullptr,
       Sample(),
       "<Particle Nr=\"1\">\r\n<Source ID=\"0\"/>\r\n<x>512.75</x>\r\n<y>613.5</y>\r\n</Particle>\r\n"},
      {"precision 3",
       true,
       {{5, 3}},
       nullptr,
       Sample{{"x"}, {{0.123456}, {512.75}}},
       "<Particle Nr=\"1\">\r\n<![CDATA[0.123]]>\r\n</Particle>\r\n"
       "<Particle Nr=\"2\">\r\n<![CDATA[513]]>\r\n</Particle>\r\n"},
      {"format",
       false,
       {},
       "%.2f",
       Sample{{"x"}, {{2.0 / 3.0}}},
       "<Particle Nr=\"1\">\r\n<x>0.67</x>\r\n</Particle>\r\n"},
      {"missing value",
       true,
       {},
       nullptr,
       Sample{{"x", "y"}, {{-1e-35, 1}}},
       "<Particle Nr=\"1\">\r\n<![CDATA[-1e-35, 1]]>\r\n</Particle>\r\n"},
      {"no variables", false, {}, nullptr, Sample{{}, {{}}}, "<Particle Nr=\"1\">\r\n</Particle>\r\n"},
      {"break after start",
       false,
       {{8, 1}},
       nullptr,
       Sample{{"x"}, {{1}}},
       "<Particle Nr=\"1\">\r\n<x>1</x>\r\n</Particle>\r\n"},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    CFileDriverXML_compressed compressed;
    CFileDriverXML_uncompressed uncompressed;
    CFileDriverXML_uncompressed& driver = c.compressed ? compressed : uncompressed;
    for (const auto& option : c.options) driver.SetOptionInt(option.first, option.second);
    // A null format leaves the default in place.
    if (c.format) driver.SetOptionString(7, c.format);
    Write(driver, folder.File("t.xml"), c.sample);
    const std::string text = FileText(folder.File("t.xml"));
    const size_t start = text.find(kStepStart);
    // Must be fatal: with npos the offset computed next would wrap round and the substring would
    // be meaningless.
    ASSERT_NE(start, std::string::npos) << c.what << "\n" << text;
    // sizeof counts the terminating zero of the array, hence the - 1. As these samples have one
    // step and one class, the last closing ParticleClass tag ends exactly the text that started
    // here.
    const size_t from = start + sizeof kStepStart - 1;
    EXPECT_EQ(text.substr(from, text.rfind("</ParticleClass>") - from), c.particles) << c.what;
  }
}

TEST(FileDriverXML, OptionValuesAndTypes) {
  CFileDriverXML_uncompressed driver;
  driver.SetOptionInt(4, 200);
  // Option 4 is kept as a signed byte: 200 - 256 = -56.
  EXPECT_EQ(driver.GetOptionInt(4), -56);
  // The smallest int is the answer for a number that is no option (11) and for one that is not an
  // integer (7). It is written as a subtraction because 2147483648 does not fit an int literal.
  // The string getter answers such calls with a text; neither getter throws.
  EXPECT_EQ(driver.GetOptionInt(11), -2147483647 - 1);
  EXPECT_EQ(driver.GetOptionInt(7), -2147483647 - 1);
  EXPECT_EQ(driver.GetOptionString(5), "invalid data type");
  EXPECT_EQ(driver.GetOptionString(0), "invalid option");
  EXPECT_EQ(driver.GetOptionString(7), "%*.*g");
  // The type codes pinned here are 3 for the string option, 1 for an option set as an integer and
  // 0 for a number that names no option.
  EXPECT_EQ(driver.GetOptionType(7), 3);
  EXPECT_EQ(driver.GetOptionType(10), 1);
  EXPECT_EQ(driver.GetOptionType(11), 0);
  // Set to 1 first, so that the 0 read back must come from the negative value and not from an
  // untouched default.
  driver.SetOptionInt(1, 1);
  driver.SetOptionInt(1, -3);
  EXPECT_EQ(driver.GetOptionInt(1), 0);
  // A format that is not one floating conversion never reaches the print.
  EXPECT_THROW(driver.SetOptionString(7, "%s"), trkException);
  // The refused format left the default in force, so a failed set changes nothing.
  EXPECT_EQ(driver.GetOptionString(7), "%*.*g");
  // Precision (5) and width (6) that would write a number empty, cut or slowly are refused.
  const struct {
    int option;
    int value;
    bool taken;
  } bounds[] = {
      {5, 55, true},
      {5, 0, true},
      {5, -2147483647 - 1, true},
      {5, 56, false},
      {5, 2147483647, false},
      {6, 63, true},
      {6, -63, true},
      {6, 64, false},
      {6, -64, false},
      {6, 2147483647, false},
      {6, -2147483647 - 1, false},
  };
  // A fresh driver for each row keeps an accepted value from becoming the starting point of the
  // next. Precision is bounded only above, at 55, since printf treats a negative one as not given;
  // width is bounded on both sides, -63 to 63, since a negative one means left-justified in that
  // size.
  for (const auto& b : bounds) {
    CFileDriverXML_uncompressed fresh;
    const int before = fresh.GetOptionInt(b.option);
    if (b.taken) {
      EXPECT_NO_THROW(fresh.SetOptionInt(b.option, b.value)) << b.option << " " << b.value;
      EXPECT_EQ(fresh.GetOptionInt(b.option), b.value);
    } else {
      EXPECT_THROW(fresh.SetOptionInt(b.option, b.value), trkException) << b.option << " " << b.value;
      EXPECT_EQ(fresh.GetOptionInt(b.option), before);
    }
  }
}

// A number is never written cut or changed, whatever its format, field or
// magnitude, and whatever the host's locale.
TEST(FileDriverXML, EveryNumberReadsBackUnchanged) {
  // The values are chosen to make long texts. "%f" prints 1e70 with 71 digits before the point,
  // and the largest negative double takes 317 characters: a sign, 309 digits, the point and 6
  // decimals. "%100.3f" pads -1.5 to 100 characters, so the reader must also accept leading
  // blanks.
  const struct {
    const char* format;
    int precision;
    int width;
    double value;
  } cases[] = {
      {"%*.*e", 55, 63, -1.2345678901234567e-300},
      {"%-*.*g", 55, -63, 1.2345678901234567e300},
      {"%100.3f", 8, 1, -1.5},
      {"%f", 8, 1, 1e70},
      {"%f", 8, 1, -1.7976931348623157e308},
      {"%*.*f", 55, 63, 2.0 / 3.0 * 1e100},
  };
  const auto readBack = [](const std::string& file) {
    CFileDriverXML_uncompressed reader;
    reader.Open(file, 1);
    CTrack track;
    track.SetFileDriver(&reader);
    track.LoadTrack(1, nullptr);
    CParticleClass& cls = track.GetnthParticleClass(0);
    // The values of step 0 are prepared before they are looked up by index.
    cls.m_TimestepData.Prepare(0);
    const auto& data = cls.m_TimestepData[0];
    // Anything but exactly one row gives NaN, which equals nothing, so the caller's EXPECT_EQ
    // fails without a separate check. The number is copied out before the track and the reader go.
    return data.m_Rows.size() == 1 ? data.GetValueRow(data.m_Rows[0].valueRow)[0] : std::nan("");
  };
  TestFolder folder;
  const auto run = [&](const char* locale) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.format + " " + std::to_string(c.value));
      const Sample sample{{"x"}, {{c.value}}};
      CFileDriverXML_uncompressed driver;
      driver.SetOptionString(7, c.format);
      driver.SetOptionInt(5, c.precision);
      driver.SetOptionInt(6, c.width);
      Write(driver, folder.File("number.xml"), sample);
      // Starts as NaN so that a read that throws also fails the comparison below, and never passes
      // on the value of an earlier case.
      double read = std::nan("");
      EXPECT_NO_THROW(read = readBack(folder.File("number.xml")));
      EXPECT_EQ(read, c.value);
    }
  };
  // The argument only labels the trace and sets no locale. This run has to come before the comma
  // locale is made below.
  run("C");
  CTqDecimalCommaLocale comma;
  // Skipping here leaves the first run's results standing; only the second run is left out. In
  // such a locale printf writes 1.5 as 1,5 and strtod stops at the point, which is what the second
  // run guards against.
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  run("decimal comma");
}

TEST(FileDriverXML, StylesheetIsWrittenBesideTheTrackAndLinked) {
  TestFolder folder;
  CFileDriverXML_uncompressed driver;
  driver.SetOptionInt(1, 1);
  Write(driver, folder.File("styled.xml"));
  const std::string text = FileText(folder.File("styled.xml"));
  // rfind with position 0 can match only at the very start, so this is a prefix test: the
  // stylesheet link must stand between the declaration and the root element.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"US-ASCII\" ?><?xml-stylesheet "
                       "href=\"NorhavenRenderParticleTrack.xsl\" type=\"text/xsl\" ?><norhavendata ",
                       0),
            0u)
      << text.substr(0, 200);
  // The stylesheet lands in the track's own folder under the name the link gives, so the relative
  // href resolves. It must also use the namespace the track declares, or its patterns would not
  // match.
  const std::string xsl = FileText(folder.File("NorhavenRenderParticleTrack.xsl"));
  EXPECT_NE(xsl.find("<xsl:stylesheet version=\"1.0\""), std::string::npos);
  EXPECT_NE(xsl.find("urn:norhaven:particle-track"), std::string::npos);
  // A clone starts with default options.
  std::unique_ptr<TRK::IFileDriver> clone(driver.Clone());
  EXPECT_EQ(clone->GetOptionInt(1), 0);
}

// The file declares US-ASCII, so other characters go out as decimal references: the bytes c3 b6
// are U+00F6, written &#246;, and e2 82 ac are U+20AC, written &#8364;. A reference already in the
// host's text, &#65;, is passed through and reads back as the letter A. A lone 80 is not valid
// UTF-8 and is taken as Windows-1252, so it returns as the three UTF-8 bytes.
TEST(FileDriverXML, TextsOutsideASCIIAndMarkupRoundTrip) {
  const struct {
    const char* engine;   // as the host gives it
    const char* written;  // the element in the file
    const char* read;     // as it reads back
  } cases[] = {
      {"Str\xc3\xb6mung <&> &#65; \xe2\x82\xac", "<Engine>Str&#246;mung &lt;&amp;&gt; &#65; &#8364;</Engine>",
       "Str\xc3\xb6mung <&> A \xe2\x82\xac"},
      // The lowest byte outside ASCII alone: Windows-1252's euro sign.
      {"Euro \x80", "<Engine>Euro &#8364;</Engine>", "Euro \xe2\x82\xac"},
  };
  TestFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    Sample sample;
    sample.engine = c.engine;
    sample.className = "Drifters";
    WriteAndReadBothLayouts(folder, sample, [&](const std::string& text, CTrack& track) {
      // The cast is needed because char may be signed, and then a byte from 0x80 up would be
      // negative and pass. The assertion leaves only this lambda.
      for (char ch : text) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "byte outside ASCII";
      EXPECT_NE(text.find(c.written), std::string::npos);
      EXPECT_EQ(track.m_EngineName, c.read);
    });
  }
}

// Characters XML cannot hold, even as references, go in the escaped form of
// the name and read back exactly; the file marks only those names.
TEST(FileDriverXML, CharactersXMLCannotHoldReadBackExactly) {
  TestFolder folder;
  // The engine name is split into two literals because a hex escape takes every hex digit that
  // follows: "\x01b" would be the single byte 1b.
  Sample sample;
  // Control bytes, U+FFFE and U+FFFF; tab and line feed are XML characters.
  sample.engine =
      "a\x01"
      "b\x1f\t\n \xef\xbf\xbe\xef\xbf\xbf";
  // XML 1.0 allows 7f but not 0b, so one forbidden character is enough to need the escaped form
  // for the whole name.
  sample.className = "\x7f\x0b";
  WriteAndReadBothLayouts(folder, sample, [&](const std::string& text, CTrack& track) {
    EXPECT_EQ(track.m_EngineName, sample.engine);
    EXPECT_EQ(track.GetnthParticleClass(0).m_Name, sample.className);
    // In the escaped form each such byte becomes \x and two lower-case hex digits, and tab and
    // line feed become \t and \n although XML could hold them. U+FFFE and U+FFFF are escaped byte
    // by byte from their UTF-8 form.
    EXPECT_NE(text.find("<Engine escaped=\"1\">a\\x01b\\x1f\\t\\n \\xef\\xbf\\xbe\\xef\\xbf\\xbf</Engine>"),
              std::string::npos);
    // The projection is plain text, so its tag carries no escaped attribute.
    EXPECT_NE(text.find("<Projection>"), std::string::npos);
  });
}

TEST(FileDriverXML, WhiteSpaceInTextsReadsBackAsWritten) {
  TestFolder folder;
  Sample sample;
  // A parser reads a raw carriage return, alone or before a line feed, as a line feed.
  sample.engine = "a\tb\nc\rd\r\ne";
  // Were the pair normalised by the parser, this would come back as "one\ntwo" and the comparison
  // would fail.
  sample.className = "one\r\ntwo";
  WriteAndReadBothLayouts(folder, sample, [&](const std::string&, CTrack& track) {
    EXPECT_EQ(track.m_EngineName, sample.engine);
    EXPECT_EQ(track.GetnthParticleClass(0).m_Name, sample.className);
  });
}

// The plain layout uses the codes as element names, so a leading digit, a space, a colon or a
// letter outside ASCII is refused. The compressed layout has no such elements and takes "1y" and
// "x y", but it too refuses a code used twice.
TEST(FileDriverXML, CodesThatNoReaderTakesAreRefused) {
  const struct {
    bool compressed;
    std::vector<std::string> codes;
    const char* message;  // null: written
  } cases[] = {
      {false, {"x", "1y"}, "variable code '1y' is not an XML element name"},
      {false, {"x y"}, "is not an XML element name"},
      {false, {"\xc3\xa9"}, "is not an XML element name"},
      {false, {"a:b"}, "is not an XML element name"},
      {true, {"1y", "x y"}, nullptr},
      {true, {"x", "x"}, "variable code 'x' is used twice"},
      {false, {"_a-b.c9", "Z"}, nullptr},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    CFileDriverXML_compressed compressed;
    CFileDriverXML_uncompressed uncompressed;
    CFileDriverXML_uncompressed& driver = c.compressed ? compressed : uncompressed;
    Sample sample;
    sample.codes = c.codes;
    // One value per code, so that the pointer Write passes covers every variable.
    sample.rows = {std::vector<double>(c.codes.size(), 1.0)};
    try {
      Write(driver, folder.File("codes.xml"), sample);
      // Reached only if nothing was thrown, so a case that expects a message fails here.
      EXPECT_EQ(c.message, nullptr) << c.codes[0];
    } catch (const trkException& e) {
      // Fatal because the search below would otherwise be given a null pointer.
      ASSERT_NE(c.message, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(FileDriverXML, WriteErrorsAreReported) {
  // Every write to /dev/full fails once the stream's buffer goes out.
  CFileDriverXML_uncompressed driver;
  // 2000 rows outgrow the stream's buffer, so the failure shows while writing. Which call inside
  // Write throws is left open.
  Sample big;
  big.rows.assign(2000, {1.25, 2.5});
  EXPECT_THROW(Write(driver, "/dev/full", big), trkException);
  // A folder below a regular file cannot be created.
  TestFolder folder;
  // The temporary stream closes at the end of the statement, so the regular file exists before
  // Create is asked for a path below it.
  std::ofstream(folder.File("plain")) << "x";
  try {
    driver.Create(folder.File("plain") + "/t.xml");
    FAIL() << "created below a file";
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("Error creating file"), std::string::npos) << e.what();
  }
}

TEST(FileDriverXML, AParticleThatCannotBeWrittenEndsItsClassListAndIsReported) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
    TestFolder folder;
    const std::string file = folder.File("pid.xml");
    CFileDriverXML_compressed packed;
    CFileDriverXML_uncompressed plain;
    CFileDriverXML_uncompressed& driver = compressed ? packed : plain;
    driver.Create(file);
    {
      // The inner scope ends the track only after the driver is closed and detached, and before
      // the file is read back.
      CTrack track;
      track.SetFileDriver(&driver);
      driver.AttachTrack(track);
      track.m_ExpectedTimestepCount = 1;
      CParticleClass& first = track.AddParticleClass(nullptr);
      CParticleClass& second = track.AddParticleClass(nullptr);
      for (CParticleClass* cls : {&first, &second}) {
        cls->m_Variables[cls->m_Variables.AddVariable()].m_Code = "x";
        cls->PrepareDataAccess();
      }
      track.PrepareDataAccess();
      tq::CDateTime time(0.0);
      const size_t index = track.AddTimestep(time, 0);
      const double value = 1;
      // The bad row stands between two good ones: 5 shows that rows before it are kept, 6 that the
      // class list stops there. SetTimestepValues accepts the unknown PID; the error comes only
      // when the step is written.
      first.SetTimestepValues(index, first.m_Particles.Insert(5, 0), &value);
      first.SetTimestepValues(index, 99, &value);  // a PID the class never issued
      first.SetTimestepValues(index, first.m_Particles.Insert(6, 0), &value);
      second.SetTimestepValues(index, second.m_Particles.Insert(7, 0), &value);
      try {
        track.FinaliseTimestep(index);
        FAIL() << "a row was dropped without an error";
      } catch (const trkException& e) {
        EXPECT_NE(std::string(e.what()).find("invalid PID"), std::string::npos) << e.what();
      }
      // The driver is still usable after the exception. Close completes the document, and
      // DetachTrack drops the track before it is destroyed.
      driver.Close();
      driver.DetachTrack();
    }
    // The first class ends at the failed particle, the second is whole, and the file reads back.
    const std::string text = FileText(file);
    // The error is reported only after the rest of the step is written: the first class is closed
    // properly and the second follows with its particle.
    EXPECT_NE(text.find("</ParticleClass>\r\n<ParticleClass id=\"2\">\r\n<Particle Nr=\"7\">"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("<Particle Nr=\"6\">"), std::string::npos) << text;
    CFileDriverXML_uncompressed reader;
    reader.Open(file, 1);
    CTrack track;
    track.SetFileDriver(&reader);
    ASSERT_NO_THROW(track.LoadTrack(1, nullptr)) << text;
    ASSERT_EQ(track.CountParticleClasses(), 2u);
    EXPECT_EQ(track.GetnthParticleClass(0).m_Particles.Size(), 1u);
    EXPECT_EQ(track.GetnthParticleClass(1).m_Particles.Size(), 1u);
  }
}

TEST(FileDriverXML, DeletingTheDriverClosesTheDocument) {
  TestFolder folder;
  const std::string file = folder.File("deleted.xml");
  // Declared outside the block so that the driver goes first, while the track is still attached.
  // The driver's destructor must therefore end the document by itself, with no SaveTrack,
  // CloseTrack or Close.
  CTrack track;
  {
    CFileDriverXML_uncompressed driver;
    driver.Create(file);
    track.SetFileDriver(&driver);
    driver.AttachTrack(track);
    track.m_StartTime = tq::CDateTime(2023, 6, 1, 0, 0, 0, 0);
    track.m_ExpectedTimestepCount = 2;
    track.AddParticleClass(nullptr);
    track.PrepareDataAccess();
  }
  const std::string text = FileText(file);
  // No timestep was added, yet the class definitions must be in the file.
  EXPECT_NE(text.find("<ParticleClassDefinition>"), std::string::npos) << text;
  // The closing tag is 15 characters long and must be the very end, with no line break after it.
  EXPECT_EQ(text.substr(text.size() - 15), "</norhavendata>");
}

TEST(FileDriverXML, OpenAndReadTrackFollowTheFileMode) {
  TestFolder folder;
  const std::string file = folder.File("modes.xml");
  CFileDriverXML_uncompressed writer;
  Write(writer, file);
  CFileDriverXML_uncompressed driver;
  try {
    driver.Open(file, 2);
    FAIL() << "mode 2 opened";
  } catch (const trkException& e) {
    EXPECT_NE(std::string(e.what()).find("invalid file mode"), std::string::npos);
  }
  // The refused mode leaves the driver as one without an open file.
  EXPECT_EQ(driver.GetFileMode(), -1);
  EXPECT_THROW(driver.Open(folder.File("missing.xml"), 1), trkException);
  driver.Open(file, 1);
  // A file open for reading takes no track to write.
  EXPECT_THROW(driver.AddTrack(), trkException);
  CTrack track;
  track.SetFileDriver(&driver);
  EXPECT_EQ(driver.ReadTrack(track, 1, nullptr), 0);
  EXPECT_THROW(driver.AddTrack(), trkException);
  EXPECT_EQ(track.CountTimesteps(), 1u);
  // A refused read fills no track.
  auto refused = [&driver](int number, const std::string& message) {
    CTrack other;
    other.SetFileDriver(&driver);
    try {
      driver.ReadTrack(other, number, nullptr);
      // ADD_FAILURE and not FAIL, which would return from the lambda and skip the check that the
      // track stayed empty.
      ADD_FAILURE() << "track " << number << " read";
    } catch (const trkException& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
    EXPECT_EQ(other.CountTimesteps(), 0u);
  };
  refused(1, "Cannot read XML input");  // read twice
  // A file holds track 1 only; a closed file has nothing to read.
  driver.Open(file, 1);
  // The file was opened again because a successful read uses it up. A refused number does not: the
  // second call still gets the message about the track number, not the one about missing input.
  refused(2, "no track 2 in file");
  refused(0, "no track 0 in file");
  driver.Close();
  refused(1, "Cannot read XML input");
}

}  // namespace
