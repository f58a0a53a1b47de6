/*
 * Checks binary archives and the disk and memory files beneath them. Values are written through
 * CArchive and read back in the same order, with the file length confirming the stored layout.
 * Other tests cover what happens to buffered data on destruction, reads past the end, storing into
 * a loading archive, and writes beyond a fixed buffer. The last one walks a single file through
 * the open modes and the error causes they report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TestTemp.h"
#include "platform/core/AfxFile.h"

TEST(CArchive, RoundTripOfEveryScalarAndText) {
  TestTempDir tmp;
  const std::string path = tmp.file("values.bin");
  const std::string longText(300, 'x');    // WORD length prefix
  const std::string hugeText(70000, 'y');  // DWORD length prefix
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 16);  // a small buffer: many flushes
    EXPECT_TRUE(ar.IsStoring());
    // Values such as 65000 and 4000000000 lie beyond the signed range of their width, so a sign
    // mix-up would show. The degree text is split into two literals because the C would otherwise
    // be read as another hex digit of the escape.
    ar << true << 'c' << (BYTE)200 << (short)-3 << (WORD)65000 << -123456 << 4000000000u << (LONGLONG)-5
       << (ULONGLONG)1 << 1.5f << -2.25
       << CString(
              "10\xB0"
              "C")
       << CString() << CString(longText) << CString(hugeText);
    // The archive is closed before the file, because its last buffered bytes still have to be
    // written there.
    ar.Close();
    file.Close();
  }
  CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
  // The scalars take 43 bytes. A text has a 1-byte length when short, 3 bytes (marker and WORD)
  // for 300 characters and 7 (two markers and DWORD) for 70000, which gives 70359 in all.
  EXPECT_EQ(file.GetLength(),
            1u + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + (1 + 4) + 1 + (3 + 300) + (7 + 70000));
  CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
  EXPECT_TRUE(ar.IsLoading());
  bool b;
  char c;
  BYTE by;
  short sh;
  WORD w;
  int i;
  UINT u;
  LONGLONG ll;
  ULONGLONG ull;
  float f;
  double d;
  CString s1, s2, s3, s4;
  // No type information is stored, so the order and types must match the writes exactly.
  ar >> b >> c >> by >> sh >> w >> i >> u >> ll >> ull >> f >> d >> s1 >> s2 >> s3 >> s4;
  EXPECT_TRUE(b);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(by, 200);
  EXPECT_EQ(sh, -3);
  EXPECT_EQ(w, 65000);
  EXPECT_EQ(i, -123456);
  EXPECT_EQ(u, 4000000000u);
  EXPECT_EQ(ll, -5);
  EXPECT_EQ(ull, 1u);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -2.25);
  EXPECT_EQ(s1,
            "10\xB0"
            "C");
  EXPECT_TRUE(s2.IsEmpty());
  EXPECT_EQ(s3.str(), longText);
  EXPECT_EQ(s4.str(), hugeText);

  // Past the end: the archive's end-of-file exception.
  try {
    ar >> i;
    ADD_FAILURE() << "no exception";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
    e->Delete();
  }
}

TEST(CArchive, StoringFlushesOnDestructionUnlessTold) {
  for (bool noFlush : {false, true}) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store | (noFlush ? CArchive::bNoFlushOnDelete : 0));
      // The 4-byte int stays in the archive's buffer until a flush. Destruction writes it out, or
      // drops it when bNoFlushOnDelete is set; the file outlives the archive so that its length
      // can be checked.
      ar << 7;
    }
    EXPECT_EQ(file.GetLength(), noFlush ? 0u : 4u) << "noFlush " << noFlush;
  }
}

TEST(CArchive, WrongDirectionAndTruncatedTextThrow) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::load);
    try {
      ar << 1;
      ADD_FAILURE();
    } catch (CArchiveException* e) {
      EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
      e->Delete();
    }
  }
  // A length prefix of 50 with only 3 bytes behind it.
  BYTE bytes[] = {50, 'a', 'b', 'c'};
  CMemFile truncated(bytes, sizeof bytes);
  CArchive ar(&truncated, CArchive::load);
  CString s;
  try {
    ar >> s;
    ADD_FAILURE();
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
    e->Delete();
  }
}

TEST(CArchive, LoadsFromAMemoryFileOverResourceBytes) {
  // A length byte of 3 with its text, then 0x2A 0 0 0, the little-endian int 42.
  static const BYTE kBytes[] = {3, 'a', 'b', 'c', 0x2A, 0, 0, 0};
  // The constructor takes a writable pointer; the cast is acceptable because the archive only
  // loads, so the constant bytes are never written.
  CMemFile file(const_cast<BYTE*>(kBytes), sizeof kBytes);
  CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
  CString s;
  int n;
  ar >> s >> n;
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(n, 42);
}

TEST(CMemFile, GrowsOwnBufferButNotAFixedOne) {
  CMemFile grow(4);
  grow.Write("0123456789", 10);
  // Ten bytes are stored, so position 12 leaves bytes 10 and 11 as a gap, and writing one byte
  // there makes the length 13.
  grow.Seek(12, CFile::begin);
  grow.Write("x", 1);  // the gap reads as zero bytes
  EXPECT_EQ(grow.GetLength(), 13u);
  char out[16] = {};
  grow.SeekToBegin();
  // Asking for 16 bytes returns the 13 available instead of throwing.
  EXPECT_EQ(grow.Read(out, sizeof out), 13u);
  EXPECT_EQ(std::string(out, 13), std::string("0123456789\0\0x", 13));

  BYTE fixed[4] = {1, 2, 3, 4};
  CMemFile mem(fixed, sizeof fixed);
  mem.Seek(2, CFile::begin);
  try {
    // Position 2 plus 3 bytes would end at 5 in a buffer of 4. The write is refused as a whole, so
    // not even the bytes that would fit are stored.
    mem.Write("abc", 3);
    ADD_FAILURE();
  } catch (CMemoryException* e) {
    e->Delete();
  }
  EXPECT_EQ(fixed[3], 4);  // the caller's buffer is untouched
  try {
    mem.Seek(-1, CFile::begin);
    ADD_FAILURE();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

TEST(CFile, OpenModesAndErrors) {
  TestTempDir tmp;
  const std::string path = tmp.file("data.txt");
  CFile file;
  CFileException error;
  // Open reports failure through its result and the error object, whereas the constructor used
  // further down throws.
  EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_strFileName, path.c_str());
  char message[256];
  EXPECT_TRUE(error.GetErrorMessage(message, sizeof message));
  EXPECT_NE(strstr(message, "data.txt"), nullptr);

  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  file.Write("hello world", 11);
  EXPECT_EQ(file.GetFileName(), "data.txt");
  file.Close();

  // modeNoTruncate keeps the content; plain modeCreate empties the file.
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  EXPECT_EQ(file.GetLength(), 11u);
  // Opening leaves the position at the start, where the write would replace the h instead of
  // making the text 12 bytes long.
  file.SeekToEnd();
  file.Write("!", 1);
  file.Close();
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  char buffer[32] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 12u);
  // Read adds no terminator; the zero-filled buffer provides it.
  EXPECT_STREQ(buffer, "hello world!");
  file.Close();
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(file.GetLength(), 0u);
  file.Close();

  // A path below a regular file cannot exist; the constructor throws.
  const std::string bad = path + "/below";
  try {
    CFile below(bad.c_str(), CFile::modeCreate | CFile::modeWrite);
    ADD_FAILURE();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badPath);
    e->Delete();
  }
  // The path is a directory. Linux itself lets a directory be opened for reading, so this refusal
  // has to come from CFile.
  EXPECT_FALSE(file.Open(tmp.path().c_str(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
}
