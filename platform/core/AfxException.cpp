/*
 * Supplies the run-time class data, message texts and throw functions of the exception classes. An
 * AfxThrow function creates the exception on the heap and throws the pointer; the handler gets the
 * text through GetErrorMessage or ReportError, which both take it from _Message, and finally calls
 * Delete. File errors can first be turned from an errno value into a cause by OsErrorToException,
 * and the cause then selects the text.
 */
#include "platform/core/AfxException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// The second name is the base class that IsKindOf follows, so a test for CInvalidArgException also
// matches CIndexOutOfRangeException.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CIndexOutOfRangeException, CInvalidArgException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

void CException::Delete() {
  // The object may be gone after this line, so neither this method nor its caller may use it
  // again.
  if (m_bAutoDelete) delete this;
}

// Cuts the text to fit and always ends it with a null: a maxLength of 8 turns "Invalid collection
// position." into "Invalid". The result tells whether there is a message, even if it was cut or
// error is null.
BOOL CException::GetErrorMessage(LPSTR error, UINT maxLength, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  CString message = _Message();
  if (error && maxLength > 0) {
    // maxLength is above 0 here; with 0 the subtraction would wrap round and the copy would run
    // past the buffer.
    size_t n = std::min((size_t)message.GetLength(), (size_t)maxLength - 1);
    memcpy(error, message.GetString(), n);
    error[n] = '\0';
  }
  return message.IsEmpty() ? FALSE : TRUE;
}

// The exception's own text comes first, then the caller's messageId, then a fixed sentence.
int CException::ReportError(UINT type, UINT messageId) const {
  CString message = _Message();
  if (!message.IsEmpty()) return AfxMessageBox(message, type);
  if (messageId != 0) return AfxMessageBox(messageId, type);
  return AfxMessageBox("An unsupported operation was attempted.", type);
}

CString CIndexOutOfRangeException::_Message() const {
  CString text;
  // CList reports a null POSITION or an empty list as index -1 and size 0, where numbers would
  // tell the user nothing. Index 0 in an empty array still gets the text with numbers.
  if (m_index < 0 && m_size == 0) {
    text = "Invalid collection position.";
  } else {
    text.Format("Index %lld is out of range (size %lld).", (long long)m_index, (long long)m_size);
  }
  return text;
}

// Expects an errno value. EINVAL becomes badSeek whichever call reported it, and values not listed
// become genericException.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case ESPIPE:
    case EINVAL:
      return badSeek;
    case EIO:
      return hardIO;
    case ETXTBSY:
    case EBUSY:
      return sharingViolation;
    case EWOULDBLOCK:
      return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return diskFull;
    default:
      return genericException;
  }
}

CString CFileException::_Message() const {
  // The cause is the index into this table, so the order of the texts has to follow the enum from
  // none to endOfFile.
  static const char* const kTexts[] = {"No error occurred",
                                       "An unspecified error occurred",
                                       "The file could not be found",
                                       "The path is invalid",
                                       "Too many files are open",
                                       "Access to the file was denied",
                                       "The file handle is invalid",
                                       "The current directory cannot be removed",
                                       "The directory is full",
                                       "The seek position is invalid",
                                       "A hardware I/O error occurred",
                                       "The file is in use by another process",
                                       "A region of the file is locked",
                                       "The disk is full",
                                       "The end of the file was reached"};
  // A cause outside the table gets the general text instead of reading past the array.
  int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
  CString text(kTexts[cause]);
  if (!m_strFileName.IsEmpty()) text += CString(": ") + m_strFileName;
  // The system's text is added only for a real errno value. With fileNotFound, ENOENT and the name
  // a.avi the result is "The file could not be found: a.avi (No such file or directory)."
  if (m_lOsError > 0) text.AppendFormat(" (%s)", strerror(m_lOsError));
  text += ".";
  return text;
}

CString CArchiveException::_Message() const {
  static const char* const kTexts[] = {"No error occurred",
                                       "An unspecified archive error occurred",
                                       "The archive was written to while loading",
                                       "The end of the archive was reached",
                                       "The archive was read from while storing",
                                       "The archive has an invalid format",
                                       "The archive holds an unexpected object class",
                                       "The archive holds an object of an unsupported version",
                                       "The archive buffer is full"};
  // The same bounds rule as for file errors, with bufferFull as the last entry.
  int cause = (m_cause >= none && m_cause <= bufferFull) ? m_cause : genericException;
  CString text(kTexts[cause]);
  if (!m_strFileName.IsEmpty()) text += CString(": ") + m_strFileName;
  text += ".";
  return text;
}

CString COleException::_Message() const {
  CString text;
  text.Format("OLE error 0x%08X.", (unsigned)m_sc);
  return text;
}

// These functions throw pointers, so a handler has to catch CException* or a derived pointer;
// catching by reference does not match.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowIndexOutOfRangeException(INT_PTR index, INT_PTR size) {
  throw new CIndexOutOfRangeException(index, size);
}
void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, const char* fileName) {
  throw new CArchiveException(cause, fileName);
}
void AfxThrowOleException(HRESULT sc) { throw new COleException(sc); }
