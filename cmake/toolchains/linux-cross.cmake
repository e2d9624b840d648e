# The common part of the Linux cross builds: Debian's cross compiler for the
# triplet, its libraries under /usr/TRIPLET, and qemu-user running the target's
# programs there, so that CTest runs the unit tests and the golden runner runs
# the program as if on the machine itself. The Debian package made is for the
# target's Debian architecture.
macro(gridlay_linux_cross processor triplet emulator debian_architecture)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
  set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator} -L /usr/${triplet})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
endmacro()
