#pragma once
// Numbers in every file are read and written with a decimal point, whatever the user's locale.

namespace platform {

// Sets LC_NUMERIC to "C" and leaves the other categories as they are. Call once at start, after
// anything that sets the locale from the environment (QApplication does) and before other
// threads start: setlocale is not thread-safe. Returns false when the C library refuses.
bool UseCNumericLocale();

}  // namespace platform
