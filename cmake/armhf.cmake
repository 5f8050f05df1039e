# Cross-compiles the tool for Debian's armhf (arm-linux-gnueabihf); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TOLVANE_CROSS_TRIPLE arm-linux-gnueabihf)
set(TOLVANE_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
