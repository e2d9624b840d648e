// The output stream's system calls on Windows (output/output_descriptors.hpp).
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "output/output_descriptors.hpp"

namespace gridlay {

void use_binary_mode(int fd) { _setmode(fd, _O_BINARY); }

bool is_terminal(int fd) { return _isatty(fd) != 0; }

// The locale's variables mean nothing to a console: its code page decides.
bool console_shows_utf8(bool) { return GetConsoleOutputCP() == CP_UTF8; }

}  // namespace gridlay
#endif
