#pragma once
// Process-wide settings the program makes before its QApplication exists; main and the frame
// benchmark share them, so the figures are the program's own.

// Memory allocator thresholds for the software renderer's large per-frame buffers; a file-size
// limit fails writes rather than ending the process.
void PrepareProgramProcess();
