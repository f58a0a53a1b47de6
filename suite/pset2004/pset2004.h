// pset2004: the suite's parameter files.
//
// A parameter file is a tree. Its top level holds sections (a top-level section is also called a
// target); a section holds keywords and nested sections, in order; a keyword has a name and a list
// of parameters (string, file name, int, float, double or bool). Names may repeat: the n-th
// instance of a name is found by number, counted from 1. The text syntax is in FORMAT.md.
//
// Handles are opaque pointers. A loaded file and every section, keyword and parameter handle taken
// from it stay valid until psetClose(file). A null handle (or a handle of the wrong kind) given to
// a lookup or getter yields null, 0, 0.0, false or an empty text, never a failure.
//
// Writing goes through a builder: psetAddSection opens a section (nested in the open one, if any),
// psetAddKeyword starts a keyword in it, psetAdd<Type> appends parameters to that keyword, and
// psetEndSection closes the section. psetWriteFile stores the tree.
//
// Errors of loading and writing (file, line and what was expected) go to a per-thread error queue:
// psetPeekErrorGlb tells whether one is pending, psetGetErrorGlb takes the oldest off.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the error queue.
enum {
  PSET_OK = 0,
  PSET_ERR_OPEN = 1,    // the file cannot be opened, read or written
  PSET_ERR_SYNTAX = 2,  // the file does not follow the syntax (the message names file and line)
  PSET_ERR_USAGE = 3    // a builder was used out of order (for example a parameter before a keyword)
};

// ---- Reading ----

// Loads a parameter file. Returns the file handle, or null when the file cannot be read or has a
// syntax error. With reportErrors non-zero the failure is also queued (psetPeekErrorGlb); with 0
// the caller only sees the null handle and nothing is queued.
void* psetLoadFile(const char* path, int reportErrors);
// Frees a loaded file and every handle taken from it. A null handle does nothing.
void psetClose(void* file);

// The instance-th (from 1) top-level section named name of a loaded file; null when missing.
void* psetTargetByNameNum(void* file, const char* name, int instance);
// The instance-th (from 1) section named name directly under node (a loaded file or a section).
void* psetSectionByNameNum(void* node, const char* name, int instance);
// Number of sections directly under node (a loaded file or a section), whatever their names.
int psetGetNoSections(void* node);
// The instance-th (from 1) keyword named name of a section (or of a file's top level).
void* psetKeywordByNameNum(void* section, const char* name, int instance);
// Number of keywords of a section (or of a file's top level), whatever their names.
int psetGetNoKeywords(void* section);
// The k-th (from 1) keyword of a section, whatever its name; null when k is out of range.
void* psetKeywordByNum(void* section, int k);
// For a keyword: how many keywords of its name its section holds. For a section: how many
// sections of its name its parent holds. 0 for a null handle.
int psetGetNoInstances(void* handle);
// Name of a section or keyword; empty text for a null handle.
const char* psetGetName(void* handle);

// Number of parameters of a keyword.
int psetGetNoParams(void* keyword);
// The k-th (from 1) parameter of a keyword; null when out of range.
void* psetParamByNum(void* keyword, int k);

// Getters of one parameter. Numbers convert between int, float, double and bool (a number is true
// when non-zero; a double is truncated towards zero and clamped to the int range). A string or
// file name reads as 0 through the number getters; psetGetString gives any parameter's text
// (a number as written). Texts stay valid until the file is closed; callers copy them at once.
const char* psetGetString(void* param);
const char* psetGetFilename(void* param);
int psetGetInt(void* param);
int psetGetBool(void* param);
float psetGetFloat(void* param);
double psetGetDouble(void* param);

// Shortcuts: parameter paramNum of the keywordInstance-th keyword named keyword in section.
// Return 1 and set *value when that parameter exists and has the asked kind (a number for the
// number forms); else return 0 and leave *value unchanged.
int psetGetParamInt(void* section, const char* keyword, int* value, int keywordInstance, int paramNum);
int psetGetParamBool(void* section, const char* keyword, int* value, int keywordInstance, int paramNum);
int psetGetParamFloat(void* section, const char* keyword, float* value, int keywordInstance, int paramNum);
int psetGetParamDouble(void* section, const char* keyword, double* value, int keywordInstance, int paramNum);
// The text of the parameter (see psetGetString), valid until the file is closed; null when missing.
const char* psetGetParamString(void* section, const char* keyword, int keywordInstance, int paramNum);

// Error queue of the calling thread. Peek returns the code of the oldest pending error (0 when
// none) without removing it. Get removes it, returns its code and copies its message (file, line,
// cause) into message (at most size bytes including the terminating zero; message may be null).
int psetPeekErrorGlb(void);
int psetGetErrorGlb(char* message, int size);

// ---- Writing ----

// A new, empty builder. Delete it with psetDeleteBuilder.
void* psetCreateBuilder(void);
void psetDeleteBuilder(void* builder);

// Each returns 1 on success and 0 when the builder is null or used out of order; a misuse is
// remembered and makes psetWriteFile fail.
int psetAddSection(void* builder, const char* name);
int psetEndSection(void* builder);
int psetAddKeyword(void* builder, const char* name);
int psetAddString(void* builder, const char* text);
int psetAddFilename(void* builder, const char* path);
int psetAddInt(void* builder, int value);
int psetAddFloat(void* builder, float value);
int psetAddDouble(void* builder, double value);
int psetAddBool(void* builder, int value);

// Writes the builder's tree to path (replacing the file as a whole, never leaving half a file).
// Sections still open are written as closed. Returns 1 on success; 0 on failure with an error
// queued. The builder stays usable.
int psetWriteFile(void* builder, const char* path);

#ifdef __cplusplus
}  // extern "C"

#include "platform/core/AfxString.h"

// C++ forms of the parameter shortcut, as readers call it: psetGetParam(section, "Name", value, 1, 1).
inline int psetGetParam(void* section, const char* keyword, int& value, int keywordInstance, int paramNum) {
  return psetGetParamInt(section, keyword, &value, keywordInstance, paramNum);
}
inline int psetGetParam(void* section, const char* keyword, bool& value, int keywordInstance, int paramNum) {
  int v = 0;
  if (!psetGetParamBool(section, keyword, &v, keywordInstance, paramNum)) return 0;
  value = v != 0;
  return 1;
}
inline int psetGetParam(void* section, const char* keyword, float& value, int keywordInstance, int paramNum) {
  return psetGetParamFloat(section, keyword, &value, keywordInstance, paramNum);
}
inline int psetGetParam(void* section, const char* keyword, double& value, int keywordInstance,
                        int paramNum) {
  return psetGetParamDouble(section, keyword, &value, keywordInstance, paramNum);
}
inline int psetGetParam(void* section, const char* keyword, CString& value, int keywordInstance,
                        int paramNum) {
  const char* text = psetGetParamString(section, keyword, keywordInstance, paramNum);
  if (!text) return 0;
  value = text;
  return 1;
}
#endif
