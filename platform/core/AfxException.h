// The MFC exception family.
//
// As in MFC, exceptions are thrown as pointers to heap objects
// (`throw new CFileException(...)`, usually through an AfxThrow... helper) and
// caught as `catch (CException* e)`; the catcher ends with `e->Delete()`.
#pragma once

#include "platform/core/AfxObject.h"
#include "platform/core/AfxString.h"
#include "platform/core/MessageBox.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}

  // Frees a heap exception; one made with autoDelete FALSE stays.
  void Delete();
  // Copies the message (truncated to `maxLength` bytes with the NUL) into
  // `error`; FALSE when there is no message.
  virtual BOOL GetErrorMessage(LPSTR error, UINT maxLength, UINT* helpContext = nullptr) const;
  // Shows the message in a message box; `messageId` is the fallback text's
  // string resource when there is no message.
  virtual int ReportError(UINT type = MB_OK, UINT messageId = 0) const;

  BOOL m_bAutoDelete;

 protected:
  // The text that GetErrorMessage gives; empty for "no message".
  virtual CString _Message() const { return CString(); }
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 protected:
  CString _Message() const override { return "Out of memory."; }
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 protected:
  CString _Message() const override { return "The operation is not supported."; }
};

class CInvalidArgException : public CException {
  DECLARE_DYNAMIC(CInvalidArgException)
 protected:
  CString _Message() const override { return "Invalid argument."; }
};

// An element access of a collection outside its bounds. It is an invalid
// argument, so handlers written for CInvalidArgException catch it too.
class CIndexOutOfRangeException : public CInvalidArgException {
  DECLARE_DYNAMIC(CIndexOutOfRangeException)
 public:
  CIndexOutOfRangeException(INT_PTR index = -1, INT_PTR size = 0) : m_index(index), m_size(size) {}
  INT_PTR m_index;  // the index asked for; -1 for an invalid list position
  INT_PTR m_size;   // the number of elements at the time

 protected:
  CString _Message() const override;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

  // The cause for a C library errno value.
  static int OsErrorToException(LONG osError);

  int m_cause;
  LONG m_lOsError;  // errno, or -1
  CString m_strFileName;

 protected:
  CString _Message() const override;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema, bufferFull };
  CArchiveException(int cause = none, const char* fileName = nullptr)
      : m_cause(cause), m_strFileName(fileName) {}

  int m_cause;
  CString m_strFileName;

 protected:
  CString _Message() const override;
};

class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(HRESULT sc = E_FAIL) : m_sc(sc) {}
  HRESULT m_sc;

 protected:
  CString _Message() const override;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowIndexOutOfRangeException(INT_PTR index, INT_PTR size);
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
[[noreturn]] void AfxThrowOleException(HRESULT sc);
