#include "shell/ProgramProcess.h"

#include <malloc.h>

#include <csignal>

void PrepareProgramProcess()
{
    // Mesa's software renderer frees and re-faults large buffers every frame under glibc's
    // default thresholds; keeping them mapped makes frames two to three times faster.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // A file that reaches the user's file-size limit fails its write, which is reported like a
    // full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
}
