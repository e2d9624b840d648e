// Writing to a file descriptor: every byte given, through interrupted and
// short writes (text_descriptor.cpp). The output stream and the PDF's file
// both write this way.
//
// Run state: none. Process caches: none.
#pragma once

#include <string_view>

namespace gridlay {

// Writes all of bytes to fd as they are, again after a write the system
// interrupted and on behind a short one; false when a write fails or takes
// nothing.
bool write_whole(int fd, std::string_view bytes);

}  // namespace gridlay
