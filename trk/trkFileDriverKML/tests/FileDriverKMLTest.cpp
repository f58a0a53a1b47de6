/*
 * Checks the KML driver by the files it leaves behind. Most tests describe a track as an
 * ExportTrack, save it with Write and then judge the result as exact text, as XML parsed by Expat,
 * or as nodes that xmllint finds by XPath. The test of repeated saving builds its track by hand
 * instead, because it needs the steps between two saves. Expected degrees come from PROJ, so the
 * driver's own conversion is not used to check itself. The xmllint program must be on the path.
 */
#include <expat.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "FileDriverKML.h"
#include "suite/TqCart/TqMapProjection.h"
#include "trk/trkBase/trkException.h"
#include "trk/trkFileDriverTXT/tests/ExportFixture.h"

namespace fs = std::filesystem;

namespace {

std::string LongLat() { return static_cast<const char*>(CTqMapProjection::IDtoProjectionString(4)); }

// Class oil (x, y, temp): particle 5 at both timesteps, particle 2 at the second only.
ExportTrack Oil() {
  // The ids are listed as 5, 2, while the expected document has particle 2 first, so the order of
  // the output does not depend on this list. 12.3456789 has more digits than the file keeps: it is
  // expected as 12.345679.
  ExportTrack spec;
  spec.timesteps = 2;
  spec.projection = LongLat();
  spec.classes = {{"oil",
                   {"x", "y", "temp"},
                   {5, 2},
                   {{{5, {10.5, 55.25, 12.3456789}}}, {{5, {10.75, 55.5, 4}}, {2, {-3, 40, 0}}}}}};
  return spec;
}

// The expected style block: four styles, alike but for their number and line colour. KML writes
// colours as alpha, blue, green, red, so bf00a5ff is an orange (red ff, green a5, blue 00) with
// alpha bf, about three quarters opaque.
std::string Styles() {
  const char* colours[] = {"bf00fc7c", "bf00a5ff", "bfff00ff", "bfffffff"};
  std::string text;
  for (int k = 0; k < 4; ++k)
    text += "\t\t<Style id=\"particle_style_" + std::to_string(k) +
            "\">\n\t\t\t<IconStyle>\n\t\t\t\t<scale>0.7</scale>\n"
            "\t\t\t\t<Icon>http://maps.google.com/mapfiles/kml/shapes/shaded_dot.png</Icon>\n"
            "\t\t\t</IconStyle>\n\t\t\t<LabelStyle>\n\t\t\t\t<scale>0</scale>\n\t\t\t</LabelStyle>\n"
            "\t\t\t<LineStyle>\n\t\t\t\t<color>" +
            colours[k] +
            "</color>\n\t\t\t\t<width>4</width>\n\t\t\t</LineStyle>\n\t\t\t<BalloonStyle>\n"
            "\t\t\t\t<displayMode>hide</displayMode>\n\t\t\t</BalloonStyle>\n\t\t</Style>\n";
  return text;
}

// Stops inside the open Document element, so the expected text that follows has to close both
// Document and kml.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n"
    "\t<Document>\n"
    "\t\t<name>QUOR Particle Track</name>\n";

// Saves spec under the given name and returns the path. The driver is destroyed on return, so
// callers read a file that no driver holds any more.
std::string Write(const ExportFolder& folder, const ExportTrack& spec, const char* name = "track.kml") {
  const std::string file = folder.File(name);
  CFileDriverKML driver;
  driver.Create(file);
  WriteExport(driver, spec);
  return file;
}

// What xmllint prints for an XPath expression evaluated on file.
std::string XPath(const std::string& file, const std::string& expression) {
  // The expression stands in double quotes and the path in single quotes, so neither may contain
  // its own kind. Error output is joined to the result, so that a failed xmllint shows its message
  // in the failed comparison instead of an empty text.
  const std::string command = "xmllint --xpath \"" + expression + "\" '" + file + "' 2>&1";
  std::string out;
  // If the command cannot be started the result stays empty, which matches none of the expected
  // counts.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A document parsed by Expat as a viewer reads it: empty when it is not
// well-formed (the error is in error), else the text of each element named by
// its parent and itself ("Folder/name") and each attribute ("gx:SimpleArrayField@name"),
// the first of each.
std::map<std::string, std::string> Parse(const std::string& text, std::string& error) {
  // Shared by the three handlers below. Expat takes plain C function pointers, so the lambdas
  // cannot capture anything and reach this through the user data pointer.
  struct State {
    std::vector<std::string> path;
    std::string text;
    std::map<std::string, std::string> found;
  } state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        State& st = *static_cast<State*>(data);
        st.path.push_back(name);
        // Text is gathered only since the latest tag. In <a>x<b>y</b>z</a>, b is recorded with "y"
        // and a with "z"; the "x" is dropped here when b starts.
        st.text.clear();
        // Expat passes names and values in turn, ended by a null pointer, hence the step of two.
        // Emplace does not overwrite, so the first value found for a key stays.
        for (const XML_Char** a = attributes; *a; a += 2)
          st.found.emplace(std::string(name) + "@" + a[0], a[1]);
      },
      [](void* data, const XML_Char*) {
        State& st = *static_cast<State*>(data);
        // The element being closed is still last in path, so its parent is the one before it. The
        // root has no parent and is recorded with an empty one, as "/kml".
        const std::string parent = st.path.size() > 1 ? st.path[st.path.size() - 2] : "";
        st.found.emplace(parent + "/" + st.path.back(), st.text);
        st.path.pop_back();
        st.text.clear();
      });
  // Expat may deliver one run of text in several pieces, for instance around references and line
  // ends, so each piece is appended.
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
    static_cast<State*>(data)->text.append(chars, static_cast<size_t>(length));
  });
  // The last argument marks this as the final piece of input. Without it a document that breaks
  // off halfway would not be reported as an error.
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  // The error code is asked from the parser, so this has to come before the parser is freed.
  error = ok ? std::string() : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  // The handlers may have recorded elements ahead of the error; they are dropped so that a broken
  // document yields nothing.
  if (!ok) state.found.clear();
  return state.found;
}

}  // namespace

