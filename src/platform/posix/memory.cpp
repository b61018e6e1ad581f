#include "platform/memory.h"

#include <malloc.h>

namespace brackwell::platform {

void keepFreedMemory() {
#if defined(__GLIBC__)
    // glibc trims a heap once 128 KiB at its top are free; fixing that threshold also fixes
    // the size from which blocks get a mapping of their own, which glibc otherwise raises as
    // large blocks are freed, so both are set.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace brackwell::platform
