#pragma once
// Numbers typed into a dialog's edits. A user whose desktop writes a decimal comma types "2,25"
// for two and a quarter: that is 2.25, never 2. Anything else that is not wholly a number is
// refused, never cut to the part that reads as one.
#include <optional>
#include <string>

namespace platform {

// The finite number the text holds, blanks around it allowed, with "." or "," as its decimal mark
// (one mark, once: "1,000.5" is refused as ambiguous); nothing when the text is not wholly one.
std::optional<double> ParseTypedNumber(const std::string& text);

// The same, except that a number too large for a double (a thousand digits, "1e400") is not
// refused but gives infinity of its sign: such a number lies beyond every range, whatever its length.
std::optional<double> ParseTypedNumberOrInfinity(const std::string& text);

// A whole number as above ("12", "12,0"), within int; nothing for a fraction or anything else.
std::optional<int> ParseTypedWholeNumber(const std::string& text);

// The log line for an entry refused: "<field>: "<typed>" is not a number; it stays <kept>" ("not a
// whole number" for a whole one).
std::string RefusedEntryText(const std::string& field, const std::string& typed, const std::string& kept,
                             bool whole = false);

}  // namespace platform
