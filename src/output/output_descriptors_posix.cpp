// The output stream's system calls on POSIX systems (output/output_descriptors.hpp).
#if !defined(_WIN32)
#include <unistd.h>

#include "output/output_descriptors.hpp"

namespace gridlay {

void use_binary_mode(int) {}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace gridlay
#endif
