// The form in which the XML track file holds a name (engine, projection, class
// name, variable code and description) that XML cannot carry as it is: a
// control character XML 1.0 forbids even as a character reference, the
// noncharacters U+FFFE and U+FFFF, or white space at either end (which a
// reader trims). Such a name is written with the escape sequences of the
// text formats (\a \b \t \n \v \f \r, or \x and two hexadecimal digits, and a
// backslash as \\) and its element carries the attribute escaped="1", so
// that the reader undoes exactly these escapes there and nowhere else: every
// other name, and every file written before, reads as it always did.
#pragma once

#include <string>

namespace TRK {

inline constexpr const char kEscapedAttribute[] = "escaped";

// Whether the name needs the escaped form.
bool NameNeedsEscapes(const std::string& name);
// The escaped form of a name (before the XML escaping that every text gets).
std::string EscapeName(const std::string& name);
// The name an escaped form stands for; a backslash that starts no escape
// sequence stands for itself.
std::string UnescapeName(const std::string& text);

}  // namespace TRK
