# Cross-compiles the tool for Debian's s390x (s390x-linux-gnu); see linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TOLVANE_CROSS_TRIPLE s390x-linux-gnu)
set(TOLVANE_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
