// The system's file calls on POSIX systems (input/input_files.hpp).
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "input/input_files.hpp"

namespace gridlay {

int open_descriptor(const char* name, bool)
{
  int fd;
  do
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

long read_descriptor(int fd, char* out, std::size_t room)
{
  ssize_t got;
  do
    got = ::read(fd, out, room < read_call_max ? room : read_call_max);
  while (got < 0 && errno == EINTR);
  return got;
}

void close_descriptor(int fd) { ::close(fd); }

int standard_input_descriptor() { return STDIN_FILENO; }

descriptor_extent extent_of(int fd)
{
  descriptor_extent extent;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    return extent;
  extent.position = static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
  extent.size = static_cast<long long>(status.st_size);
  return extent;
}

int open_temporary_descriptor()
{
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0')
    folder = "/tmp";
  constexpr std::string_view leaf = "/gridlay-XXXXXX";
  std::array<char, file_name_max + 1> name{};
  const std::size_t length = std::strlen(folder);
  if (length + leaf.size() > file_name_max) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(name.data(), folder, length);
  leaf.copy(name.data() + length, leaf.size());
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    return -1;
  // Nameless from here on: the file goes with its descriptor.
  ::unlink(name.data());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

bool write_descriptor(int fd, const char* bytes, std::size_t size)
{
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size < read_call_max ? size : read_call_max);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool rewind_descriptor(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

bool name_exists(const char* name, bool)
{
  struct stat status;
  return ::stat(name, &status) == 0;
}

bool names_a_file_with_bytes(const char* name)
{
  struct stat status;
  return ::stat(name, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

// argv is what the system has: nothing else to take.
std::span<const char* const> arguments_of_wide_command_line() { return {}; }

}  // namespace gridlay
#endif
