#include "platform/TypedNumber.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>

namespace platform {

namespace {

std::optional<double> ParseNumber(const std::string& text, bool overflowIsInfinity)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    std::string number = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Digits, signs, one decimal mark and an exponent only: no hexadecimal, "inf" or "nan".
    if (number.find_first_not_of("0123456789+-.,eE") != std::string::npos) return std::nullopt;
    const size_t commas = static_cast<size_t>(std::count(number.begin(), number.end(), ','));
    const size_t points = static_cast<size_t>(std::count(number.begin(), number.end(), '.'));
    if (commas + points > 1) return std::nullopt;
    if (commas == 1) number[number.find(',')] = '.';
    // Read with the C library's decimal point, which the program keeps at ".".
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || *end != '\0') return std::nullopt;
    // Only digits reach strtod, so a value that is not finite is one too large for a double.
    if (!std::isfinite(value) && !overflowIsInfinity) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseTypedNumber(const std::string& text) { return ParseNumber(text, false); }

std::optional<double> ParseTypedNumberOrInfinity(const std::string& text) { return ParseNumber(text, true); }

std::optional<int> ParseTypedWholeNumber(const std::string& text)
{
    const std::optional<double> value = ParseTypedNumber(text);
    if (!value || *value != std::trunc(*value) || *value < -2147483648.0 || *value > 2147483647.0) return std::nullopt;
    return static_cast<int>(*value);
}

std::string RefusedEntryText(const std::string& field, const std::string& typed, const std::string& kept, bool whole)
{
    const std::string shown = typed.size() > 40 ? typed.substr(0, 40) + "..." : typed;
    return field + ": \"" + shown + "\" is not a " + (whole ? "whole number" : "number") + "; it stays " + kept;
}

}  // namespace platform
