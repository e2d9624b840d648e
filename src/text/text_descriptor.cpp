// Writing to a file descriptor: the system's write call, again until every
// byte is taken.
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstddef>

#include "text/descriptor.hpp"

namespace gridlay {

namespace {

// The most bytes given to one write: what the system's call takes at once.
constexpr std::size_t write_call_max = 1u << 30;

long write_some(int fd, const char* bytes, std::size_t count)
{
  count = count < write_call_max ? count : write_call_max;
#if defined(_WIN32)
  return _write(fd, bytes, static_cast<unsigned>(count));
#else
  return ::write(fd, bytes, count);
#endif
}

}  // namespace

bool write_whole(int fd, std::string_view bytes)
{
  while (!bytes.empty()) {
    const long written = write_some(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace gridlay
