/*
 * Switches number formatting alone; a null from setlocale means refusal.
 */
#include "platform/Locale.h"

#include <clocale>

namespace platform {

bool UseCNumericLocale() { return std::setlocale(LC_NUMERIC, "C") != nullptr; }

}  // namespace platform
