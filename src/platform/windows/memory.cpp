#include "platform/memory.h"

namespace brackwell::platform {

// The Windows heap keeps freed memory for reuse by itself.
void keepFreedMemory() {}

}  // namespace brackwell::platform
