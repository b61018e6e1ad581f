#pragma once
// How the process's allocator hands memory back to the system.

namespace brackwell::platform {

// Keeps memory that is freed for reuse instead of returning it to the system each time the
// top of a heap is free: a run that builds thousands of files one after another (each
// allocating and freeing the same buffers, such as the compressor's quarter megabyte per
// PDF stream) would otherwise take every page back from the system, zeroed, for each file.
// The process's peak memory is unchanged; it is given back at exit. For the whole process,
// from any thread.
void keepFreedMemory();

}  // namespace brackwell::platform
