/*
 * Tests how modules are identified and how strings and binary resources are found in them. Small
 * tables defined here are attached to modules with TqRegisterResourceTable, and the lookup calls
 * then search them. The fixture attaches the main table to the running executable, and after each
 * test removes it and restores the current resource handle, since both would otherwise carry over
 * into the next test. System libraries stand in for further modules; only the last test loads a
 * real resource library, and it is skipped if that file cannot be read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/MessageBox.h"
#include "platform/core/Resources.h"

namespace {

// The library's own texts, as a chart library would compile them in.
const TqStringResource kMainStrings[] = {
    {2460, "Title"},
    {2461, "Lon/Lat Lines"},
    {2462, "Projection Lines"},
    {2481, "Error! Couldn't open registry key \"%s\""},
};
const BYTE kBitmap[] = {40, 0, 0, 0, 8, 0, 0, 0};
const BYTE kImage[] = {0x89, 'P', 'N', 'G'};
const BYTE kCursor[] = {1, 2};
const BYTE kDialogUk[] = {0x09};
const BYTE kDialogFr[] = {0x0C};
// A row gives the type as a number or a name, then the resource as a number or a name, then
// language, bytes and size. Dialog 422 is there twice and differs only by language. LOGO uses just
// the first two bytes of kImage, so that its size tells it from image 101.
const TqBinaryResource kMainResources[] = {
    {2, nullptr, 2481, nullptr, 0, kBitmap, sizeof kBitmap},
    {0, "IMAGE", 101, nullptr, 0, kImage, sizeof kImage},
    {0, "IMAGE", 0, "LOGO", 0, kImage, 2},
    {12, nullptr, 2486, nullptr, 0, kCursor, sizeof kCursor},
    {5, nullptr, 422, nullptr, 0x809, kDialogUk, 1},
    {5, nullptr, 422, nullptr, 0x40C, kDialogFr, 1},
};
// The counts are written by hand and must follow the two arrays when rows are added or removed.
const TqResourceTable kMainTable = {kMainStrings, 4, kMainResources, 6};

// A second module standing in for a language library: a system library whose
// table is registered by hand.
const TqStringResource kGermanStrings[] = {{2460, "Titel"}};
const TqResourceTable kGermanTable = {kGermanStrings, 1, nullptr, 0};

class Resources : public testing::Test {
 protected:
  void SetUp() override {
    m_main = TqThisModule();
    TqRegisterResourceTable(m_main, &kMainTable);
    m_previous = AfxGetResourceHandle();
  }
  void TearDown() override {
    AfxSetResourceHandle(m_previous);
    // A null table removes the one registered for the module.
    TqRegisterResourceTable(m_main, nullptr);
  }

  HINSTANCE m_main = nullptr;
  HINSTANCE m_previous = nullptr;
};

std::string FileName(HMODULE module) {
  char path[PATH_MAX];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  // Built from the returned length, so a wrong length would show even if the buffer is terminated
  // correctly.
  return std::string(path, n);
}

}  // namespace

TEST_F(Resources, ModuleHandlesNameTheExecutableAndLoadedLibraries) {
  EXPECT_EQ(m_main, GetModuleHandleA(nullptr));
  EXPECT_EQ(m_main, AfxGetInstanceHandle());
  char exe[PATH_MAX];
  // readlink adds no NUL, so the path is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string exePath(exe, (size_t)n);
  EXPECT_EQ(FileName(nullptr), exePath);
  EXPECT_EQ(FileName(m_main), exePath);
  // The folder keeps its trailing '/', hence the + 1.
  EXPECT_EQ(TqGetModuleFolder(m_main).str(), exePath.substr(0, exePath.rfind('/') + 1));

  HMODULE z = LoadLibraryA("libz.so.1");
  ASSERT_NE(z, nullptr) << TqGetLastLoadError();
  EXPECT_EQ(GetModuleHandleA("libz.so.1"), z);
  EXPECT_EQ(LoadLibraryA("libz.so.1"), z);  // the same module, counted twice
  FARPROC version = GetProcAddress(z, "zlibVersion");
  ASSERT_NE(version, nullptr);
  // An address inside the library is enough to find its handle.
  EXPECT_EQ(TqModuleFromAddress((const void*)version), z);
  // A bare dlsym would also search the libraries that this one depends on, and would find malloc
  // there.
  EXPECT_EQ(GetProcAddress(z, "malloc"), nullptr);  // not defined in that library
  EXPECT_EQ(GetProcAddress(z, "noSuchFunction"), nullptr);
  std::string zPath = FileName(z);
  EXPECT_EQ(zPath.front(), '/');
  EXPECT_NE(zPath.find("libz.so"), std::string::npos);

  // A buffer that is too small: truncated, terminated, its size returned.
  char small[5];
  // Of the 5 bytes 4 hold text and one the NUL. A result equal to the buffer size marks the cut,
  // since a path that fits returns its length without the NUL.
  EXPECT_EQ(GetModuleFileNameA(z, small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small), zPath.substr(0, 4));

  EXPECT_TRUE(FreeLibrary(z));
  EXPECT_TRUE(FreeLibrary(z));
  // The two loads above allow two frees; the third has nothing left to release and must fail.
  EXPECT_FALSE(FreeLibrary(z));

  EXPECT_EQ(LoadLibraryA("/no/such/libTqNothing.so"), nullptr);
  EXPECT_NE(std::string(TqGetLastLoadError()), "");
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST_F(Resources, StringsComeFromTheCurrentHandleThenTheLibraryChain) {
  // Two system libraries stand in for the chart library and its language
  // library; the executable has no strings here.
  TqRegisterResourceTable(m_main, nullptr);
  HMODULE library = LoadLibraryA("libm.so.6");
  HMODULE language = LoadLibraryA("libz.so.1");
  ASSERT_NE(library, nullptr);
  ASSERT_NE(language, nullptr);
  TqRegisterResourceTable(library, &kMainTable);
  TqRegisterResourceTable(language, &kGermanTable);

  CString s;
  // The executable's table was just removed, so no module in the search has this string.
  EXPECT_FALSE(s.LoadString(2460));
  AfxSetResourceHandle(library);
  EXPECT_TRUE(s.LoadString(2460));
  EXPECT_EQ(s, "Title");
  {
    // Makes `language` the current handle until the end of this block; the check after the block
    // shows that the earlier one came back.
    CTqResourceHandleScope scope(language);
    EXPECT_EQ(AfxGetResourceHandle(), language);
    EXPECT_TRUE(s.LoadString(2460));
    EXPECT_EQ(s, "Titel");
    // Without the library in the chain a missing translation gives nothing...
    EXPECT_FALSE(s.LoadString(2461));
    // A failed load empties the string, so the "Titel" from before does not linger.
    EXPECT_TRUE(s.IsEmpty());
    // ...with it, the library's own text.
    AFX_EXTENSION_MODULE module = {};
    AfxInitExtensionModule(module, library);
    // The pointer is not kept: the object links itself into the chain when constructed, and
    // AfxTermExtensionModule takes it out again, as the failing load after it shows.
    new CDynLinkLibrary(module);
    EXPECT_TRUE(s.LoadString(2461));
    EXPECT_EQ(s, "Lon/Lat Lines");
    // 2481 has no German text, so the prompt has to come through the chain.
    EXPECT_EQ(AfxMessageBox(2481u), IDOK);  // the prompt is loaded the same way
    AfxTermExtensionModule(module);
    EXPECT_FALSE(s.LoadString(2461));
  }
  EXPECT_EQ(AfxGetResourceHandle(), library);

  char buffer[6];
  // Six bytes hold five characters and the NUL, so "Projection Lines" is cut to "Proje" and the
  // result counts only the characters.
  EXPECT_EQ(LoadStringA(library, 2462, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Proje");
  EXPECT_EQ(LoadStringA(library, 9999, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(s.LoadString(library, 9999));

  // The tables are removed while the handles are still valid, before the libraries are freed.
  TqRegisterResourceTable(language, nullptr);
  TqRegisterResourceTable(library, nullptr);
  FreeLibrary(language);
  FreeLibrary(library);
}

TEST_F(Resources, BinaryResourcesByNumberOrNameAndType) {
  // A null `data` marks a row where nothing may be found.
  struct Case {
    LPCSTR name;
    LPCSTR type;
    const BYTE* data;
    DWORD size;
  };
  const Case cases[] = {
      {MAKEINTRESOURCE(2481), RT_BITMAP, kBitmap, sizeof kBitmap},
      {MAKEINTRESOURCE(101), "IMAGE", kImage, sizeof kImage},
      {MAKEINTRESOURCE(101), "image", kImage, sizeof kImage},  // type names ignore case
      {"logo", "IMAGE", kImage, 2},
      {MAKEINTRESOURCE(2486), RT_GROUP_CURSOR, kCursor, sizeof kCursor},
      {MAKEINTRESOURCE(2481), "IMAGE", nullptr, 0},  // the id exists with another type
      {MAKEINTRESOURCE(101), RT_BITMAP, nullptr, 0},
      {"LOGO", RT_BITMAP, nullptr, 0},
      {MAKEINTRESOURCE(7), RT_BITMAP, nullptr, 0},
  };
  for (const Case& c : cases) {
    HRSRC r = FindResourceA(m_main, c.name, c.type);
    if (!c.data) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    // Compares addresses, not content: the caller gets the bytes of the registered table and no
    // copy.
    EXPECT_EQ(LockResource(LoadResource(m_main, r)), (const void*)c.data);
    EXPECT_EQ(SizeofResource(m_main, r), c.size);
  }
  // Null does not stand for the executable here, as it does in GetModuleFileNameA; bitmap 2481 is
  // in its table and still is not found.
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(2481), RT_BITMAP), nullptr);
  EXPECT_EQ(LoadResource(m_main, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(m_main, nullptr), 0u);

  // Found through the search order whichever module is current.
  HMODULE other = LoadLibraryA("libz.so.1");
  ASSERT_NE(other, nullptr);
  AfxSetResourceHandle(other);
  // libz has no table, so the search moves on to the executable, which has the cursor.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(2486), RT_GROUP_CURSOR), m_main);
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(1), RT_GROUP_CURSOR), other);  // nowhere: the current one
  AfxSetResourceHandle(m_main);
  FreeLibrary(other);
}

TEST_F(Resources, EnumeratesLanguagesOfAResourceUntilTold) {
  std::vector<WORD> seen;
  // A lambda without captures converts to the plain callback pointer, so the result vector has to
  // travel through `param`.
  auto collect = [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) -> BOOL {
    auto* out = reinterpret_cast<std::vector<WORD>*>(param);
    out->push_back(language);
    return language != 0x809;  // stop after the first
  };
  // Stopping early still counts as success. The rows come in table order, so 0x809 is seen first
  // and 0x40C is never reached.
  EXPECT_TRUE(EnumResourceLanguagesA(m_main, RT_DIALOG, MAKEINTRESOURCE(422), collect, (LONG_PTR)&seen));
  EXPECT_EQ(seen, std::vector<WORD>{0x809});
  seen.clear();
  auto all = [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) -> BOOL {
    reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceLanguagesA(m_main, RT_DIALOG, MAKEINTRESOURCE(422), all, (LONG_PTR)&seen));
  EXPECT_EQ(seen, (std::vector<WORD>{0x809, 0x40C}));
  // With no dialog 423 the callback does not run, which is why a null `param` does no harm here.
  EXPECT_FALSE(EnumResourceLanguagesA(m_main, RT_DIALOG, MAKEINTRESOURCE(423), all, 0));
  HRSRC french = FindResourceExA(m_main, RT_DIALOG, MAKEINTRESOURCE(422), 0x40C);
  ASSERT_NE(french, nullptr);
  EXPECT_EQ(LockResource(LoadResource(m_main, french)), (const void*)kDialogFr);
  // The language has to match exactly; neither of the two existing ones is offered instead of
  // 0x407.
  EXPECT_EQ(FindResourceExA(m_main, RT_DIALOG, MAKEINTRESOURCE(422), 0x407), nullptr);
}

// A language resource library built as its own shared library, found by the
// table it exports. Built from tests/fixtures/TestResourceLibrary.cpp.
TEST_F(Resources, LanguageLibraryGivesItsTableThroughItsExport) {
  const char* env = getenv("TQ_TEST_RESOURCE_LIBRARY");
  // An empty variable counts as not set, and the path in the build folder is used.
  std::string path = env && *env ? env : TQ_BINARY_DIR "/lib/libTqTestResources.so";
  if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no test resource library at " << path;

  HMODULE language = LoadLibraryA(path.c_str());
  ASSERT_NE(language, nullptr) << TqGetLastLoadError();
  EXPECT_NE(TqGetModuleResourceTable(language), nullptr);
  EXPECT_EQ(TqGetModuleFolder(language).str(), path.substr(0, path.rfind('/') + 1));
  EXPECT_NE(GetProcAddress(language, TQ_RESOURCE_TABLE_EXPORT), nullptr);

  AFX_EXTENSION_MODULE module = {};
  // The executable plays the chart library here, so its main table supplies what the language
  // library lacks.
  AfxInitExtensionModule(module, m_main);
  new CDynLinkLibrary(module);
  {
    CTqResourceHandleScope scope(language);
    CString s;
    EXPECT_TRUE(s.LoadString(2461));
    EXPECT_EQ(s, "L\xE4nge/Breite");
    EXPECT_TRUE(s.LoadString(2462));  // not translated: the library's own text
    EXPECT_EQ(s, "Projection Lines");
    // The executable has cursor 2486 as well, so this shows that the current handle is searched
    // before the chain.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(2486), RT_GROUP_CURSOR), language);
  }
  AfxTermExtensionModule(module);
  EXPECT_TRUE(FreeLibrary(language));
  // The executable exports no table: only its registered one counts.
  TqRegisterResourceTable(m_main, nullptr);
  EXPECT_EQ(TqGetModuleResourceTable(m_main), nullptr);
}
