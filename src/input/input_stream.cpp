// The input stream: DOS text files read in blocks, handed out in line pieces.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input/input.hpp"

namespace gridlay {

namespace {

std::span<const memory_file> memory_files;  // files of an in-process run, or empty

// Refills file.block; false when nothing more can be had.
bool fill_block(text_file& file)
{
  if (file.at_end)
    return false;
  file.block_pos = 0;
  file.block_used = 0;
  if (file.fd < 0) {
    std::size_t count = file.memory.size() - file.memory_pos;
    if (count > file.block.size())
      count = file.block.size();
    std::memcpy(file.block.data(), file.memory.data() + file.memory_pos, count);
    file.memory_pos += count;
    file.block_used = count;
  } else {
    ssize_t got;
    do
      got = ::read(file.fd, file.block.data(), file.block.size());
    while (got < 0 && errno == EINTR);
    if (got < 0)
      file.read_error = true;
    else
      file.block_used = static_cast<std::size_t>(got);
  }
  if (file.block_used == 0) {
    file.at_end = true;
    return false;
  }
  return true;
}

}  // namespace

void use_memory_files(std::span<const memory_file> files) { memory_files = files; }

bool open_text_file(text_file& file, const char* name)
{
  file.fd = -1;
  file.memory = {};
  file.memory_pos = 0;
  file.block_pos = 0;
  file.block_used = 0;
  file.at_end = false;
  file.read_error = false;
  if (!memory_files.empty()) {
    for (const memory_file& candidate : memory_files) {
      if (candidate.name == name) {
        file.memory = candidate.bytes;
        return true;
      }
    }
    return false;
  }
  int fd;
  do
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  file.fd = fd;
  return true;
}

void close_text_file(text_file& file)
{
  if (file.fd >= 0)
    ::close(file.fd);
  file.fd = -1;
  file.at_end = true;
}

long read_line_piece(text_file& file, char* buf, std::size_t limit)
{
  std::size_t length = 0;
  while (length < limit) {
    if (file.block_pos == file.block_used && !fill_block(file))
      break;
    // Take bytes up to the next special byte in one run.
    const char* start = file.block.data() + file.block_pos;
    std::size_t avail = file.block_used - file.block_pos;
    std::size_t want = limit - length;
    if (avail > want)
      avail = want;
    std::size_t run = 0;
    while (run < avail) {
      char c = start[run];
      if (c == '\n' || c == '\r' || c == '\x1a' || c == '\0')
        break;
      ++run;
    }
    std::memcpy(buf + length, start, run);
    length += run;
    file.block_pos += run;
    if (run == avail)
      continue;
    char c = start[run];
    ++file.block_pos;
    if (c == '\x1a') {
      file.at_end = true;
      file.block_pos = file.block_used;
      break;
    }
    if (c == '\n') {
      buf[length++] = '\n';
      break;
    }
    // CR and NUL are dropped.
  }
  buf[length] = '\0';
  if (length == 0)
    return -1;
  return static_cast<long>(length);
}

}  // namespace gridlay
