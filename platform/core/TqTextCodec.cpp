#include "platform/core/TqTextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

const char* IconvName(ETqEncoding encoding) {
  switch (encoding) {
    case ETqEncoding::Windows1252:
      return "WINDOWS-1252";
    case ETqEncoding::Utf8:
      return "UTF-8";
    case ETqEncoding::Utf16:
      return "UTF-16LE";
  }
  return "UTF-8";
}

// Code points travel between the two halves of a conversion as UTF-32.
constexpr const char* kWide = "UTF-32LE";
constexpr char32_t kReplacement = 0xFFFD;

bool IsUnassigned1252(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// Per-thread conversion descriptors, opened on first use: iconv_t keeps shift
// state and is not safe to share between threads.
class CDescriptors {
 public:
  ~CDescriptors() {
    for (iconv_t cd : m_decode)
      if (cd != (iconv_t)-1) iconv_close(cd);
    for (iconv_t cd : m_encode)
      if (cd != (iconv_t)-1) iconv_close(cd);
  }
  iconv_t Decoder(ETqEncoding from) { return Get(m_decode[(int)from], kWide, IconvName(from)); }
  iconv_t Encoder(ETqEncoding to) { return Get(m_encode[(int)to], IconvName(to), kWide); }

 private:
  static iconv_t Get(iconv_t& slot, const char* to, const char* from) {
    if (slot == (iconv_t)-1)
      slot = iconv_open(to, from);
    else
      iconv(slot, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return slot;
  }
  std::array<iconv_t, 3> m_decode{(iconv_t)-1, (iconv_t)-1, (iconv_t)-1};
  std::array<iconv_t, 3> m_encode{(iconv_t)-1, (iconv_t)-1, (iconv_t)-1};
};

CDescriptors& Descriptors() {
  thread_local CDescriptors descriptors;
  return descriptors;
}

// bytes -> code points; a malformed unit becomes U+FFFD and is skipped, and
// sets *malformed when given.
std::u32string Decode(std::string_view bytes, ETqEncoding from, bool* malformed = nullptr) {
  std::u32string out;
  iconv_t cd = Descriptors().Decoder(from);
  if (cd == (iconv_t)-1) return out;
  const size_t unit = from == ETqEncoding::Utf16 ? 2 : 1;
  out.resize(bytes.size() + 1);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  size_t written = 0;
  while (inLeft > 0) {
    char* dst = reinterpret_cast<char*>(out.data() + written);
    size_t dstLeft = (out.size() - written) * sizeof(char32_t);
    const size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    written = out.size() - dstLeft / sizeof(char32_t);
    if (result != (size_t)-1) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL (truncated at the end): one unit is replaced and skipped.
    if (malformed) *malformed = true;
    if (written == out.size()) out.resize(out.size() * 2);
    const unsigned byte = (unsigned char)*in;
    out[written++] = from == ETqEncoding::Windows1252 && IsUnassigned1252(byte) ? byte : kReplacement;
    const size_t skip = std::min(unit, inLeft);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(written);
  return out;
}

// code points -> bytes; a character the target cannot hold is replaced.
std::string Encode(const std::u32string& text, ETqEncoding to) {
  std::string out;
  iconv_t cd = Descriptors().Encoder(to);
  if (cd == (iconv_t)-1) return out;
  out.resize(text.size() * 4 + 4);
  char* in = reinterpret_cast<char*>(const_cast<char32_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(char32_t);
  size_t written = 0;
  while (inLeft > 0) {
    char* dst = out.data() + written;
    size_t dstLeft = out.size() - written;
    const size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    written = out.size() - dstLeft;
    if (result != (size_t)-1) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    char32_t cp = 0;
    std::memcpy(&cp, in, sizeof cp);
    std::string replacement;
    if (to == ETqEncoding::Windows1252)
      replacement.assign(1, IsUnassigned1252(cp) ? (char)cp : '?');
    else
      replacement = Encode(std::u32string(1, kReplacement), to);
    if (written + replacement.size() > out.size()) out.resize(out.size() * 2 + replacement.size());
    std::memcpy(out.data() + written, replacement.data(), replacement.size());
    written += replacement.size();
    in += sizeof(char32_t);
    inLeft -= sizeof(char32_t);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(written);
  return out;
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes)
    if ((unsigned char)c >= 0x80) return false;
  return true;
}

}  // namespace

std::string TqConvertText(std::string_view bytes, ETqEncoding from, ETqEncoding to) {
  // ASCII is the same in the two byte encodings, and Windows-1252 holds any
  // byte: the common cases need no conversion.
  if (from != ETqEncoding::Utf16 && to != ETqEncoding::Utf16 &&
      (IsAscii(bytes) || (from == ETqEncoding::Windows1252 && to == ETqEncoding::Windows1252)))
    return std::string(bytes);
  return Encode(Decode(bytes, from), to);
}

std::basic_string<uint16_t> TqToUtf16(std::string_view bytes, ETqEncoding from) {
  const std::string units = TqConvertText(bytes, from, ETqEncoding::Utf16);
  std::basic_string<uint16_t> out(units.size() / 2, 0);
  std::memcpy(out.data(), units.data(), out.size() * 2);
  return out;
}

std::string TqFromUtf16(const uint16_t* units, size_t count, ETqEncoding to) {
  if (!units || count == 0) return std::string();
  return TqConvertText(std::string_view(reinterpret_cast<const char*>(units), count * 2), ETqEncoding::Utf16,
                       to);
}

bool TqIsUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return true;
  bool malformed = false;
  Decode(bytes, ETqEncoding::Utf8, &malformed);
  return !malformed;
}

ETqEncoding TqNarrowEncoding(std::string_view bytes) {
  return TqIsUtf8(bytes) ? ETqEncoding::Utf8 : ETqEncoding::Windows1252;
}

std::string TqNarrowToUtf8(std::string_view bytes) {
  // A text found to be UTF-8 is taken as it is, not decoded a second time.
  if (TqIsUtf8(bytes)) return std::string(bytes);
  return TqConvertText(bytes, ETqEncoding::Windows1252, ETqEncoding::Utf8);
}

std::basic_string<uint16_t> TqNarrowToUtf16(std::string_view bytes) {
  return TqToUtf16(bytes, TqNarrowEncoding(bytes));
}

std::vector<TqNarrowCharacter> TqNarrowCharacters(std::string_view bytes) {
  std::vector<TqNarrowCharacter> characters;
  const bool utf8 = TqIsUtf8(bytes);
  const std::string text =
      utf8 ? std::string(bytes) : TqConvertText(bytes, ETqEncoding::Windows1252, ETqEncoding::Utf8);
  // The text is valid UTF-8 here: a character starts at every byte that is no
  // continuation byte. Each Windows-1252 byte became one character.
  for (size_t at = 0, index = 0; at < text.size(); ++index) {
    size_t end = at + 1;
    while (end < text.size() && ((unsigned char)text[end] & 0xC0) == 0x80) ++end;
    TqNarrowCharacter c;
    c.offset = utf8 ? at : index;
    c.length = utf8 ? end - at : 1;
    c.utf8.assign(text, at, end - at);
    characters.push_back(std::move(c));
    at = end;
  }
  return characters;
}
