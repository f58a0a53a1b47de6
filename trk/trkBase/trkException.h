// The exception of the particle-track library.
//
// The message is built once, in the constructor:
//   TRK Exception '<message>'[ in <file>][ line <n>][ function <fn>][ (<detail>)]
// The file, function and detail texts are copied: throwing sites often pass
// texts that die with the stack frame (an SQL error message, a what() text).
#pragma once

#include <exception>
#include <string>

class trkException : public std::exception {
 public:
  trkException(const char* message, const char* file = "", int line = -1, const char* function = "",
               const char* detail = "");
  trkException(const trkException& other);
  trkException& operator=(const trkException& other);
  ~trkException() override;

  const char* what() const noexcept override;

  const char* GetFile() const { return m_File.c_str(); }
  int GetLine() const { return m_Line; }
  const char* GetFunction() const { return m_Function.c_str(); }
  const char* GetDetail() const { return m_Detail.c_str(); }

 private:
  std::string m_File;
  int m_Line;  // -1: none
  std::string m_Function;
  std::string m_Detail;
  std::string m_Message;  // the built text that what() returns
};

// A file another program holds busy for longer than the library waits: the C
// interface answers it with "file already in use".
class trkFileInUse : public trkException {
 public:
  using trkException::trkException;
};

// Throws a trkException naming this source file and line.
#define TRK_THROW(message, function) throw trkException((message), __FILE_NAME__, __LINE__, (function))
