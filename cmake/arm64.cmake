# Cross-compiles the tool for Debian's arm64 (aarch64-linux-gnu); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOLVANE_CROSS_TRIPLE aarch64-linux-gnu)
set(TOLVANE_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
