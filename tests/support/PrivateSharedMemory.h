#pragma once
// Runs a test with a private /dev/shm, so its shared-memory channels ("SharedMap1", ...) never meet
// those of another test, another build or a real partner on this machine. The test re-executes its
// own program (only that test) under `unshare -m` (as root) or `unshare -rm` (otherwise) and mounts
// a fresh tmpfs on /dev/shm inside. Processes it starts from there share that /dev/shm. When no
// namespace can be made the test fails, saying so.
//
//   TEST(Suite, Name) {
//       TOVREK_WITH_PRIVATE_SHARED_MEMORY();   // the outer process returns here; the body runs inside
//       ...
//   }
#include <sys/mount.h>

#include "support/NetworkNamespace.h"

namespace support {

constexpr const char* kShmChildVariable = "TOVREK_SHM_CHILD";

inline NamespaceOutcome EnterSharedMemoryNamespace()
{
    const char* child = std::getenv(kShmChildVariable);
    if (child && std::strcmp(child, "1") == 0) {
        if (::mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
            ADD_FAILURE() << "could not mount a private /dev/shm: " << std::strerror(errno);
            return NamespaceOutcome::Done;
        }
        return NamespaceOutcome::RunHere;
    }
    std::vector<std::string> unshare =
        ::geteuid() == 0 ? std::vector<std::string>{"unshare", "-m", "--"} : std::vector<std::string>{"unshare", "-rm", "--"};
    return RunCurrentTestUnder(unshare, kShmChildVariable, "private mount namespace");
}

}  // namespace support

#define TOVREK_WITH_PRIVATE_SHARED_MEMORY()                                                        \
    do {                                                                                           \
        if (::support::EnterSharedMemoryNamespace() == ::support::NamespaceOutcome::Done) return; \
    } while (0)
