#pragma once
// The "-debug" trace: traced units write "<build stamp>:<file>:<line>:" and the text to
// "Debug.txt", one flushed line each. Off until the program opens the file.
#include <string>

// False, with *error naming the file and saying why, when it cannot be created or is no regular
// file of its own (see platform::OpenLineFile).
bool OpenTraceFile(const std::string& path, std::string* error = nullptr);
void CloseTraceFile();
bool IsTraceOn();
void TraceLine(const char* stamp, const char* file, int line, const char* text);

#define TOVREK_TRACE(text)                                                   \
    do {                                                                     \
        if (IsTraceOn()) TraceLine(__DATE__ " " __TIME__, __FILE__, __LINE__, (text)); \
    } while (0)
