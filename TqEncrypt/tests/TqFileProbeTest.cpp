/*
 * Checks the answer of IsASCII against real files in a folder made for each test. The first test
 * runs a table of small texts through one reused path, to pin down how far the search for three
 * numbers reaches. The second covers an encrypted file and paths that give no file to read, which
 * must all answer 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "TqEncrypt/TqEncrypt.h"
#include "TqEncrypt/TqFileProbe.h"
#include "TqEncryptTestSupport.h"

namespace {

// count times line, then last.
std::string Lines(int count, const std::string& line, const std::string& last) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  text += last;
  return text;
}

TEST(TqFileProbeTest, FindsThreeNumbersInTheFirstTenLines) {
  struct Case {
    const char* name;
    std::string text;
    int mode;
    int expected;
  };
  // The tenth piece is the last that counts: nine "x" lines and a run of 999 characters use up all
  // ten, so the numbers after them come eleventh and give 0.
  const Case cases[] = {
      {"three numbers", "1 2 3\n", 1, 1},
      {"three numbers and a word", "100.5 -200.25 3e2 station\n", 1, 1},
      {"CRLF lines", "x y z\r\n1.5 2.5 3.5\r\n", 1, 1},
      {"two numbers and a word", "1.5 2.5 word\n", 1, 0},
      {"words only", "x y z\n", 1, 0},
      {"numbers on the tenth line", Lines(9, "x y z\n", "1 2 3\n"), 1, 1},
      {"numbers only on the eleventh line", Lines(10, "x y z\n", "1 2 3\n"), 1, 0},
      // A line longer than 999 characters arrives in pieces, each counting as a line.
      {"numbers in the second piece of a long line", Lines(999, "x", "1 2 3\n"), 1, 1},
      {"numbers in the eleventh piece", Lines(9, "x\n", Lines(999, "x", "1 2 3\n")), 1, 0},
      {"last line without a line feed", "1 2 3", 1, 1},
      {"empty file", "", 1, 0},
      {"mode 2", "1 2 3\n", 2, 0},
      {"mode 0", "1 2 3\n", 0, 0},
  };
  TestTempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("points.txt");
    // Truncates what the previous case left and writes in binary, so "\r\n" reaches the probe
    // unchanged.
    WriteFile(path, c.text);
    CTqFileProbe probe(path.c_str());
    EXPECT_EQ(probe.IsASCII(c.mode), c.expected) << c.name;
  }
}

TEST(TqFileProbeTest, EncryptedMissingAndUnnamedFilesAreNotPlain) {
  TestTempDir dir;
  const std::string path = dir.file("points.enc");
  // As plain text this would give 1 by its first line, so the 0 below comes from the encryption.
  const std::string text = "100.5 200.25 3.5\n101.5 201.25 4.5\n";
  CTqEncrypt encrypt;
  // Must stop the test on failure, since a file never written would also give 0.
  ASSERT_EQ(encrypt.EncryptText(path.c_str(), "pw", text.data(), static_cast<int>(text.size())), 0);
  EXPECT_EQ(CTqFileProbe(path.c_str()).IsASCII(1), 0);
  EXPECT_EQ(CTqFileProbe(dir.file("missing.txt").c_str()).IsASCII(1), 0);
  EXPECT_EQ(CTqFileProbe(dir.path().c_str()).IsASCII(1), 0);  // a folder
  EXPECT_EQ(CTqFileProbe(nullptr).IsASCII(1), 0);
}

}  // namespace
