# Cross-compiles the tool for Linux on another processor with Debian's cross
# compilers (packages g++-TRIPLE), for the processor toolchain files
# (armhf.cmake, arm64.cmake, s390x.cmake), which set TOLVANE_CROSS_TRIPLE,
# TOLVANE_DEBIAN_ARCH and CMAKE_SYSTEM_PROCESSOR before they include this
# file. The built programs run under qemu-user through qemu-run.sh, which
# finds the program's libraries in Debian's cross packages (/usr/TRIPLE).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TOLVANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOLVANE_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run.sh ${TOLVANE_CROSS_TRIPLE})