// Pins the whole document byte for byte. Particle 2 has a row at the second timestep only, so its
// track holds the single time 00:00:30, while particle 5 has two times. The class has no z, so
// each coordinate ends in 0. Within a track all times come first, then all coordinates, then the
// values, and the nth entry of each list belongs to the same point.
TEST(FileDriverKMLTest, WritesTheDocumentOfAKnownTrack) {
  ExportFolder folder;
  const std::string text = ReadText(Write(folder, Oil()));
  EXPECT_EQ(text, kHead + Styles() +
                      "\t\t<Schema id=\"schema_class_1\">\n"
                      "\t\t\t<gx:SimpleArrayField name=\"temp\" type=\"double\">\n"
                      "\t\t\t\t<displayName>about temp [m]</displayName>\n"
                      "\t\t\t</gx:SimpleArrayField>\n"
                      "\t\t</Schema>\n"
                      "\t\t<Folder id=\"folder_class_1\">\n"
                      "\t\t\t<name>oil</name>\n"
                      "\t\t\t<Snippet>oil particles</Snippet>\n"
                      "\t\t\t<Placemark id=\"placemark_particle_2_class_1\">\n"
                      "\t\t\t\t<styleUrl>#particle_style_0</styleUrl>\n"
                      "\t\t\t\t<name>Particle #2</name>\n"
                      "\t\t\t\t<gx:Track>\n"
                      "\t\t\t\t\t<altitudeMode>clampToGround</altitudeMode>\n"
                      "\t\t\t\t\t<when>2000-01-01T00:00:30Z</when>\n"
                      "\t\t\t\t\t<gx:coord>-3 40 0</gx:coord>\n"
                      "\t\t\t\t\t<ExtendedData>\n"
                      "\t\t\t\t\t\t<SchemaData schemaUrl=\"#schema_class_1\">\n"
                      "\t\t\t\t\t\t\t<gx:SimpleArrayData name=\"temp\">\n"
                      "\t\t\t\t\t\t\t\t<gx:value>0</gx:value>\n"
                      "\t\t\t\t\t\t\t</gx:SimpleArrayData>\n"
                      "\t\t\t\t\t\t</SchemaData>\n"
                      "\t\t\t\t\t</ExtendedData>\n"
                      "\t\t\t\t</gx:Track>\n"
                      "\t\t\t</Placemark>\n"
                      "\t\t\t<Placemark id=\"placemark_particle_5_class_1\">\n"
                      "\t\t\t\t<styleUrl>#particle_style_0</styleUrl>\n"
                      "\t\t\t\t<name>Particle #5</name>\n"
                      "\t\t\t\t<gx:Track>\n"
                      "\t\t\t\t\t<altitudeMode>clampToGround</altitudeMode>\n"
                      "\t\t\t\t\t<when>2000-01-01T00:00:00Z</when>\n"
                      "\t\t\t\t\t<when>2000-01-01T00:00:30Z</when>\n"
                      "\t\t\t\t\t<gx:coord>10.5 55.25 0</gx:coord>\n"
                      "\t\t\t\t\t<gx:coord>10.75 55.5 0</gx:coord>\n"
                      "\t\t\t\t\t<ExtendedData>\n"
                      "\t\t\t\t\t\t<SchemaData schemaUrl=\"#schema_class_1\">\n"
                      "\t\t\t\t\t\t\t<gx:SimpleArrayData name=\"temp\">\n"
                      "\t\t\t\t\t\t\t\t<gx:value>12.345679</gx:value>\n"
                      "\t\t\t\t\t\t\t\t<gx:value>4</gx:value>\n"
                      "\t\t\t\t\t\t\t</gx:SimpleArrayData>\n"
                      "\t\t\t\t\t\t</SchemaData>\n"
                      "\t\t\t\t\t</ExtendedData>\n"
                      "\t\t\t\t</gx:Track>\n"
                      "\t\t\t</Placemark>\n"
                      "\t\t</Folder>\n"
                      "\t</Document>\n"
                      "</kml>");
}

