// The C interface of pset2004 over the tree of PsetTree.h. No exception leaves these functions:
// an allocation failure while loading or writing is reported like any other failure.
#include "pset2004.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>

#include "PsetTree.h"
#include "platform/core/TqFileReplacement.h"

namespace pset {
namespace {

// One failure waiting in the queue: a PSET_ERR_ code and the finished text that psetGetErrorGlb
// copies out.
struct Error {
  int code;
  std::string message;
};

// Oldest first; bounded so that a caller that never takes errors off does not grow it forever.
constexpr size_t kMaxQueuedErrors = 64;
// Being per thread, the queue needs no lock, but an error is visible only in the thread whose call
// failed: after a load on a worker thread, peeking from another thread finds nothing.
thread_local std::deque<Error> t_errors;

// The state behind a builder handle. current points into the object itself at first, so a copied
// or moved Builder would go on writing into the old one; it is created on the heap and stays
// there.
struct Builder {
  Tag tag = Tag::Builder;
  Section root{Tag::File};
  // The open section that new sections and keywords go into. It equals &root when no section is
  // open and is never null, because psetEndSection refuses to step above the root.
  Section* current = &root;
  Keyword* keyword = nullptr;  // the keyword that parameters go to
  std::string misuse;          // first out-of-order call, reported by psetWriteFile
};

// Checks a handle before it is used as a T. The tag is read through T before the real type is
// known, so tag has to lie at the same place in the handle types.
template <typename T>
bool Is(const void* handle, Tag tag) {
  return handle && static_cast<const T*>(handle)->tag == tag;
}

// A file root or a section: the nodes that hold sections and keywords.
const Section* AsNode(const void* handle) {
  if (!handle) return nullptr;
  // Both accepted tags mark a Section object, so one cast serves a file root and a nested section.
  const Tag tag = static_cast<const Section*>(handle)->tag;
  return (tag == Tag::File || tag == Tag::Section) ? static_cast<const Section*>(handle) : nullptr;
}
const Keyword* AsKeyword(const void* handle) {
  return Is<Keyword>(handle, Tag::Keyword) ? static_cast<const Keyword*>(handle) : nullptr;
}
const Param* AsParam(const void* handle) {
  return Is<Param>(handle, Tag::Param) ? static_cast<const Param*>(handle) : nullptr;
}
Builder* AsBuilder(void* handle) {
  return Is<Builder>(handle, Tag::Builder) ? static_cast<Builder*>(handle) : nullptr;
}

// Finds the instance-th node of a name through the index. With three nodes of that name, instance
// 3 gives element 2 and instance 4 gives null. The index holds pointers, so a const section still
// yields a node that can be returned as a plain handle.
template <typename T>
T* NthNamed(const NameIndex<T>& index, const char* name, int instance) {
  // Rejecting numbers below 1 here keeps the subtraction at the end from wrapping around to a huge
  // index.
  if (!name || instance < 1) return nullptr;
  const auto found = index.find(std::string_view(name));
  if (found == index.end() || instance > static_cast<int>(found->second.size())) return nullptr;
  return found->second[static_cast<size_t>(instance) - 1];
}

// How many instances of name the index holds.
template <typename T>
int CountNamed(const NameIndex<T>& index, const std::string& name) {
  const auto found = index.find(std::string_view(name));
  return found == index.end() ? 0 : static_cast<int>(found->second.size());
}

// Chains the public lookups. Each passes a null on as null, so a missing section, keyword or
// parameter needs just one test, on the result.
const Param* FindParam(void* section, const char* keyword, int keywordInstance, int paramNum) {
  return AsParam(psetParamByNum(psetKeywordByNameNum(section, keyword, keywordInstance), paramNum));
}

// Keeps the first cause, since later ones often follow from it: after a refused keyword name the
// next psetAddInt fails too, but the name is what gets reported. Nothing clears misuse, so such a
// builder can no longer be written. Returns 0 for callers to pass on.
int Misuse(Builder& builder, const std::string& what) {
  if (builder.misuse.empty()) builder.misuse = what;
  return 0;
}

// Appends the parameter that make() creates to the builder's current keyword; text is the caller's
// text argument, which must not be null.
template <typename Make>
int AddParam(void* handle, const char* text, Make make) {
  Builder* builder = AsBuilder(handle);
  if (!builder) return 0;
  if (!builder->keyword) return Misuse(*builder, "a parameter was added before any keyword of its section");
  if (!text) return Misuse(*builder, "a null text was added to keyword '" + builder->keyword->name + "'");
  try {
    // make() runs inside the try block so that running out of memory while creating the parameter
    // is caught just like running out while the list grows.
    builder->keyword->params.push_back(make());
  } catch (const std::bad_alloc&) {
    return Misuse(*builder, "out of memory");
  }
  return 1;
}

// The whole file into text; on failure false with errno telling why (a folder fails too).
bool ReadWholeFile(const char* path, std::string& text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Room for a regular file's bytes at once, not grown (and copied) chunk by chunk.
  struct stat info;
  // The size is only a hint: if fstat fails or the path is a pipe, the loop below still reads up
  // to the end.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    text.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any byte came; that is no failure, so try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, and psetLoadFile builds its message from it. A folder ends up here
      // on Linux: it can be opened for reading, but read then fails.
      const int readErrno = errno;
      close(fd);
      errno = readErrno;
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Saves the text as the whole file at path: a failed write leaves the old one.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
  CTqFileReplacement save;
  if (!save.Open(path.c_str())) {
    error = path + ": cannot open for writing: " + std::strerror(errno);
    return false;
  }
  // A short fwrite is handed to Commit as false instead of returning early, so Commit is reached
  // on both outcomes.
  if (!save.Commit(std::fwrite(text.data(), 1, text.size(), save.Stream()) == text.size())) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

// Queues an error for the calling thread. When 64 are waiting, the 65th pushes out the oldest, so
// the latest failures are the ones kept.
void PushError(int code, std::string message) {
  if (t_errors.size() >= kMaxQueuedErrors) t_errors.pop_front();
  t_errors.push_back(Error{code, std::move(message)});
}

}  // namespace pset

using namespace pset;

extern "C" {

// Reads the whole file, parses it and hands the tree to the caller. Both steps report failure by
// their result, and reportErrors decides just whether it is queued, not what is returned.
void* psetLoadFile(const char* path, int reportErrors) {
  try {
    std::string text;
    // A std::string must not be built from a null pointer, so a null path becomes an empty name.
    const std::string name = path ? path : "";
    if (!path || !ReadWholeFile(path, text)) {
      // The errno text is taken before the message is put together, as later calls could overwrite
      // errno. With a null path nothing was opened and errno would mean nothing.
      const std::string cause = path ? std::strerror(errno) : "no path given";
      if (reportErrors) PushError(PSET_ERR_OPEN, name + ": cannot read the parameter file: " + cause);
      return nullptr;
    }
    std::string error;
    std::unique_ptr<Section> root = ParseText(text, name, error);
    if (!root) {
      if (reportErrors) PushError(PSET_ERR_SYNTAX, error);
      return nullptr;
    }
    // Ownership passes to the caller here; psetClose takes it back and deletes the tree.
    return root.release();
  } catch (const std::bad_alloc&) {
    if (reportErrors) PushError(PSET_ERR_OPEN, std::string(path ? path : "") + ": out of memory");
    return nullptr;
  }
}

// Deletes file roots only. A section handle has another tag and is ignored, because its node
// belongs to the loaded tree. The handle must not be used again afterwards, not even for a second
// close.
void psetClose(void* file) {
  if (Is<Section>(file, Tag::File)) delete static_cast<Section*>(file);
}

// Accepts just a file root, unlike psetSectionByNameNum, which takes a root or a section. Given a
// root, both search the same index and return the same node.
void* psetTargetByNameNum(void* file, const char* name, int instance) {
  if (!Is<Section>(file, Tag::File)) return nullptr;
  return NthNamed(static_cast<Section*>(file)->sectionsByName, name, instance);
}

void* psetSectionByNameNum(void* node, const char* name, int instance) {
  const Section* section = AsNode(node);
  return section ? NthNamed(section->sectionsByName, name, instance) : nullptr;
}

int psetGetNoSections(void* node) {
  const Section* section = AsNode(node);
  return section ? static_cast<int>(section->sections.size()) : 0;
}

void* psetKeywordByNameNum(void* section, const char* name, int instance) {
  const Section* node = AsNode(section);
  return node ? NthNamed(node->keywordsByName, name, instance) : nullptr;
}

int psetGetNoKeywords(void* section) {
  const Section* node = AsNode(section);
  return node ? static_cast<int>(node->keywords.size()) : 0;
}

// Counts in file order across names: k = 1 is keywords[0], and k equal to the size is the last
// one.
void* psetKeywordByNum(void* section, int k) {
  const Section* node = AsNode(section);
  if (!node || k < 1 || k > static_cast<int>(node->keywords.size())) return nullptr;
  return node->keywords[k - 1];
}

// Asks the parent's index for the size of the name's group, so the cost does not grow with a walk
// over the siblings. A file root has no siblings and gives 0.
int psetGetNoInstances(void* handle) {
  if (const Keyword* keyword = AsKeyword(handle))
    return CountNamed(keyword->parent->keywordsByName, keyword->name);
  if (Is<Section>(handle, Tag::Section)) {
    const Section* section = static_cast<const Section*>(handle);
    return CountNamed(section->parent->sectionsByName, section->name);
  }
  return 0;
}

const char* psetGetName(void* handle) {
  if (const Keyword* keyword = AsKeyword(handle)) return keyword->name.c_str();
  if (Is<Section>(handle, Tag::Section)) return static_cast<const Section*>(handle)->name.c_str();
  return "";
}

int psetGetNoParams(void* keyword) {
  const Keyword* k = AsKeyword(keyword);
  return k ? static_cast<int>(k->params.size()) : 0;
}

void* psetParamByNum(void* keyword, int k) {
  const Keyword* key = AsKeyword(keyword);
  if (!key || k < 1 || k > static_cast<int>(key->params.size())) return nullptr;
  // The handle is the address of the element inside the keyword's list, so it holds only while
  // that list does not grow. The const_cast merely fits the void* interface; the getters do not
  // write through it.
  return const_cast<Param*>(&key->params[static_cast<size_t>(k) - 1]);
}

const char* psetGetString(void* param) {
  const Param* p = AsParam(param);
  return p ? p->text.c_str() : "";
}

const char* psetGetFilename(void* param) { return psetGetString(param); }

int psetGetInt(void* param) {
  const Param* p = AsParam(param);
  return p && p->IsNumber() ? p->integer : 0;
}

int psetGetBool(void* param) {
  const Param* p = AsParam(param);
  // A nan is unequal to 0.0 and so reads as true, although psetGetInt gives 0 for it.
  return p && p->IsNumber() && p->real != 0.0 ? 1 : 0;
}

// Parses the text directly as a float. Going through the stored double would round twice, which
// can end one float away from the nearest.
float psetGetFloat(void* param) {
  const Param* p = AsParam(param);
  if (!p || !p->IsNumber()) return 0.0f;
  // A float written by psetAddFloat is read back from its own digits, exactly.
  float value = 0.0f;
  const char* first = p->text.data();
  const char* last = first + p->text.size();
  // std::from_chars accepts a leading minus but not a plus, so "+2.5" has to be parsed from the 2.
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  // The digits count only if the text was consumed to its end and fits a float. Integers, bools
  // and numbers out of float range take the converted double instead.
  if (p->kind == ParamKind::Real && ec == std::errc() && end == last) return value;
  return static_cast<float>(p->real);
}

double psetGetDouble(void* param) {
  const Param* p = AsParam(param);
  return p && p->IsNumber() ? p->real : 0.0;
}

int psetGetParamInt(void* section, const char* keyword, int* value, int keywordInstance, int paramNum) {
  const Param* p = FindParam(section, keyword, keywordInstance, paramNum);
  if (!p || !p->IsNumber() || !value) return 0;
  *value = p->integer;
  return 1;
}

int psetGetParamBool(void* section, const char* keyword, int* value, int keywordInstance, int paramNum) {
  const Param* p = FindParam(section, keyword, keywordInstance, paramNum);
  if (!p || !p->IsNumber() || !value) return 0;
  *value = psetGetBool(const_cast<Param*>(p));
  return 1;
}

int psetGetParamFloat(void* section, const char* keyword, float* value, int keywordInstance, int paramNum) {
  const Param* p = FindParam(section, keyword, keywordInstance, paramNum);
  // The value pointer is tested together with the parameter, so a null one gives 0 before anything
  // is written.
  if (!p || !p->IsNumber() || !value) return 0;
  *value = psetGetFloat(const_cast<Param*>(p));
  return 1;
}

int psetGetParamDouble(void* section, const char* keyword, double* value, int keywordInstance, int paramNum) {
  const Param* p = FindParam(section, keyword, keywordInstance, paramNum);
  if (!p || !p->IsNumber() || !value) return 0;
  *value = p->real;
  return 1;
}

// Returns null for a missing parameter where psetGetString returns an empty text, so a caller can
// tell a missing parameter from an empty one.
const char* psetGetParamString(void* section, const char* keyword, int keywordInstance, int paramNum) {
  const Param* p = FindParam(section, keyword, keywordInstance, paramNum);
  return p ? p->text.c_str() : nullptr;
}

int psetPeekErrorGlb(void) { return t_errors.empty() ? PSET_OK : t_errors.front().code; }

int psetGetErrorGlb(char* message, int size) {
  // Cleared before the queue is looked at, so the caller reads an empty text when no error is
  // pending.
  if (message && size > 0) message[0] = '\0';
  if (t_errors.empty()) return PSET_OK;
  // Moved out first, because pop_front destroys the element.
  const Error error = std::move(t_errors.front());
  t_errors.pop_front();
  // The message goes through "%s" since it can hold a path or file text with percent signs.
  // snprintf cuts and terminates: with size 5, "abcdefgh" arrives as "abcd".
  if (message && size > 0) std::snprintf(message, static_cast<size_t>(size), "%s", error.message.c_str());
  return error.code;
}

void* psetCreateBuilder(void) {
  try {
    return new Builder;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// For a null or foreign handle AsBuilder gives null, and deleting null does nothing.
void psetDeleteBuilder(void* builder) { delete AsBuilder(builder); }

int psetAddSection(void* handle, const char* name) {
  Builder* builder = AsBuilder(handle);
  if (!builder) return 0;
  if (!name || !IsValidName(name)) {
    return Misuse(*builder, "invalid section name '" + std::string(name ? name : "") + "'");
  }
  // A section may sit at depth kMaxDepth but not below it. The check comes before AddSection, so a
  // refused call leaves the tree and the open section as they were.
  if (builder->current->depth + 1 > kMaxDepth) return Misuse(*builder, "sections nested too deeply");
  try {
    builder->current = builder->current->AddSection(name);
  } catch (const std::bad_alloc&) {
    return Misuse(*builder, "out of memory");
  }
  // The previous keyword belongs to the outer section; a parameter added now must fail rather than
  // land there.
  builder->keyword = nullptr;
  return 1;
}

int psetEndSection(void* handle) {
  Builder* builder = AsBuilder(handle);
  if (!builder) return 0;
  if (builder->current == &builder->root) return Misuse(*builder, "EndSection without an open section");
  builder->current = builder->current->parent;
  // The outer section's earlier keyword is not resumed, so parameters need a new psetAddKeyword
  // first.
  builder->keyword = nullptr;
  return 1;
}

int psetAddKeyword(void* handle, const char* name) {
  Builder* builder = AsBuilder(handle);
  if (!builder) return 0;
  if (!name || !IsValidName(name)) {
    // Forgetting the previous keyword keeps the parameters meant for the refused one from being
    // appended to it.
    builder->keyword = nullptr;
    return Misuse(*builder, "invalid keyword name '" + std::string(name ? name : "") + "'");
  }
  try {
    builder->keyword = builder->current->AddKeyword(name);
  } catch (const std::bad_alloc&) {
    builder->keyword = nullptr;
    return Misuse(*builder, "out of memory");
  }
  return 1;
}

int psetAddString(void* builder, const char* text) {
  // AddParam checks text for null before it calls the lambda, and calls it before returning, so
  // capturing the bare pointer is enough.
  return AddParam(builder, text, [text] { return MakeTextParam(ParamKind::String, text); });
}

int psetAddFilename(void* builder, const char* path) {
  return AddParam(builder, path, [path] { return MakeTextParam(ParamKind::Filename, path); });
}

int psetAddInt(void* builder, int value) {
  // A number has no text argument; the empty literal just satisfies AddParam's null check.
  return AddParam(builder, "", [value] { return MakeIntParam(value); });
}

int psetAddFloat(void* builder, float value) {
  return AddParam(builder, "", [value] { return MakeFloatParam(value); });
}

int psetAddDouble(void* builder, double value) {
  return AddParam(builder, "", [value] { return MakeDoubleParam(value); });
}

int psetAddBool(void* builder, int value) {
  return AddParam(builder, "", [value] { return MakeBoolParam(value != 0); });
}

// Failures are queued unconditionally, with no switch as in psetLoadFile. The tree is only read,
// so the same builder can be extended and written again.
int psetWriteFile(void* handle, const char* path) {
  Builder* builder = AsBuilder(handle);
  const std::string name = path ? path : "";
  if (!builder || !path) {
    PushError(PSET_ERR_USAGE, name + ": no builder or no path to write");
    return 0;
  }
  // Checked before any file is opened, so a misused builder leaves an existing file at path
  // untouched.
  if (!builder->misuse.empty()) {
    PushError(PSET_ERR_USAGE, name + ": not written: " + builder->misuse);
    return 0;
  }
  try {
    std::string error;
    // The complete text is built in memory before ReplaceFile runs, so a failure to format it
    // comes before the disk is touched.
    if (!ReplaceFile(name, FormatText(builder->root), error)) {
      PushError(PSET_ERR_OPEN, error);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    PushError(PSET_ERR_OPEN, name + ": out of memory");
    return 0;
  }
  return 1;
}

}  // extern "C"
