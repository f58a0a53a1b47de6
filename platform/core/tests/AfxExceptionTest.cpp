/*
 * Checks the exception helpers and the messages they produce. Each helper is run from a table and
 * must throw a heap object of the listed class, whose message contains a known fragment. A second
 * test covers short buffers and the mapping from errno values to file error causes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "platform/core/AfxException.h"

TEST(CException, HelpersThrowHeapObjectsOfTheirClass) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    const CRuntimeClass* cls;
    // A fragment is enough, so the wording around it may change. For the OLE case it is the
    // hexadecimal form of E_OUTOFMEMORY.
    const char* inMessage;
  };
  const Case cases[] = {
      {"memory", [] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException), "memory"},
      {"invalid argument", [] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException),
       "Invalid"},
      {"index", [] { AfxThrowIndexOutOfRangeException(7, 3); }, RUNTIME_CLASS(CIndexOutOfRangeException),
       "Index 7"},
      {"file", [] { AfxThrowFileException(CFileException::diskFull, ENOSPC, "/out/a.avi"); },
       RUNTIME_CLASS(CFileException), "/out/a.avi"},
      {"archive", [] { AfxThrowArchiveException(CArchiveException::endOfFile); },
       RUNTIME_CLASS(CArchiveException), "end of the archive"},
      {"ole", [] { AfxThrowOleException(E_OUTOFMEMORY); }, RUNTIME_CLASS(COleException), "8007000E"},
      {"not supported", [] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException),
       "not supported"},
  };
  for (const Case& c : cases) {
    try {
      c.thrower();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (CException* e) {
      EXPECT_TRUE(e->IsKindOf(c.cls)) << c.name;
      EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException))) << c.name;
      char message[256];
      // Starts at a value other than the expected 0, so the test notices if GetErrorMessage leaves
      // it unset.
      UINT help = 99;
      EXPECT_TRUE(e->GetErrorMessage(message, sizeof message, &help)) << c.name;
      EXPECT_EQ(help, 0u);
      EXPECT_NE(strstr(message, c.inMessage), nullptr) << c.name << ": " << message;
      e->Delete();
    }
  }
}

TEST(CException, MessagesAreCutToTheBuffer) {
  // Lives on the stack, so unlike the thrown objects it is not released with Delete.
  CFileException e(CFileException::fileNotFound, ENOENT, "/a/very/long/path/name.dfsu");
  char small[8];
  EXPECT_TRUE(e.GetErrorMessage(small, sizeof small));
  // Seven characters and the terminating zero fill the 8 bytes.
  EXPECT_EQ(strlen(small), 7u);
  EXPECT_TRUE(e.GetErrorMessage(nullptr, 0));  // only asks whether there is one
  EXPECT_EQ(CFileException::OsErrorToException(EACCES), CFileException::accessDenied);
  EXPECT_EQ(CFileException::OsErrorToException(ENOENT), CFileException::fileNotFound);
  // An errno without a mapping falls back to the generic cause.
  EXPECT_EQ(CFileException::OsErrorToException(12345), CFileException::genericException);
}
