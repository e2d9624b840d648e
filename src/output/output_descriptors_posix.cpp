// The output stream's system calls on POSIX systems (output/output_descriptors.hpp).
#if !defined(_WIN32)
#include <unistd.h>

#include "output/output_descriptors.hpp"

namespace gridlay {

void use_binary_mode(int) {}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool console_shows_utf8(bool locale_utf8) { return locale_utf8; }

}  // namespace gridlay
#endif
