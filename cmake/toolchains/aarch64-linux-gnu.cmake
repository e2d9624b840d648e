# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); the tests run under qemu-user (qemu-user).
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
gridlay_linux_cross(aarch64 aarch64-linux-gnu qemu-aarch64 arm64)
