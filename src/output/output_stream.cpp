// The output stream: one buffer, DOS line ends made as the bytes come in,
// checked writes.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>

#include "pdf/pdf.hpp"
#include "output/report.hpp"
#include "output/output.hpp"
#include "output/output_descriptors.hpp"
#include "text/descriptor.hpp"

namespace gridlay {

namespace {

struct output_stream_record {
  output_target target;
  std::array<char, output_buffer_size> buffer{};  // bytes not yet written, every LF already CR LF
  std::size_t used = 0;                           // bytes of buffer in use
  bool failed = false;                            // a write has failed in this run
  bool reported = false;                          // that failure has been reported
  bool pdf = false;                               // the bytes are drawn as a PDF, not written
  std::string_view pdf_path;                      // the PDF's file, "-" for the target itself
  bool progress_shown = false;                    // a progress line stands on standard error
  bool utf8 = false;                              // the bytes leave converted to UTF-8
  bool settled = false;                           // the encoding is fixed: bytes have left
  // What the input files were found to be (note_input_encoding).
  enum class found : unsigned char { nothing, sjis, utf8 };
  found data_input = found::nothing;
  found other_input = found::nothing;
};
output_stream_record stream;

// The encoding that bytes leave in now, as the target says.
bool leaves_utf8(leaving_encoding encoding)
{
  switch (encoding) {
  case leaving_encoding::sjis: return false;
  case leaving_encoding::utf8: return true;
  case leaving_encoding::as_input: break;
  }
  using found = output_stream_record::found;
  if (stream.data_input != found::nothing)
    return stream.data_input == found::utf8;
  return stream.other_input == found::utf8;
}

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
  if (!write_whole(stream.target.fd, std::string_view(bytes, count)))
    stream.failed = true;
}

// UTF-8 mode: writes the first count bytes converted; returns the bytes
// taken: a lead byte at the end waits for its trail byte in the buffer
// unless this is the last write.
std::size_t write_utf8(const char* bytes, std::size_t count, bool last)
{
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

// write_utf8 with a space behind every pair of width A (--ambiguous-narrow),
// so that it takes its two columns where a terminal draws it one wide. The
// bytes are cut behind each such pair, found by the strict Shift-JIS steps
// the converter takes.
std::size_t write_spaced(const char* bytes, std::size_t count, bool last)
{
  std::size_t start = 0;  // the bytes before it are written
  std::size_t pos = 0;
  while (pos < count && !stream.failed) {
    const auto first = static_cast<unsigned char>(bytes[pos]);
    if (!is_sjis_lead(first) || pos + 1 == count) {
      ++pos;
      continue;
    }
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    if (!is_sjis_trail(second)) {
      ++pos;
      continue;
    }
    pos += 2;
    if (is_ambiguous_pair(first, second)) {
      write_utf8(bytes + start, pos - start, true);  // ends with a whole pair
      write_raw(" ", 1);
      start = pos;
    }
  }
  if (stream.failed)
    return count;
  return start + write_utf8(bytes + start, count - start, last);
}

// Writes the first count bytes; returns the bytes taken. In UTF-8 mode they
// go out converted, and a lead byte at the end waits for its trail byte in
// the buffer unless this is the last write.
// A Shift-JIS output of a run that kept clusters (read as UTF-8 where the
// output follows a Shift-JIS input, or an argument read as UTF-8): each kept
// code written as "〓" (a pair) or "?" (a byte), as Shift-JIS cannot write
// the cluster, and counted. A lead byte last is kept back unless last.
std::size_t write_sjis_without_kept(const char* bytes, std::size_t count, bool last)
{
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < count) {
    if (used + 2 > utf8_slice.size()) {
      write_raw(utf8_slice.data(), used);
      used = 0;
    }
    const auto first = static_cast<unsigned char>(bytes[pos]);
    if (is_sjis_lead(first) && pos + 1 == count && !last)
      break;
    unsigned code = first;
    std::size_t length = 1;
    if (is_sjis_lead(first) && pos + 1 < count && is_sjis_trail(static_cast<unsigned char>(bytes[pos + 1]))) {
      code = static_cast<unsigned>(first) << 8 | static_cast<unsigned char>(bytes[pos + 1]);
      length = 2;
    }
    if (!kept_cluster_bytes(code).empty()) {
      ++kept_clusters.replaced;
      if (length == 2) {
        utf8_slice[used++] = '\x81';
        utf8_slice[used++] = '\xAC';
      } else {
        utf8_slice[used++] = '?';
      }
    } else {
      std::memcpy(utf8_slice.data() + used, bytes + pos, length);
      used += length;
    }
    pos += length;
  }
  write_raw(utf8_slice.data(), used);
  return pos;
}

std::size_t write_all(const char* bytes, std::size_t count, bool last)
{
  if (stream.pdf) {
    stream.failed = !put_pdf_bytes(std::string_view(bytes, count));
    return count;
  }
  if (!stream.settled) {
    stream.utf8 = leaves_utf8(stream.target.encoding);
    stream.settled = true;
  }
  if (!stream.utf8) {
    if (kept_clusters.store_used > 0)
      return write_sjis_without_kept(bytes, count, last);
    write_raw(bytes, count);
    return count;
  }
  if (stream.target.ambiguous_narrow)
    return write_spaced(bytes, count, last);
  return write_utf8(bytes, count, last);
}

// One line of the stream's own (ASCII, and the PDF's file name as given) to
// standard error.
void write_error_line(std::initializer_list<std::string_view> parts)
{
  put_error_line(std::span(parts.begin(), parts.size()), false);
}

void report_write_failure()
{
  // Standard output has failed, so the report goes to standard error.
  if (stream.pdf && stream.pdf_path != "-")
    write_error_line({texts::error_line_open, texts::write_error_on, stream.pdf_path});
  else
    write_error_line({texts::error_line_open, texts::write_error_on_standard_output});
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

void let_go_of_target() { stream.target = output_target{}; }

void open_output(output_target target)
{
  if (target.capture == nullptr)
    use_binary_mode(target.fd);
  if (target.error_capture == nullptr)
    use_binary_mode(target.error_fd);
  if (target.is_terminal == output_target::terminal::ask) {
    bool terminal = target.capture == nullptr && is_terminal(target.fd);
    target.is_terminal = terminal ? output_target::terminal::yes : output_target::terminal::no;
  }
  if (target.error_is_terminal == output_target::terminal::ask) {
    bool terminal = target.capture == nullptr && target.error_capture == nullptr && is_terminal(target.error_fd);
    target.error_is_terminal = terminal ? output_target::terminal::yes : output_target::terminal::no;
  }
  stream.target = target;
  stream.used = 0;
  stream.failed = false;
  stream.reported = false;
  stream.pdf = false;
  stream.pdf_path = {};
  stream.progress_shown = false;
  stream.utf8 = false;
  stream.settled = false;
  stream.data_input = output_stream_record::found::nothing;
  stream.other_input = output_stream_record::found::nothing;
}

bool standard_output_is_terminal() { return stream.target.is_terminal == output_target::terminal::yes; }

bool standard_error_is_terminal() { return stream.target.error_is_terminal == output_target::terminal::yes; }

bool terminal_shows_utf8(bool locale_utf8) { return console_shows_utf8(locale_utf8); }

void note_input_encoding(bool data_file, bool utf8)
{
  (data_file ? stream.data_input : stream.other_input) =
      utf8 ? output_stream_record::found::utf8 : output_stream_record::found::sjis;
}

void draw_output_as_pdf(const pdf_options& options, std::string_view path)
{
  pdf_sink sink;
  if (path == "-") {
    sink.fd = stream.target.fd;
    sink.capture = stream.target.capture;
  } else {
    sink.path = path;
  }
  switch (open_pdf(options, sink)) {
  case pdf_status::ok:
    stream.pdf = true;
    stream.pdf_path = path;
    return;
  case pdf_status::unsupported:
    write_error_line(
        {texts::error_line_open, texts::no_pdf_in_build_open, pdf_module_failure(), texts::no_pdf_in_build_close});
    break;
  case pdf_status::no_module:
    write_error_line({texts::error_line_open, texts::no_pdf_output, pdf_module_failure()});
    break;
  case pdf_status::no_font:
    if (!options.font.empty()) {
      write_error_line({texts::error_line_open, texts::no_pdf_font, options.font});
    } else {
      write_error_line({texts::error_line_open, texts::no_pdf_font, default_fonts[0], texts::list_separator,
                        default_fonts[1]});
    }
    break;
  case pdf_status::font_unfit:
    write_error_line({texts::error_line_open, pdf_font_refusal()});
    break;
  case pdf_status::cannot_create:
  case pdf_status::write_failed:
    write_error_line({texts::error_line_open, texts::cannot_write_pdf, path});
    break;
  }
  throw run_end{1};
}

namespace {

// A line end: CR LF.
void put_line_end()
{
  if (stream.buffer.size() - stream.used < 2)
    flush_buffer(false);  // leaves at most one byte behind
  stream.buffer[stream.used] = '\r';
  stream.buffer[stream.used + 1] = '\n';
  stream.used += 2;
}

// Bytes without an LF among them.
void put_plain_bytes(std::string_view bytes)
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

}  // namespace

void put_lf_free_bytes(std::string_view bytes) { put_plain_bytes(bytes); }

void put_byte(char byte)
{
  if (byte == '\n') {
    put_line_end();
    return;
  }
  if (stream.used == stream.buffer.size())
    flush_buffer(false);
  stream.buffer[stream.used++] = byte;
}

void put_bytes(std::string_view bytes)
{
  if (bytes.size() == 1) {
    put_byte(bytes[0]);
    return;
  }
  // The runs between the LFs copied whole, a CR LF for each LF.
  for (;;) {
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    if (lf == nullptr) {
      put_plain_bytes(bytes);
      return;
    }
    const auto run = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    put_plain_bytes(bytes.substr(0, run));
    put_line_end();
    bytes.remove_prefix(run + 1);
  }
}

void put_bytes_in_room(std::string_view bytes)
{
#if defined(__SSE2__)
  // Sixteen bytes a step, copied as they are tested for an LF; the step
  // ends behind the first LF found, written as CR LF. The buffer has room
  // for every byte doubled and for the last sixteen-byte store.
  if (2 * bytes.size() + copy_chunk_size > stream.buffer.size() - stream.used) {
    put_bytes(bytes);
    return;
  }
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  char* out = stream.buffer.data() + stream.used;
  for (;;) {
    // Two vectors a step while the text goes on that far and has no LF.
    while (static_cast<std::size_t>(end - in) >= 2 * copy_chunk_size) {
      const scan_vector first = load_scan_vector(in);
      const scan_vector second = load_scan_vector(in + copy_chunk_size);
      store_scan_vector(out, first);
      store_scan_vector(out + copy_chunk_size, second);
      if ((bits_equal(first, '\n') | bits_equal(second, '\n')) != 0)
        break;
      in += 2 * copy_chunk_size;
      out += 2 * copy_chunk_size;
    }
    // One vector: the text's next sixteen bytes or its rest, and the bytes
    // of the room behind the rest, which are copied along but not counted.
    const auto left = static_cast<std::size_t>(end - in);
    if (left == 0)
      break;
    const scan_vector block = load_scan_vector(in);
    store_scan_vector(out, block);
    scan_bits marks = bits_equal(block, '\n');
    const std::size_t step = std::min(left, copy_chunk_size);
    marks &= (scan_bits{1} << step) - 1;
    if (marks == 0) {
      in += step;
      out += step;
      continue;
    }
    const std::size_t at = first_bit(marks);
    out[at] = '\r';
    out[at + 1] = '\n';
    in += at + 1;
    out += at + 2;
  }
  stream.used = static_cast<std::size_t>(out - stream.buffer.data());
#else
  put_bytes(bytes);
#endif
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

char* output_room(std::size_t count)
{
  // A flush leaves at most one byte behind.
  static_assert(output_room_max + copy_chunk_size < output_buffer_size);
  if (std::min(count, output_room_max) + copy_chunk_size > stream.buffer.size() - stream.used)
    flush_buffer(false);
  return stream.buffer.data() + stream.used;
}

void output_room_used(const char* end)
{
  const auto used = static_cast<std::size_t>(end - stream.buffer.data());
  stream.used = std::min(used, stream.buffer.size());
}

void put_decimal(long value)
{
  char digits[decimal_text_size];
  put_bytes(std::string_view(digits, format_decimal(value, digits)));
}

void flush_output_so_far() { flush_buffer(true); }

void flush_output()
{
  flush_buffer(true);
  if (!stream.pdf)
    return;
  // The PDF is finished with the last bytes, and any failure reported once.
  pdf_result result = close_pdf();
  if (result.unknown_glyphs > 0) {
    char count[decimal_text_size];
    const std::size_t length = format_decimal(static_cast<long>(result.unknown_glyphs), count);
    write_error_line({texts::error_line_open, std::string_view(count, length),
                      result.unknown_glyphs == 1 ? texts::unknown_glyph_one : texts::unknown_glyphs});
  }
  if (result.status != pdf_status::ok) {
    stream.failed = true;
    stream.reported = true;
    report_write_failure();
    stream.pdf = false;
    throw run_end{1};
  }
  stream.pdf = false;
}

void mark_output(pdf_mark mark)
{
  if (!stream.pdf)
    return;
  flush_buffer(false);  // the PDF takes every byte: the mark stands behind them
  mark_pdf_lines(mark);
}

void flush_output_of_failed_run()
{
  if (stream.pdf && stream.pdf_path != "-") {
    // What the run wrote is never drawn: the PDF's file stays as it was.
    stream.used = 0;
    stream.pdf = false;
    reset_pdf();
    return;
  }
  flush_output();
}

bool output_is_utf8() { return stream.settled ? stream.utf8 : leaves_utf8(stream.target.encoding); }

bool output_draws_pdf() { return stream.pdf; }

bool output_is_terminal()
{
  // A PDF is no place where anyone sees a report as it comes.
  return !stream.pdf && stream.target.is_terminal == output_target::terminal::yes;
}

// ---- Standard error ----

namespace {

// A line for standard error is put together here, converted, and written
// whenever the room is full and at its end.
constexpr std::size_t error_slice_max = 1024;  // Shift-JIS bytes converted at once
std::array<char, 4 * error_slice_max * utf8_bytes_per_sjis_byte> error_line{};
std::size_t error_line_used = 0;

bool error_line_failed = false;  // a write of the line in hand failed

void write_error_raw(std::string_view bytes)
{
  if (stream.target.error_capture != nullptr) {
    stream.target.error_capture->append(bytes);
    return;
  }
  if (stream.target.capture != nullptr)
    return;  // an in-process run without a capture of its own for standard error
  if (!write_whole(stream.target.error_fd, bytes))
    error_line_failed = true;
}

void flush_error_line()
{
  write_error_raw(std::string_view(error_line.data(), error_line_used));
  error_line_used = 0;
}

// Appends bytes as they are.
void add_error_bytes(std::string_view bytes)
{
  while (!bytes.empty()) {
    if (error_line_used == error_line.size())
      flush_error_line();
    std::size_t count = std::min(bytes.size(), error_line.size() - error_line_used);
    std::memcpy(error_line.data() + error_line_used, bytes.data(), count);
    error_line_used += count;
    bytes.remove_prefix(count);
  }
}

// Appends Shift-JIS bytes in UTF-8, a slice at a time; a lead byte cut off at
// a slice's end goes with the next slice.
void add_error_bytes_in_utf8(std::string_view bytes)
{
  while (!bytes.empty()) {
    constexpr std::size_t slice_room = error_slice_max * utf8_bytes_per_sjis_byte;
    if (error_line.size() - error_line_used < slice_room)
      flush_error_line();
    std::string_view slice = bytes.substr(0, error_slice_max);
    conversion_step step = sjis_to_utf8(slice, std::span(error_line).subspan(error_line_used, slice_room),
                                        slice.size() == bytes.size());
    if (step.taken == 0)
      step = sjis_to_utf8(slice, std::span(error_line).subspan(error_line_used, slice_room), true);
    error_line_used += step.written;
    bytes.remove_prefix(step.taken);
  }
}

// The progress line: a carriage return, the line, and the terminal's "erase
// to the end of the line"; cleared by the return and the erase alone.
constexpr std::string_view progress_start = "\r";
constexpr std::string_view progress_erase = "\x1b[K";

}  // namespace

bool progress_line_possible()
{
  const output_target& target = stream.target;
  if (target.capture != nullptr || target.error_capture != nullptr || !is_terminal(target.error_fd))
    return false;
  return stream.pdf || !is_terminal(target.fd);
}

void show_progress_line(std::span<const std::string_view> parts)
{
  error_line_used = 0;
  add_error_bytes(progress_start);
  for (std::string_view part : parts)
    add_error_bytes(part);
  add_error_bytes(progress_erase);
  flush_error_line();
  stream.progress_shown = true;
}

void clear_progress_line()
{
  if (!stream.progress_shown)
    return;
  stream.progress_shown = false;
  error_line_used = 0;
  add_error_bytes(progress_start);
  add_error_bytes(progress_erase);
  flush_error_line();
}

bool put_error_line(std::span<const std::string_view> parts, bool converted)
{
  clear_progress_line();  // a line of its own, not behind the progress line
  const bool utf8 = leaves_utf8(stream.target.error_encoding);
  error_line_used = 0;
  error_line_failed = false;
  for (std::string_view part : parts) {
    if (converted && utf8)
      add_error_bytes_in_utf8(part);
    else
      add_error_bytes(part);
  }
  add_error_bytes("\n");
  flush_error_line();
  return !error_line_failed;
}

}  // namespace gridlay
