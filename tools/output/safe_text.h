#pragma once
// Text read from a data file may hold any bytes: a title written by a
// spreadsheet in Latin-1, a registration with a control character. What the
// programs write for a person or for another program holds valid UTF-8 and,
// where it is shown, no control characters. A text that is not valid UTF-8
// declares nothing else, so it is read as Latin-1, which every byte is: no
// letter is lost on the way.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmor::output {

// Offset of the first byte that does not belong to valid UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF are not valid), or npos.
std::size_t firstInvalidUtf8(std::string_view text);
inline bool isUtf8(std::string_view text) { return firstInvalidUtf8(text) == std::string_view::npos; }

// The text with each byte that does not belong to valid UTF-8 read as the
// Latin-1 character of its value; valid UTF-8 stays as it is.
std::string utf8Text(std::string_view text);

// Whether the text, read as utf8Text reads it, holds a control character:
// U+0000 to U+001F, U+007F or U+0080 to U+009F.
bool hasControlCharacter(std::string_view text);

// utf8Text with every control character shown as an escape (\t, \n, \r,
// else \xNN), so that it can go to a terminal, a CSV field or an XML text
// without acting on it or breaking it. A backslash stays as it is.
std::string printableText(std::string_view text);

// JSON text with DEL and U+0080 to U+009F escaped (\u007f), which a JSON
// writer leaves raw and a terminal may act on. Outside strings JSON holds
// only ASCII, so the text is changed only inside strings.
std::string escapeRawControls(std::string text);

// A short description of what is wrong with a text shown to the user, or
// empty: "is not valid UTF-8 (byte 12)", "holds a control character (\x07)".
std::string textProblem(std::string_view text);

}  // namespace velmor::output
