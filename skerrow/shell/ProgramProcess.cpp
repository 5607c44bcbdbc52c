#include "shell/ProgramProcess.h"

#include <malloc.h>

void PrepareProgramProcess()
{
    // Mesa's software renderer frees and re-faults large buffers every frame under glibc's
    // default thresholds; keeping them mapped makes frames two to three times faster.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}
