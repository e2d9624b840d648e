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

// UTF-8 mode: bytes converted at once, and the room they need.
constexpr std::size_t utf8_slice_max = 16 * 1024;
std::array<char, utf8_slice_max * utf8_bytes_per_sjis_byte> utf8_slice{};

// Writes bytes as they are.
void write_raw(const char* bytes, std::size_t count)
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

// Writes the first count bytes; returns the bytes taken. In UTF-8 mode they
// go out converted, and a lead byte at the end waits for its trail byte in
// the buffer unless this is the last write.
std::size_t write_all(const char* bytes, std::size_t count, bool last)
{
  if (!stream.target.utf8) {
    write_raw(bytes, count);
    return count;
  }
  std::string_view rest(bytes, count);
  while (!rest.empty() && !stream.failed) {
    conversion_step step = sjis_to_utf8(rest.substr(0, utf8_slice_max), utf8_slice,
                                       last && rest.size() <= utf8_slice_max);
    if (step.taken == 0)
      break;  // a lead byte alone at the end
    write_raw(utf8_slice.data(), step.written);
    rest.remove_prefix(step.taken);
  }
  return stream.failed ? count : count - rest.size();
}

void report_write_failure()
{
  // Standard output has failed, so the report goes to standard error.
  static constexpr std::string_view report = "gridlay: write error on standard output\n";
  ssize_t ignored = ::write(2, report.data(), report.size());
  (void)ignored;
}

// Writes what the buffer holds but a lead byte kept back for its trail byte
// (UTF-8 mode, not the last write), which then starts the buffer again.
void flush_buffer(bool last)
{
  std::size_t taken = stream.used;
  if (stream.used > 0 && !stream.failed)
    taken = write_all(stream.buffer.data(), stream.used, last);
  std::memmove(stream.buffer.data(), stream.buffer.data() + taken, stream.used - taken);
  stream.used -= taken;
  if (stream.failed && !stream.reported) {
    stream.reported = true;
    report_write_failure();
    throw run_end{1};
  }
}

// Room for at least two bytes (CR LF) in the buffer.
void make_room()
{
  if (stream.used + 2 > stream.buffer.size())
    flush_buffer(false);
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

void flush_output() { flush_buffer(true); }

bool output_failed() { return stream.failed; }

}  // namespace gridlay
