/*
 * Covers the two ways a message box gets its answer. The default handler writes caption and text
 * to standard error and returns the default button, which the first test checks by capturing that
 * stream. A handler set with TqSetMessageBoxHandler receives the box instead and its return value
 * becomes the answer, which the second test checks through g_shown. That test puts the earlier
 * handler back at its end, because the first one relies on the default.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/AfxException.h"
#include "platform/core/MessageBox.h"

namespace {

struct Shown {
  std::string text;
  std::string caption;
  UINT type = 0;
  UINT help = 0;
  int calls = 0;
};
// The handler is a plain function with no context argument, so it passes what it saw to the test
// through this global.
Shown g_shown;

int Record(const char* text, const char* caption, UINT type, UINT help) {
  g_shown.text = text;
  // AfxMessageBox gives no caption, and a std::string must not be assigned from a null pointer.
  g_shown.caption = caption ? caption : "(null)";
  g_shown.type = type;
  g_shown.help = help;
  ++g_shown.calls;
  // MB_OKCANCEL has no Retry button, so getting IDRETRY back from such a box proves that the
  // answer came from here.
  return IDRETRY;
}

}  // namespace

TEST(MessageBox, DefaultAnswersWithTheDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const Case& c : cases) {
    // Captured anew for each row, so that `err` holds the output of one box only.
    testing::internal::CaptureStderr();
    int answer = AfxMessageBox("Could not create shape file /x.shp", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << std::hex << c.type;
    EXPECT_EQ(err, "Could not create shape file /x.shp\n");
  }
  // Text goes out as UTF-8, after the caption.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr,
                        "10\xB0"
                        "C",
                        "Chart", MB_YESNO),
            IDYES);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Chart: 10\xC2\xB0"
            "C\n");
}

TEST(MessageBox, AHostHandlerReceivesEveryBox) {
  TqMessageBoxHandler previous = TqSetMessageBoxHandler(Record);
  EXPECT_EQ(AfxMessageBox("a", MB_OKCANCEL | MB_ICONERROR, 77), IDRETRY);
  EXPECT_EQ(g_shown.text, "a");
  EXPECT_EQ(g_shown.caption, "(null)");
  EXPECT_EQ(g_shown.type, MB_OKCANCEL | MB_ICONERROR);
  EXPECT_EQ(g_shown.help, 77u);
  MessageBoxA(nullptr, "b", "cap", MB_OK);
  EXPECT_EQ(g_shown.caption, "cap");

  // An exception's report is a message box too.
  CFileException e(CFileException::fileNotFound, -1, "/data/x.dfs2");
  // The exception lives on the stack, so it must not be marked for automatic deletion.
  e.m_bAutoDelete = FALSE;
  e.ReportError();
  EXPECT_NE(g_shown.text.find("/data/x.dfs2"), std::string::npos);
  // Two direct boxes and the exception's report.
  EXPECT_EQ(g_shown.calls, 3);

  // The setter returns the handler it replaces, so one call both restores the old one and shows
  // that Record was still in place.
  EXPECT_EQ(TqSetMessageBoxHandler(previous), Record);
  EXPECT_EQ(kTqUnattendedDialogResult, IDCANCEL);
}
