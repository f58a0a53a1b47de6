/*
 * Provides Windows-style path and file calls on top of POSIX. The path functions treat both '/'
 * and '\\' as separators and share LastComponent and Extension, so an extension is looked for only
 * after the last separator. The file calls pass on to stat, access, unlink and fstat, with errno
 * set on failure.
 */
#include "platform/core/PathUtil.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The start of the last component of `path`.
const char* LastComponent(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p) {
    if (IsSeparator(*p)) last = p + 1;
  }
  return last;
}

// The dot of the extension of the last component, or its end.
const char* Extension(const char* path) {
  const char* name = LastComponent(path);
  // The last dot wins, and a leading dot counts: ".profile" is all extension. A dot in a directory
  // name is not seen, so "a.b/c" has none.
  const char* dot = strrchr(name, '.');
  return dot ? dot : name + strlen(name);
}

// Capacity includes the NUL; longer parts are cut without notice. A null out means that the caller
// does not want this part.
void CopyPart(char* out, size_t capacity, const char* begin, const char* end) {
  if (!out) return;
  size_t n = std::min((size_t)(end - begin), capacity - 1);
  memcpy(out, begin, n);
  out[n] = '\0';
}

}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* end = path + strlen(path);
  const char* name = LastComponent(path);
  const char* dot = Extension(path);
  // The range is empty, so drive always comes back as "". A prefix such as "C:" stays in dir or in
  // the name.
  CopyPart(drive, _MAX_DRIVE, path, path);
  // "dir/a.tar.gz" splits into "dir/", "a.tar" and ".gz"; the separator and the dot stay with
  // their parts.
  CopyPart(dir, _MAX_DIR, path, name);
  CopyPart(fname, _MAX_FNAME, name, dot);
  CopyPart(ext, _MAX_EXT, dot, end);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (!path) return;
  // Built apart from path, so the inputs may overlap the output, which must hold _MAX_PATH bytes.
  std::string out;
  if (drive) out += drive;
  if (dir && *dir) {
    out += dir;
    if (!IsSeparator(out.back())) out += '/';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != '.') out += '.';
    out += ext;
  }
  CopyPart(path, _MAX_PATH, out.data(), out.data() + out.size());
}

char* PathFindExtensionA(char* path) { return path ? const_cast<char*>(Extension(path)) : nullptr; }
const char* PathFindExtensionA(const char* path) { return path ? Extension(path) : nullptr; }

char* PathFindFileNameA(char* path) { return path ? const_cast<char*>(LastComponent(path)) : nullptr; }
const char* PathFindFileNameA(const char* path) { return path ? LastComponent(path) : nullptr; }

// Writes ext as given, so it must bring its own dot; a name without an extension gets it appended.
// If the result and its NUL would exceed MAX_PATH, path stays unchanged.
BOOL PathRenameExtensionA(char* path, const char* ext) {
  if (!path || !ext) return FALSE;
  char* dot = PathFindExtensionA(path);
  if ((size_t)(dot - path) + strlen(ext) >= MAX_PATH) return FALSE;
  strcpy(dot, ext);
  return TRUE;
}

void PathStripPathA(char* path) {
  if (!path) return;
  size_t length = strlen(path);
  // A trailing separator belongs to the last component ("a/b/" gives "b/").
  size_t end = length;
  if (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t start = end;
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  // For "a/b/", end is 3 and start is 2, so 4 - 2 + 1 = 3 bytes move: "b/" and the NUL. The ranges
  // can overlap, hence memmove.
  memmove(path, path + start, length - start + 1);
}

void PathRemoveExtensionA(char* path) {
  // Without an extension this just rewrites the terminating NUL.
  if (path) *PathFindExtensionA(path) = '\0';
}

// True for directories too; a symbolic link counts only if its target exists.
BOOL PathFileExistsA(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 ? TRUE : FALSE;
}

int _access(const char* path, int mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int how = F_OK;
  if (mode & TQ_ACCESS_WRITE) how |= W_OK;
  if (mode & TQ_ACCESS_READ) how |= R_OK;
  return access(path, how);
}

int _unlink(const char* path) { return unlink(path); }

long _filelength(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  // Sizes above INT_MAX fail with EFBIG, even where long could hold them.
  if (st.st_size > INT_MAX) {
    errno = EFBIG;
    return -1;
  }
  return (long)st.st_size;
}

int _fileno(FILE* file) { return fileno(file); }

// Folds ASCII letters only. The sign of the result gives the order, and both pointers must be
// non-null.
int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Stops at count or at a common NUL, whichever comes first: "ABx" and "aby" are equal for count 2.
// A count of 0 gives 0 without reading either string.
int _strnicmp(const char* a, const char* b, size_t count) {
  for (; count > 0; --count, ++a, ++b) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}
