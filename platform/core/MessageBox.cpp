/*
 * Sends message boxes from three entry points through Show to one process-wide handler, or to the
 * default one when none is installed. The default prints to standard error and lets
 * TqDefaultMessageBoxButton pick the answer from the type bits, so it never waits for input.
 */
#include "platform/core/MessageBox.h"

#include <atomic>
#include <cstdio>

#include "platform/core/AfxString.h"

namespace {

std::atomic<TqMessageBoxHandler> g_handler{nullptr};

int Show(const char* text, const char* caption, UINT type, UINT helpId) {
  // Loaded once into a local, so a handler change on another thread cannot slip a null in between
  // the test and the call.
  TqMessageBoxHandler handler = g_handler.load();
  if (!handler) handler = TqDefaultMessageBoxHandler;
  return handler(text ? text : "", caption, type, helpId);
}

}  // namespace

int TqDefaultMessageBoxButton(UINT type) {
  // Indexed by the button bits of the type. Shorter rows repeat a button as filler, which
  // kButtonCount keeps out of reach.
  static const int kButtons[][3] = {{IDOK, IDOK, IDOK},
                                    {IDOK, IDCANCEL, IDCANCEL},
                                    {IDABORT, IDRETRY, IDIGNORE},
                                    {IDYES, IDNO, IDCANCEL},
                                    {IDYES, IDNO, IDNO},
                                    {IDRETRY, IDCANCEL, IDCANCEL},
                                    {IDCANCEL, IDTRYAGAIN, IDCONTINUE}};
  static const int kButtonCount[] = {1, 2, 3, 3, 2, 2, 3};
  UINT kind = type & MB_TYPEMASK;
  if (kind > 6) kind = 0;
  // MB_YESNO with MB_DEFBUTTON2 gives row 4, column 1: IDNO.
  int which = (int)((type & MB_DEFMASK) >> 8);
  if (which >= kButtonCount[kind]) which = 0;
  return kButtons[kind][which];
}

TqMessageBoxHandler TqSetMessageBoxHandler(TqMessageBoxHandler handler) {
  return g_handler.exchange(handler);
}

int TqDefaultMessageBoxHandler(const char* text, const char* caption, UINT type, UINT) {
  std::string line;
  if (caption && *caption) line = TqAnsiToUtf8(caption) + ": ";
  line += TqAnsiToUtf8(text ? text : "");
  fprintf(stderr, "%s\n", line.c_str());
  return TqDefaultMessageBoxButton(type);
}

int AfxMessageBox(const char* text, UINT type, UINT helpId) { return Show(text, nullptr, type, helpId); }

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
  CString text;
  text.LoadString(promptId);
  return Show(text, nullptr, type, helpId == (UINT)-1 ? promptId : helpId);
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  return Show(text, caption, type, 0);
}