// A class gets a folder only if it has the codes x and y in lower case. Class numbers follow the
// position in the track and count the classes left out: upper is class 1 and missing, and deep
// after it still is class 2.
TEST(FileDriverKMLTest, ClassesWithoutXAndYAreLeftOutAndStylesRepeat) {
  struct Case {
    const char* name;
    std::vector<ExportClass> classes;
    std::vector<std::string> present;  // texts the document holds
    std::vector<std::string> absent;
  };
  const ExportClass upper{"upper", {"X", "Y"}, {1}, {{{1, {1, 2}}}}};
  // A z serves twice: as the third number of the coordinate and as a data field of its own, listed
  // ahead of temp.
  const ExportClass xyz{"deep", {"x", "y", "z", "temp"}, {1}, {{{1, {1, 2, -7.5, 9}}}}};
  // Particle 8 is listed but no timestep has a row for it. Its placemark is still expected, with a
  // track that has no times and an empty value list.
  const ExportClass idle{"idle", {"x", "y", "m"}, {8}, {}};
  std::vector<ExportClass> five;
  // There are four styles, so the fifth class starts again at the first: c4 has index 4 and gets
  // particle_style_0.
  for (int i = 0; i < 5; ++i) five.push_back({"c" + std::to_string(i), {"x", "y"}, {1}, {{{1, {1, 2}}}}});
  const Case cases[] = {
      {"upper-case codes",
       {upper, xyz},
       {"folder_class_2", "schema_class_2", "placemark_particle_1_class_2"},
       {"folder_class_1", "schema_class_1"}},
      {"z",
       {xyz},
       {"<gx:coord>1 2 -7.5</gx:coord>", "<gx:SimpleArrayData name=\"z\">\n\t\t\t\t\t\t\t\t<gx:value>-7.5",
        "name=\"z\" type=\"double\">\n\t\t\t\t<displayName>about z "
        "[m]</displayName>\n\t\t\t</gx:SimpleArrayField>\n"
        "\t\t\t<gx:SimpleArrayField name=\"temp\""},
       {}},
      {"particle without rows",
       {idle},
       {"<altitudeMode>clampToGround</altitudeMode>\n\t\t\t\t\t<ExtendedData>",
        "<gx:SimpleArrayData name=\"m\">\n\t\t\t\t\t\t\t</gx:SimpleArrayData>"},
       {"<when>"}},
      {"five classes",
       five,
       {"folder_class_5\">\n\t\t\t<name>c4</name>\n\t\t\t<Snippet>c4 particles</Snippet>\n"
        "\t\t\t<Placemark id=\"placemark_particle_1_class_5\">\n\t\t\t\t<styleUrl>#particle_style_0<"},
       {"particle_style_4"}},
      {"no classes", {}, {"</Style>\n\t</Document>\n</kml>"}, {"<Schema", "<Folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportFolder folder;
    ExportTrack spec;
    spec.timesteps = 1;
    spec.projection = LongLat();
    spec.classes = c.classes;
    const std::string text = ReadText(Write(folder, spec));
    for (const std::string& t : c.present) EXPECT_NE(text.find(t), std::string::npos) << t;
    for (const std::string& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t;
    // A second XML declaration would mean that two documents were written one after the other.
    EXPECT_EQ(Count(text, "<?xml"), 1u);
  }
}

// Compares the written degrees with those PROJ computes for the same UTM points. The class name
// holds markup characters, so the file parses only if they are escaped.
TEST(FileDriverKMLTest, ProjectedPositionsBecomeDegreesAndTheFileIsWellFormedXML) {
  ExportFolder folder;
  ExportTrack spec;
  spec.timesteps = 2;
  spec.projection = "UTM-32";
  // An easting of 500000 lies on the central meridian of UTM zone 32, so the first longitude is 9
  // degrees. The second point lies off it and has fractions.
  const double points[][2] = {{500000, 6000000}, {612345.5, 5432100.25}};
  spec.classes = {{"a&b <c>",
                   {"x", "y"},
                   {1},
                   {{{1, {points[0][0], points[0][1]}}}, {{1, {points[1][0], points[1][1]}}}}}};
  const std::string file = Write(folder, spec);
  // With --noout xmllint only parses, and it exits with 0 when the file is well-formed. The result
  // is asserted because the rest reads numbers out of that text.
  ASSERT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
  const std::string text = ReadText(file);
  PJ* pj = proj_create_crs_to_crs(nullptr, "EPSG:32632", "EPSG:4326", nullptr);
  ASSERT_NE(pj, nullptr);
  // EPSG:4326 puts latitude first. The normalized transformation gives longitude first, which is
  // the order of a KML coordinate.
  PJ* norm = proj_normalize_for_visualization(nullptr, pj);
  const std::regex coord("<gx:coord>([^ ]+) ([^ ]+) 0</gx:coord>");
  auto it = std::sregex_iterator(text.begin(), text.end(), coord);
  for (const auto& point : points) {
    // Dereferencing the end iterator is undefined, so the test stops here when the file has fewer
    // coordinates than points.
    ASSERT_NE(it, std::sregex_iterator());
    const PJ_COORD geo = proj_trans(norm, PJ_FWD, proj_coord(point[0], point[1], 0, 0));
    // A tolerance of 1e-6 degrees is about 0.1 m along a meridian.
    EXPECT_NEAR(std::stod((*it)[1]), geo.lp.lam, 1e-6);
    EXPECT_NEAR(std::stod((*it)[2]), geo.lp.phi, 1e-6);
    ++it;
  }
  // Normalizing returned a new object, so both transformations have to be destroyed.
  proj_destroy(norm);
  proj_destroy(pj);
}

TEST(FileDriverKMLTest, OneDocumentPerFileAndNoEmptyFile) {
  ExportFolder folder;
  {
    // Saved, modified and saved again: the second document replaces the first.
    const std::string file = folder.File("twice.kml");
    CFileDriverKML driver;
    driver.Create(file);
    TRK::CTrack track;
    track.SetFileDriver(&driver);
    driver.AttachTrack(track);
    track.m_Projection = LongLat();
    track.m_ExpectedTimestepCount = 1;
    unsigned number = 0;
    TRK::CParticleClass& cls = track.AddParticleClass(&number);
    cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = "x";
    cls.m_Variables[cls.m_Variables.AddVariable()].m_Code = "y";
    cls.PrepareDataAccess();
    track.PrepareDataAccess();
    tq::CDateTime time(2001, 2, 3, 4, 5, 6, 0);
    track.AddTimestep(time, 0);
    // At this first save the class has a timestep but no particle yet. Particle 9 comes
    // afterwards, so the one Placemark counted below can only stem from the second save.
    track.SaveTrack(nullptr);
    const double values[] = {1, 2};
    cls.SetTimestepValues(0, cls.m_Particles.Insert(9, 0), values);
    track.m_Modified = true;
    track.SaveTrack(nullptr);
    track.CloseTrack();
    const std::string text = ReadText(file);
    EXPECT_EQ(Count(text, "<?xml"), 1u);
    EXPECT_EQ(Count(text, "<Placemark "), 1u);
    EXPECT_NE(text.find("<when>2001-02-03T04:05:06Z</when>"), std::string::npos);
  }
  {
    // Create alone leaves no file on disk, and neither does closing a driver that never saved a
    // track.
    const std::string file = folder.File("unsaved.kml");
    CFileDriverKML driver;
    driver.Create(file);
    EXPECT_FALSE(fs::exists(file));
    driver.Close();
    EXPECT_FALSE(fs::exists(file));
  }
  {
    const std::string file = folder.File("mode1.kml");
    CFileDriverKML driver;
    EXPECT_THROW(driver.Open(file, 1), trkException);
    EXPECT_FALSE(fs::exists(file));
    // The folder "missing" does not exist, and the error has to come from Create itself, not from
    // a later save. After both refused calls the driver reports file mode -1.
    EXPECT_THROW(driver.Create(folder.File("missing/x.kml")), trkException);
    EXPECT_EQ(driver.GetFileMode(), -1);
  }
}

TEST(FileDriverKMLTest, ElementsAreInTheNamespacesOfKMLAndItsExtension) {
  ExportFolder folder;
  const std::string file = Write(folder, Oil());
  // Elements found by namespace and local name, as a namespace-aware viewer finds them.
  const auto in = [](const char* name, const char* uri) {
    return std::string("*[local-name()='") + name + "' and namespace-uri()='" + uri + "']";
  };
  const char* kml = "http://www.opengis.net/kml/2.2";
  const char* gx = "http://www.google.com/kml/ext/2.2";
  // The counts follow from Oil(): two particles give two tracks, and their 2 + 1 rows give three
  // times and three coordinates. There are three values as well, since temp is the only data
  // field.
  const struct {
    std::string expression;
    const char* count;
  } cases[] = {
      {"count(/" + in("kml", kml) + "/" + in("Document", kml) + ")", "1"},
      {"count(//" + in("Placemark", kml) + "/" + in("Track", gx) + ")", "2"},
      {"count(//" + in("Track", gx) + "/" + in("when", kml) + ")", "3"},
      {"count(//" + in("Track", gx) + "/" + in("coord", gx) + ")", "3"},
      {"count(//" + in("Schema", kml) + "/" + in("SimpleArrayField", gx) + ")", "1"},
      {"count(//" + in("SchemaData", kml) + "/" + in("SimpleArrayData", gx) + "/" + in("value", gx) + ")",
       "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(XPath(file, c.expression), c.count) << c.expression;
}

TEST(FileDriverKMLTest, NumbersIgnoreTheHostLocale) {
  ExportFolder folder;
  ExportTrack spec = LocaleProbe();
  spec.projection = LongLat();
  // The same track is saved under two locales. The first text is checked for decimal points, and
  // the second must then equal it.
  const auto texts = TextsUnderBothLocales([&] { return ReadText(Write(folder, spec)); });
  EXPECT_NE(texts.first.find("<gx:coord>10.5 55.25 1.5</gx:coord>"), std::string::npos) << texts.first;
  EXPECT_NE(texts.first.find("<gx:value>1234.5</gx:value>"), std::string::npos) << texts.first;
  // Where no such locale can be made only the comparison is skipped; the checks above have already
  // run.
  if (texts.second.empty()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(texts.second, texts.first);
}

// Class names, descriptions and variable texts come from models and users:
// whatever bytes they hold, the document is well-formed UTF-8. Valid UTF-8
// passes, other bytes are read as Windows-1252 (so a Latin-1 "\xe9" stays
// an e acute), and what XML 1.0 cannot hold becomes U+FFFD.
TEST(FileDriverKMLTest, AnyTextGivesAWellFormedUTF8Document) {
  const std::string fffd = "\xef\xbf\xbd";
  // Whether a text is UTF-8 is decided for the text as a whole. In the mixed case the last byte is
  // not valid, so the valid pair c3 a9 is read as Windows-1252 too and becomes two characters.
  // Delete (7f) passes, as XML 1.0 allows it. &#233; is a valid reference and is read back as the
  // letter, while &#1; is not, so its ampersand is escaped and the viewer sees the five characters
  // as typed.
  const struct {
    const char* what;
    std::string text;
    std::string read;  // the text as a viewer reads it back
  } cases[] = {
      {"control character", "ctl\x01x\x1f", "ctl" + fffd + "x" + fffd},
      {"escape and delete", "\x1b[0m\x7f", fffd + "[0m\x7f"},
      {"Latin-1", "caf\xe9 \xc4l", "caf\xc3\xa9 \xc3\x84l"},
      {"Windows-1252", "\x80 \x93q\x94", "\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d"},
      {"the euro sign alone", "Euro \x80", "Euro \xe2\x82\xac"},
      {"UTF-8",
       "Stra\xc3\x9f"
       "e \xf0\x9f\x98\x80",
       "Stra\xc3\x9f"
       "e \xf0\x9f\x98\x80"},
      {"cut UTF-8", "ab\xc3", "ab\xc3\x83"},
      {"UTF-8 mixed with Latin-1", "\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},
      {"noncharacter", "\xef\xbf\xbe.", fffd + "."},
      {"markup", "a<b & \"c\" 'd' > &#233; &#1;", "a<b & \"c\" 'd' > \xc3\xa9 &#1;"},
      // Read back as written, in content and in the attribute that names a
      // variable (where a parser would read each of them as a blank).
      {"white space", "a\tb\nc\rd\r\ne", "a\tb\nc\rd\r\ne"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExportFolder folder;
    ExportTrack spec;
    spec.timesteps = 1;
    spec.projection = LongLat();
    // Names: class name and description (name + " particles"), variable
    // code (an attribute) and description ("about " + code).
    spec.classes = {{c.text, {"x", "y", "v" + c.text}, {1}, {{{1, {1, 2, 3}}}}}};
    std::string error;
    const auto read = Parse(ReadText(Write(folder, spec)), error);
    // On an error the map is empty and the lookups below would throw, so the test stops here with
    // Expat's message.
    ASSERT_EQ(error, "");
    // Only the name directly under a Folder has this key; the names of the document and of the
    // placemarks are recorded under their own parents.
    EXPECT_EQ(read.at("Folder/name"), c.read);
    EXPECT_EQ(read.at("Folder/Snippet"), c.read + " particles");
    EXPECT_EQ(read.at("gx:SimpleArrayField/displayName"), "about v" + c.read + " [m]");
    // The leading v leaves a code even when the text under test is empty; that case is read back
    // as "v".
    EXPECT_EQ(read.at("gx:SimpleArrayField@name"), "v" + c.read);
  }
}

// Viewers load the icon from its address: an address on the web, or a file
// that stands beside the document.
TEST(FileDriverKMLTest, TheIconIsAnAddressViewersCanLoad) {
  ExportFolder folder;
  const std::string file = Write(folder, Oil());
  std::string error;
  const auto read = Parse(ReadText(file), error);
  ASSERT_EQ(error, "");
  // Parse keeps the first value of each key, so this is the icon of the first style.
  const std::string icon = read.at("IconStyle/Icon");
  const bool web = std::regex_match(icon, std::regex("https?://[a-z0-9.-]+/[^ ]+\\.png"));
  // An icon that is not a web address is looked up relative to the folder of the document, not to
  // the working directory.
  EXPECT_TRUE(web || fs::exists(fs::path(file).parent_path() / icon)) << icon;
}
