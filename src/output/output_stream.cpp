// The output stream: one buffer, DOS line ends, checked writes.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "invocation/invocation.hpp"
#include "output/output.hpp"

namespace gridlay {

namespace {

struct output_stream_record {
  output_target target;
  std::array<char, output_buffer_size> buffer{};  // bytes not yet written
  std::size_t used = 0;                           // bytes of buffer in use
  bool failed = false;                            // a write has failed in this run
  bool reported = false;                          // that failure has been reported
};
output_stream_record stream;

void write_all(const char* bytes, std::size_t count)
{
  if (stream.target.capture != nullptr) {
    stream.target.capture->append(bytes, count);
    return;
  }
  while (count > 0) {
    ssize_t written = ::write(stream.target.fd, bytes, count);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      stream.failed = true;
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void report_write_failure()
{
  // Standard output has failed, so the report goes to standard error.
  static constexpr std::string_view report = "gridlay: write error on standard output\n";
  ssize_t ignored = ::write(2, report.data(), report.size());
  (void)ignored;
}

// Room for at least two bytes (CR LF) in the buffer.
void make_room()
{
  if (stream.used + 2 > stream.buffer.size())
    flush_output();
}

}  // namespace

void open_output(output_target target)
{
  stream.target = target;
  stream.used = 0;
  stream.failed = false;
  stream.reported = false;
}

void put_byte(char byte)
{
  make_room();
  if (byte == '\n')
    stream.buffer[stream.used++] = '\r';
  stream.buffer[stream.used++] = byte;
}

void put_bytes(std::string_view bytes)
{
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    make_room();
    // Copy the run up to the next LF in one piece, as far as the buffer has room.
    std::size_t room = stream.buffer.size() - stream.used - 1;
    std::size_t run_end = bytes.find('\n', pos);
    if (run_end == std::string_view::npos)
      run_end = bytes.size();
    std::size_t count = run_end - pos < room ? run_end - pos : room;
    std::memcpy(stream.buffer.data() + stream.used, bytes.data() + pos, count);
    stream.used += count;
    pos += count;
    if (pos < bytes.size() && bytes[pos] == '\n') {
      put_byte('\n');
      ++pos;
    }
  }
}

void put_spaces(long count)
{
  for (; count > 0; --count)
    put_byte(' ');
}

void put_decimal(long value)
{
  char digits[24];
  put_bytes(std::string_view(digits, format_decimal(value, digits)));
}

void flush_output()
{
  if (stream.used > 0 && !stream.failed)
    write_all(stream.buffer.data(), stream.used);
  stream.used = 0;
  if (stream.failed && !stream.reported) {
    stream.reported = true;
    report_write_failure();
    throw run_end{1};
  }
}

bool output_failed() { return stream.failed; }

}  // namespace gridlay
