// The output stream: one buffer, DOS line ends made where the bytes leave,
// checked writes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "invocation/invocation.hpp"
#include "output/output.hpp"

namespace gridlay {

namespace {

struct output_stream_record {
  output_target target;
  std::array<char, output_buffer_size> buffer{};  // bytes not yet written, line ends still LF alone
  std::size_t used = 0;                           // bytes of buffer in use
  bool failed = false;                            // a write has failed in this run
  bool reported = false;                          // that failure has been reported
};
output_stream_record stream;

// UTF-8 mode: bytes converted at once, and the room they need.
constexpr std::size_t utf8_slice_max = 16 * 1024;
std::array<char, utf8_slice_max * utf8_bytes_per_sjis_byte> utf8_slice{};

// The bytes of one write as they leave, every LF turned into CR LF: room for
// a whole buffer (or a converted slice, which is smaller) made of LFs alone.
std::array<char, 2 * output_buffer_size> dos_bytes{};
static_assert(utf8_slice.size() <= output_buffer_size);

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

// Writes count bytes (at most output_buffer_size) with every LF as CR LF:
// the runs between the LFs are copied whole into dos_bytes, then written at
// once. A CR of the bytes stays as it is.
void write_dos(const char* bytes, std::size_t count)
{
  char* out = dos_bytes.data();
  const char* end = bytes + count;
  while (bytes < end) {
    const void* lf = std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes));
    std::size_t run = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes)
                                    : static_cast<std::size_t>(end - bytes);
    std::memcpy(out, bytes, run);
    out += run;
    bytes += run;
    if (lf != nullptr) {
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
      ++bytes;
    }
  }
  write_raw(dos_bytes.data(), static_cast<std::size_t>(out - dos_bytes.data()));
}

// Writes the first count bytes; returns the bytes taken. In UTF-8 mode they
// go out converted, and a lead byte at the end waits for its trail byte in
// the buffer unless this is the last write.
std::size_t write_all(const char* bytes, std::size_t count, bool last)
{
  if (!stream.target.utf8) {
    write_dos(bytes, count);
    return count;
  }
  std::string_view rest(bytes, count);
  while (!rest.empty() && !stream.failed) {
    conversion_step step = sjis_to_utf8(rest.substr(0, utf8_slice_max), utf8_slice,
                                       last && rest.size() <= utf8_slice_max);
    if (step.taken == 0)
      break;  // a lead byte alone at the end
    write_dos(utf8_slice.data(), step.written);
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
  if (stream.used == stream.buffer.size())
    flush_buffer(false);
  stream.buffer[stream.used++] = byte;
}

void put_bytes(std::string_view bytes)
{
  if (bytes.size() <= stream.buffer.size() - stream.used) {  // the usual case: one copy
    std::memcpy(stream.buffer.data() + stream.used, bytes.data(), bytes.size());
    stream.used += bytes.size();
    return;
  }
  while (!bytes.empty()) {
    if (stream.used == stream.buffer.size())
      flush_buffer(false);
    std::size_t count = std::min(bytes.size(), stream.buffer.size() - stream.used);
    std::memcpy(stream.buffer.data() + stream.used, bytes.data(), count);
    stream.used += count;
    bytes.remove_prefix(count);
  }
}

void put_spaces(long count)
{
  if (count <= 0)
    return;
  if (static_cast<unsigned long>(count) <= stream.buffer.size() - stream.used) {  // the usual case
    std::memset(stream.buffer.data() + stream.used, ' ', static_cast<std::size_t>(count));
    stream.used += static_cast<std::size_t>(count);
    return;
  }
  while (count > 0) {
    if (stream.used == stream.buffer.size())
      flush_buffer(false);
    std::size_t room = stream.buffer.size() - stream.used;
    std::size_t blanks = static_cast<unsigned long>(count) < room ? static_cast<std::size_t>(count) : room;
    std::memset(stream.buffer.data() + stream.used, ' ', blanks);
    stream.used += blanks;
    count -= static_cast<long>(blanks);
  }
}

void put_decimal(long value)
{
  char digits[24];
  put_bytes(std::string_view(digits, format_decimal(value, digits)));
}

void flush_output() { flush_buffer(true); }

bool output_failed() { return stream.failed; }

}  // namespace gridlay
