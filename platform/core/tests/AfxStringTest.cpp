/*
 * Exercises the CString class through its public calls: formatting, substring extraction,
 * searching, replacing, trimming, direct buffer access, conversion between Windows-1252 and UTF-8,
 * and tokenizing. Several tests run a table of inputs and expected results through one loop and
 * stream the input into the failure message, so that a failing row can be told apart. Each test
 * builds its own strings, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/AfxString.h"

TEST(CString, FormatWithStarWidthAndPrecision) {
  CString s;
  // The stars take width 8 and precision 2 from the arguments, so 3.14159 becomes "3.14" with four
  // spaces in front.
  s.Format("%*.*f|%d|%s", 8, 2, 3.14159, -7, "x");
  EXPECT_EQ(s, "    3.14|-7|x");
}

TEST(CString, FormatLongerThanTheFirstBuffer) {
  std::string big(1000, 'z');
  CString s("keep:");
  s.AppendFormat("%s|%05d", big.c_str(), 42);
  // 5 characters of "keep:", 1000 of the long text and 6 of "|00042", so nothing is cut and the
  // old content stays in front.
  EXPECT_EQ(s.GetLength(), 5 + 1000 + 6);
  EXPECT_EQ(s.Right(6), "|00042");
}

TEST(CString, ExtractionClampsOutOfRangeArguments) {
  // `op` picks the method and `b` matters only to "Mid"; "Mid1" is the overload without a count.
  struct Case {
    const char* op;
    int a;
    int b;
    const char* expected;
  };
  const CString s("abcdef");
  // A negative start counts as 0 without shortening the count, so Mid(-3, 2) gives "ab". A start
  // at or past the end, or a negative count, gives an empty string.
  const Case cases[] = {
      {"Mid", 2, 2, "cd"},   {"Mid", -3, 2, "ab"}, {"Mid", 4, 10, "ef"}, {"Mid", 10, 2, ""},
      {"Mid", 1, -1, ""},    {"Mid1", 4, 0, "ef"}, {"Mid1", 6, 0, ""},   {"Mid1", -2, 0, "abcdef"},
      {"Left", 2, 0, "ab"},  {"Left", 0, 0, ""},   {"Left", -1, 0, ""},  {"Left", 99, 0, "abcdef"},
      {"Right", 2, 0, "ef"}, {"Right", 0, 0, ""},  {"Right", -5, 0, ""}, {"Right", 99, 0, "abcdef"},
  };
  for (const Case& c : cases) {
    CString got = std::string(c.op) == "Mid"    ? s.Mid(c.a, c.b)
                  : std::string(c.op) == "Mid1" ? s.Mid(c.a)
                  : std::string(c.op) == "Left" ? s.Left(c.a)
                                                : s.Right(c.a);
    EXPECT_EQ(got, c.expected) << c.op << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(CString, SearchAtTheEnds) {
  struct Case {
    const char* text;
    const char* sub;  // null: search for the character `ch`
    char ch;
    int start;
    int expected;
  };
  // In "abcabc" a start of 5 still finds the last 'c', while 6, the length, finds nothing. A
  // negative start searches from 0. An empty `sub` matches at the start position itself, here 3.
  const Case cases[] = {
      {"abcabc", nullptr, 'a', 0, 0},  {"abcabc", nullptr, 'a', 1, 3},  {"abcabc", nullptr, 'c', 5, 5},
      {"abcabc", nullptr, 'c', 6, -1}, {"abcabc", nullptr, 'a', -4, 0}, {"", nullptr, 'a', 0, -1},
      {"abcabc", "bc", '\0', 0, 1},    {"abcabc", "bc", '\0', 2, 4},    {"abcabc", "bc", '\0', 5, -1},
      {"abcabc", "abcd", '\0', 0, -1}, {"abcabc", "c", '\0', 7, -1},    {"abcabc", "", '\0', 3, 3},
  };
  for (const Case& c : cases) {
    CString s(c.text);
    int got = c.sub ? s.Find(c.sub, c.start) : s.Find(c.ch, c.start);
    EXPECT_EQ(got, c.expected) << c.text << " / " << (c.sub ? c.sub : std::string(1, c.ch)) << " from "
                               << c.start;
  }
  EXPECT_EQ(CString("abca").ReverseFind('a'), 3);
  EXPECT_EQ(CString("abca").ReverseFind('x'), -1);
  EXPECT_EQ(CString("").ReverseFind('a'), -1);
  // The argument is a set of characters, not a substring: the '.' at index 1 is enough, although
  // "," does not occur.
  EXPECT_EQ(CString("x.y.z").FindOneOf(".,"), 1);
}

TEST(CString, ReplaceCountsNonOverlappingMatchesLeftToRight) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    int count;
    const char* expected;
  };
  // Inserted text is not searched again, so "ab" to "abab" ends after 2 replacements. An empty
  // `from` matches nothing. The degree literals are split because a following C would be read as
  // another digit of the hex escape.
  const Case cases[] = {
      {"aaaa", "aa", "b", 2, "bb"},
      {"aaa", "aa", "b", 1, "ba"},
      {"abab", "ab", "abab", 2, "abababab"},
      {"a-b-c", "-", "", 2, "abc"},
      {"abc", "", "x", 0, "abc"},
      {"abc", "x", "y", 0, "abc"},
      {"", "a", "b", 0, ""},
      {"10\xB0"
       "C",
       "\xB0", "\xB0 ", 1, "10\xB0 C"},
  };
  for (const Case& c : cases) {
    CString s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
    EXPECT_EQ(s, c.expected) << c.text;
  }
  CString s("a.b.c");
  EXPECT_EQ(s.Replace('.', '/'), 2);
  EXPECT_EQ(s, "a/b/c");
  EXPECT_EQ(s.Remove('/'), 2);
  EXPECT_EQ(s, "abc");
}

TEST(CString, TrimAndCaseFold) {
  struct Case {
    const char* text;
    const char* targets;  // null: white space
    const char* both;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {" \t x y \r\n", nullptr, "x y", "x y \r\n", " \t x y"},
      {"xxhixx", "x", "hi", "hixx", "xxhi"},
      {"   ", nullptr, "", "", ""},
      {"-+a+-", "+-", "a", "a+-", "-+a"},
  };
  for (const Case& c : cases) {
    // Trimming edits the string in place, so each of the three variants needs its own copy.
    CString both(c.text), left(c.text), right(c.text);
    if (c.targets) {
      both.Trim(c.targets);
      left.TrimLeft(c.targets);
      right.TrimRight(c.targets);
    } else {
      both.Trim();
      left.TrimLeft();
      right.TrimRight();
    }
    EXPECT_EQ(both, c.both);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
  EXPECT_EQ(CString("Grd").CompareNoCase("GRD"), 0);
  EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
  // When one text is a prefix of the other, the shorter one sorts first.
  EXPECT_LT(CString("ab").CompareNoCase("ABC"), 0);
  EXPECT_GT(CString("b").CompareNoCase("A"), 0);
  // Only ASCII letters fold: the 1252 letters stay as they are.
  EXPECT_EQ(CString("\xE9t\xE9").MakeUpper(), "\xE9T\xE9");
}

TEST(CString, GetBufferAndReleaseBuffer) {
  CString s("abc");
  char* p = s.GetBuffer(16);
  strcpy(p, "longer text");
  // Without an argument the new length is taken from the NUL that strcpy wrote, so the text must
  // be terminated before this call.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "longer text");

  p = s.GetBuffer();
  p[0] = 'L';
  // An explicit length cuts "Longer text" after 4 characters, whatever follows them.
  s.ReleaseBuffer(4);
  EXPECT_EQ(s, "Long");

  p = s.GetBufferSetLength(2);
  // The length comes from the NUL again, so this passes only if GetBufferSetLength put one after
  // the second character.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "Lo");
}

TEST(CString, Windows1252ToUtf8AndBack) {
  struct Case {
    unsigned char ansi;
    const char* utf8;
  };
  const Case cases[] = {
      {0xB0, "\xC2\xB0"},      // degree sign
      {0xB2, "\xC2\xB2"},      // superscript two
      {0xB3, "\xC2\xB3"},      // superscript three
      {0xA9, "\xC2\xA9"},      // copyright
      {0x80, "\xE2\x82\xAC"},  // euro sign
      {0x41, "A"},
  };
  for (const Case& c : cases) {
    CString s(std::string(1, (char)c.ansi));
    EXPECT_EQ(s.ToUtf8(), c.utf8) << std::hex << (int)c.ansi;
    EXPECT_EQ(CString::FromUtf8(c.utf8), s) << std::hex << (int)c.ansi;
  }
  EXPECT_EQ(CString("m\xB2/s").ToUtf8(), "m\xC2\xB2/s");
  // No Windows-1252 byte for an arrow, and a broken sequence: both become '?'.
  EXPECT_EQ(CString::FromUtf8("a\xE2\x86\x92"
                              "b"),
            "a?b");
  // A lead byte with no continuation byte gives a single '?', just as the whole three-byte arrow
  // does.
  EXPECT_EQ(CString::FromUtf8("a\xC2"), "a?");
}

TEST(CString, TokenizeSkipsEmptyTokens) {
  CString s(";a;;b c;");
  int pos = 0;
  std::string joined;
  // Tokenize advances `pos` and makes it negative once no token is left, so the loop tests `pos`
  // and not the token. Both ';' and ' ' separate, which splits "b c" in two.
  for (CString t = s.Tokenize("; ", pos); pos >= 0; t = s.Tokenize("; ", pos)) joined += "[" + t.str() + "]";
  EXPECT_EQ(joined, "[a][b][c]");
}
