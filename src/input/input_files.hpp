// The system's file calls, one file for each system: input_files_posix.cpp
// and input_files_windows.cpp. The input stream (input_stream.cpp) reads
// every file through them.
// A file is read through a descriptor as raw bytes: the stream itself drops
// the CRs and ends the text at 0x1A. On Windows the descriptor is binary, so
// that the C runtime does neither; the name is UTF-16 for the wide-character
// API when it is UTF-8 outside (names_are_utf8), else bytes of the ANSI code
// page. Everywhere a directory opens and then fails to read with EISDIR, and
// a failure leaves its reason in errno.
#pragma once

#include <cstddef>
#include <span>

namespace gridlay {

// The longest file name the stream opens, in bytes.
constexpr std::size_t file_name_max = 4095;

// The most bytes asked of one read: what the system's call takes at once.
constexpr std::size_t read_call_max = 1u << 30;

// A descriptor for reading name, or -1 with errno; name_is_utf8: the name
// is UTF-8 (names_are_utf8), else bytes of the system's own code page.
int open_descriptor(const char* name, bool name_is_utf8);
// Up to room bytes into out: the count, 0 at the end, -1 with errno.
long read_descriptor(int fd, char* out, std::size_t room);
void close_descriptor(int fd);
// Standard input, read as the files are.
int standard_input_descriptor();
// A temporary file of no name, open for writing and reading, which goes
// when it is closed; -1 with errno.
int open_temporary_descriptor();
// Writes all of bytes[0 .. size); false with errno.
bool write_descriptor(int fd, const char* bytes, std::size_t size);
// Back to the file's first byte; false with errno.
bool rewind_descriptor(int fd);
bool name_exists(const char* name, bool name_is_utf8);
// name is a regular file that holds at least one byte.
bool names_a_file_with_bytes(const char* name);
// Where a descriptor stands and how long its file is, in bytes; -1 where
// the system cannot say (a pipe, a terminal).
struct descriptor_extent {
  long long position = -1;
  long long size = -1;
};
descriptor_extent extent_of(int fd);
// The process's arguments from the system's wide command line as UTF-8,
// or empty where argv is all the system has.
std::span<const char* const> arguments_of_wide_command_line();

}  // namespace gridlay
