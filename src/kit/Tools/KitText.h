// Text helpers shared by the kit's stored-value, table and recipe formats.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Scripts::TamskGameKit::Tools {

// Every match of `pattern` (PCRE2 syntax, inline flags allowed) in `text`, in order, as whole-match
// texts. After an empty match the search moves on by one character. A pattern that does not compile,
// or a search that runs into the match limit, gives no (further) matches.
std::vector<std::string> RegexMatches(std::string_view pattern, std::string_view text);
// The first match of `pattern` in `text`, or the empty text when there is none.
std::string RegexFirstMatch(std::string_view pattern, std::string_view text);
// Whether `pattern` matches somewhere in `text`; false for a pattern that does not compile.
bool RegexFound(std::string_view pattern, std::string_view text);

// Cuts `text` at every `divide`; empty pieces are kept, so the result has at least one element.
std::vector<std::string> Split(std::string_view text, char divide);

// Decimal integer with optional surrounding white space and one leading sign; false on anything else
// (including overflow of int).
bool TryParseInt(std::string_view text, int& value);
// "True" or "False" in any letter case, surrounding white space allowed.
bool TryParseBool(std::string_view text, bool& value);

// Shortest text that reads back as the same float ("5", "2.5", "0.1", "1e+20").
std::string FloatToText(float value);

}  // namespace Scripts::TamskGameKit::Tools
