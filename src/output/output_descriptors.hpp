// The system's calls of the output stream, one file for each system:
// output_descriptors_posix.cpp and output_descriptors_windows.cpp.
// The bytes reach the descriptor as they are: the stream has made every line
// end itself. On Windows the C runtime would make each LF a CR LF once more,
// so the descriptors written go to binary mode first.
#pragma once

namespace gridlay {

void use_binary_mode(int fd);
bool is_terminal(int fd);
// Whether a terminal shows UTF-8: the console's output code page on
// Windows, the locale elsewhere (locale_utf8).
bool console_shows_utf8(bool locale_utf8);

}  // namespace gridlay
