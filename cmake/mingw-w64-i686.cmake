# Cross-compiles for 32-bit Windows with Debian's mingw-w64: the DLLs that a 32-bit host
# loads. Their programs run under Wine's 32-bit side (wine32).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
# Doubles in SSE2 registers, as on 64-bit: the x87 unit's wider registers would round sums
# and products differently from the 64-bit and Linux builds. Windows calls back with a stack
# aligned to 4 bytes only, so functions that keep SSE values on it realign it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
