// Message boxes without a screen.
//
// Every message box of the libraries goes to one handler. A host that has a
// user interface installs its own with TqSetMessageBoxHandler; the default
// writes the text to standard error and answers with the box's default button,
// so unattended runs never block.
#pragma once

#include "platform/core/WinTypes.h"

// Buttons (low four bits of the type).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
// Default button (which of the buttons answers when nobody chooses).
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

// Answers of message boxes and dialogs.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// What a dialog that needs a person answers here: nobody is there to press OK.
constexpr int kTqUnattendedDialogResult = IDCANCEL;

// The button that answers a box of `type` when nobody chooses: the button
// selected by MB_DEFBUTTONn, or the first one when there are fewer buttons.
int TqDefaultMessageBoxButton(UINT type);

// A host's message box: the text and caption (Windows-1252, caption may be
// null), the MB_* type and the help context id; returns an ID* answer.
typedef int (*TqMessageBoxHandler)(const char* text, const char* caption, UINT type, UINT helpId);

// Installs `handler` (null puts the default back); returns the previous one.
TqMessageBoxHandler TqSetMessageBoxHandler(TqMessageBoxHandler handler);

// The default handler: the caption and text to standard error (as UTF-8), then
// the default button.
int TqDefaultMessageBoxHandler(const char* text, const char* caption, UINT type, UINT helpId);

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// Loads string resource `promptId` from the current resource handle and shows
// it; the id doubles as the help context when helpId is (UINT)-1.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
