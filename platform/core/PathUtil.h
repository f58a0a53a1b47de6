// Path and C run-time helpers with their Windows names.
//
// Paths use '/'; a '\' (as found in paths read from files) is accepted as a
// separator too. There are no drive letters: the drive part of a split path
// is always empty and a drive given to _makepath is put in front unchanged.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/core/WinTypes.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Splits `path` into drive (always empty), directory with its trailing
// separator, file name and extension with its dot. Each part that is not null
// receives at most its _MAX_ size (with the NUL); longer parts are truncated.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts into `path` (at least _MAX_PATH bytes): a separator is added
// after a directory that lacks one and a dot before an extension that lacks one.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// The extension of the last path component (its last dot), or the string's end.
char* PathFindExtensionA(char* path);
const char* PathFindExtensionA(const char* path);
// Replaces the extension (adding it when there is none); FALSE, and `path`
// unchanged, when the result would not fit into MAX_PATH bytes.
BOOL PathRenameExtensionA(char* path, const char* ext);
// Leaves only the last component (a trailing separator keeps its component).
void PathStripPathA(char* path);
// Removes the extension of the last component.
void PathRemoveExtensionA(char* path);
BOOL PathFileExistsA(const char* path);
// The last path component.
char* PathFindFileNameA(char* path);
const char* PathFindFileNameA(const char* path);

// _access modes.
#define TQ_ACCESS_EXISTS 0
#define TQ_ACCESS_WRITE 2
#define TQ_ACCESS_READ 4
#define TQ_ACCESS_READ_WRITE 6
// 0 when the file exists with the access asked for, -1 (errno set) otherwise.
int _access(const char* path, int mode);
int _unlink(const char* path);
// The length of the open file, -1 on error; lengths beyond 2 GiB give -1 too.
long _filelength(int fd);
int _fileno(FILE* file);
// Compare ignoring ASCII case (like the C locale).
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
