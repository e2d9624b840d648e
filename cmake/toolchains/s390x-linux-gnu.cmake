# Cross build for IBM Z Linux, a big-endian machine, with Debian's cross
# compiler (g++-s390x-linux-gnu); the tests run under qemu-user (qemu-user).
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
gridlay_linux_cross(s390x s390x-linux-gnu qemu-s390x s390x)
