// The record reader and the scanning primitives it shares with the layout-file reader.
//
// Every text scanned here is zero-terminated, and its zero byte is its end:
// the input stream drops NUL bytes, so the only zero byte of a line piece is
// the terminator behind its last byte. The scans are given the terminator's
// position as their bound (the record reader knows the line's length, the
// shared primitives count it), so none can move past the end of the text.
// They look for a delimiter sixteen bytes at a time (eight on a machine
// without vectors), reading whole vectors only inside the buffer that holds
// the text: a lead byte matters only where a delimiter is found right
// behind it.
#include <algorithm>
#include <bit>
#include <cstring>

#include "input/input.hpp"
#include "input/input_items.hpp"
#include "input/cursor.hpp"
#include "output/report.hpp"

namespace gridlay {

record_input_record record_input;
item_buffer* item_bufs = nullptr;
std::array<std::size_t, item_count> item_lengths{};
bool record_has_line_break = false;

namespace {

// A text being scanned: the position of its terminator, and of its first LF
// at or behind the scan position (end when there is none). Only there does a
// scan need to look for the LF itself; everywhere else it looks for one byte.
// The buffer that holds the text goes on up to room (behind the terminator),
// so a scan may read whole vectors on to there.
struct scan_bounds {
  const char* end;
  const char* lf;
  const char* room;
};

const char* next_lf(const char* p, const char* end)
{
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  return lf != nullptr ? static_cast<const char*>(lf) : end;
}

// The first delimiter at or after p that starts a character, or the first
// LF, or the text's end, the text being read by characters from p. A lead
// byte takes the byte after it along, whatever that byte is, but for an LF:
// the line's end is never the second byte of a character (taken along, it
// would print a line break inside a cell line), and a lead byte before it
// stands alone.
const char* scan_to_stop(const char* p, scan_bounds& text, unsigned char delimiter)
{
  if (text.lf < p)
    text.lf = next_lf(p, text.end);  // the LF has been passed: the next one, if any
  const char* start = p;  // a character starts here
  for (;;) {
    p = find_byte(p, text.lf, text.room, delimiter);
    if (p == text.lf || !is_second_byte(start, p))
      return p;
    ++p;  // a second byte: the character after it starts anew
    start = p;
  }
}

// Reads the quoted text at p (*p a double quote) of the text; appends it to
// out, moving out past it and ending it with a zero byte. Returns the
// position behind the closing quote.
const char* take_quoted(const char* p, scan_bounds& text, char*& out)
{
  while (p < text.end && *p == '"') {
    ++p;  // the quote that opens this stretch
    const char* stop = scan_to_stop(p, text, '"');
    std::size_t count = static_cast<std::size_t>(stop - p);
    std::memcpy(out, p, count);
    out += count;
    *out = '\0';
    p = stop;
    if (p < text.end && (*p == '"' || *p == '\n'))
      ++p;
    // A quote right behind the closing one stands for a quote character and
    // opens the next stretch.
    if (p < text.end && *p == '"')
      *out++ = '"';
  }
  return p;
}

// The short items. Most items end inside the 32 bytes at their start
// (behind the opening quote, when quoted): such an item is taken with the
// two vectors that find its end, copied to its buffer as they stand, the
// bytes behind it along (an item buffer holds both vectors). Each of the
// two returns where the scan goes on, behind the item's comma or LF (the
// terminator where the line ends), with the item's length; or nullptr where
// the item is no short one, and nothing is stored. Without vectors every
// item goes the general way.

#if defined(__SSE2__)
// is_second_byte(start, p) for a p within the two vectors loaded at start
// (p - start below 32): the run of lead bytes before p counted from the
// vectors' lead bits, for every item. A test of the byte before p first
// would skip the count mostly, but behind kanji and kana, whose second
// bytes are often in the lead range, the processor cannot foresee it.
inline bool second_in(scan_vector first, scan_vector second, const char* start, const char* p)
{
  const scan_bits leads = bits_lead(first) | bits_lead(second) << scan_vector_size;
  const auto at = static_cast<unsigned>(p - start);
  // second_byte_at(leads, at) without its test of at: for 0 the shifts leave no bit.
  return std::countl_one((leads << 1) << (63 - at)) % 2 == 1;
}
#endif

// A quoted item, open the byte behind its opening quote: no quote inside,
// and the closing quote, within the 32 bytes at open, starts a character
// and is followed by a comma, the line's LF or the terminator.
const char* take_short_quoted(const char* open, const scan_bounds& line, char* item, std::size_t& length)
{
#if defined(__SSE2__)
  if (line.room - open < static_cast<std::ptrdiff_t>(2 * scan_vector_size))
    return nullptr;
  const scan_vector first = load_scan_vector(open);
  const scan_vector second = load_scan_vector(open + scan_vector_size);
  const char* close = open + first_bit(bits_equal(first, '"') | bits_equal(second, '"') << scan_vector_size |
                                       scan_bits{1} << 2 * scan_vector_size);
  if (close >= open + 2 * scan_vector_size || close >= line.lf || second_in(first, second, open, close) ||
      !(close[1] == ',' || close[1] == '\n' || close + 1 == line.end))
    return nullptr;
  store_scan_vector(item, first);
  store_scan_vector(item + scan_vector_size, second);
  length = static_cast<std::size_t>(close - open);
  item[length] = '\0';
  return close + 1 == line.end ? line.end : close + 2;
#else
  (void)open;
  (void)line;
  (void)item;
  (void)length;
  return nullptr;
#endif
}

// An unquoted item that ends, at a comma that starts a character, the
// line's LF or the terminator, within the 32 bytes at start. Where no
// comma stands in those bytes, from is moved behind them: the general way
// goes on from there.
const char* take_short_unquoted(const char* start, const scan_bounds& line, char* item, std::size_t& length,
                                const char*& from)
{
#if defined(__SSE2__)
  if (line.lf < start || line.room - start < static_cast<std::ptrdiff_t>(2 * scan_vector_size))
    return nullptr;
  const scan_vector first = load_scan_vector(start);
  const scan_vector second = load_scan_vector(start + scan_vector_size);
  const char* stop = start + first_bit(bits_equal(first, ',') | bits_equal(second, ',') << scan_vector_size |
                                       scan_bits{1} << 2 * scan_vector_size);
  if (stop > line.lf)
    stop = line.lf;
  if (stop < start + 2 * scan_vector_size && (stop == line.lf || !second_in(first, second, start, stop))) {
    store_scan_vector(item, first);
    store_scan_vector(item + scan_vector_size, second);
    length = static_cast<std::size_t>(stop - start);
    item[length] = '\0';
    return stop == line.end ? stop : stop + 1;
  }
  if (stop == start + 2 * scan_vector_size)
    from = stop;
  return nullptr;
#else
  (void)start;
  (void)line;
  (void)item;
  (void)length;
  (void)from;
  return nullptr;
#endif
}

// A quoted item's text once its quotes are taken away: it may be as long as
// the line in hand, longer than an item buffer.
std::array<char, line_buf_size> quoted_work;
static_assert(chunked_size(item_max) <= item_buf_size);
static_assert(2 * scan_vector_size <= item_buf_size);  // a short item's two vectors

}  // namespace

void reset_input(std::span<const memory_file> files)
{
  use_memory_files(files);
  use_utf8_files(false);
  find_file_encodings(false);
  record_input = record_input_record{};
  reset_reading();
}

void skip_blanks()
{
  const char* p = record_input.scan_cursor;
  for (;;) {
    if (*p == ' ' || *p == '\t')
      ++p;
    else if (static_cast<unsigned char>(p[0]) == 0x81 && p[1] == 0x40)
      p += 2;
    else
      break;
  }
  record_input.scan_cursor = p;
}

void scan_quoted(char* out, i16& len)
{
  const char* p = record_input.scan_cursor;
  if (*p != '"')
    return;
  char* end = out + len;
  const char* text_end = p + std::strlen(p);
  scan_bounds text{text_end, next_lf(p, text_end), text_end + 1};
  record_input.scan_cursor = take_quoted(p, text, end);
  len = static_cast<i16>(end - out);
}

void put_item(std::size_t k, std::string_view text)
{
  if (item_bufs == nullptr || k >= item_count)
    return;
  const std::size_t length = std::min(text.size(), item_max);
  std::memcpy(item_bufs[k].data(), text.data(), length);
  item_bufs[k][length] = '\0';
  item_lengths[k] = length;
  if (std::memchr(text.data(), '\n', length) != nullptr)
    record_has_line_break = true;
}

i16 read_record(text_file& file, i16 n)
{
  char* const line = record_input.line_buf.data();
  const char* const room = line + line_buf_size;  // whole vectors may be read up to here
  item_buffer* const items = item_bufs;
  // The scan position and the bounds of the line in hand are kept in locals:
  // the copies into the item buffers write through char pointers, which the
  // compiler must take to stand for anything in memory.
  const char* cursor = record_input.scan_cursor;
  const char* end = line;  // the terminator of the line in hand
  const char* lf = line;   // its LF at or behind cursor, or end
  bool line_in_hand = false;  // a call never goes on with the previous call's line
  for (i16 i = 0; i < n; ++i) {
    if (!line_in_hand) {
      // The first record's first line has ended before the record's items.
      if (i > 0 && reading.first_record && reading.first_line_items == 0)
        reading.first_line_items = i;
      long length;
      // UTF-8 mode: of a line that can be read as it stands only the items
      // still to take are converted, with the comma behind the last; the
      // rest of the line would be dropped. When the line holds no more, it
      // is converted whole and its LF put back, and the lines after it in the
      // block are converted with the block. The items end at the same
      // commas and quotes in both codes: these are ASCII, and the converter
      // writes whole characters only, so none becomes a second byte. (The
      // buffer's debug print shows the line converted whole.)
      std::string_view utf8_line;
      if (file.utf8 && debug_level() < 2 && take_utf8_line(file, data_line_max, utf8_line)) {
        std::size_t taken = utf8_items_length(utf8_line.data(), utf8_line.size(), static_cast<std::size_t>(n - i));
        std::size_t written = convert_utf8_items(file, utf8_line.substr(0, taken), std::span(line, data_line_max));
        if (taken == utf8_line.size()) {
          line[written++] = '\n';
          // The layout takes whole lines, so converting the rest of the
          // block at once costs less than finding the items first.
          file.utf8_whole_block = true;
        }
        line[written] = '\0';
        length = static_cast<long>(written);
      } else {
        length = read_line_piece(file, line, data_line_max);
      }
      if (length < 0) {
        record_input.scan_cursor = cursor;
        // A failed read is no end of the data: the table would look complete.
        if (file.read_error)
          fatal(message::file_unreadable, file.name, file.system_error);
        return -1;
      }
      if (debug_level() >= 2)
        debug_print(2, texts::tag_buffer, i, std::string_view(line, static_cast<std::size_t>(length)));
      cursor = line;
      // A line piece holds an LF only as its last byte.
      end = line + length;
      lf = end[-1] == '\n' ? end - 1 : end;
      line_in_hand = true;
    }

    const bool quoted = *cursor == '"';
    char* item = items[i].data();
    // A short item is stored as it is found (take_short_quoted,
    // take_short_unquoted). Any other item goes the general way: an unquoted
    // item is a stretch of the line as it stands, so its text is taken from
    // there; a quoted one is rebuilt in the work area.
    const char* from = cursor;  // unquoted: no comma stands between cursor and here
    std::size_t length = 0;
    const char* next = quoted ? take_short_quoted(cursor + 1, {end, lf, room}, item, length)
                              : take_short_unquoted(cursor, {end, lf, room}, item, length, from);
    if (next != nullptr) {
      item_lengths[static_cast<std::size_t>(i)] = length;
      cursor = next;
      if (cursor == end)
        line_in_hand = false;
      continue;
    }
    std::string_view text;
    if (quoted) {
      scan_bounds piece{end, lf, room};
      char* out = quoted_work.data();
      cursor = take_quoted(cursor, piece, out);
      cursor = scan_to_stop(cursor, piece, ',');  // text behind the closing quote is lost
      lf = piece.lf;
      text = std::string_view(quoted_work.data(), static_cast<std::size_t>(out - quoted_work.data()));
    } else {
      const char* start = cursor;
      // Mostly the first comma ends the item, unless it is a second byte.
      // Anything else is the full scan's.
      cursor = find_byte(from, lf, room, ',');
      if (cursor == lf || is_second_byte(start, cursor)) {
        scan_bounds piece{end, lf, room};
        cursor = scan_to_stop(start, piece, ',');
        lf = piece.lf;
      }
      text = std::string_view(start, static_cast<std::size_t>(cursor - start));
    }
    if (text.size() > item_max) {
      record_input.scan_cursor = cursor;
      fatal(message::item_too_long, text);
    }
    // The line and the work area are line buffers, so whole chunks can be
    // read behind the text wherever the buffer goes on that far.
    const char* buffer = quoted ? quoted_work.data() : line;
    if (static_cast<std::size_t>(text.data() - buffer) + chunked_size(text.size()) <= line_buf_size)
      copy_in_chunks(item, text.data(), text.size());
    else
      std::memcpy(item, text.data(), text.size());
    item[text.size()] = '\0';
    item_lengths[static_cast<std::size_t>(i)] = text.size();

    if (cursor < end && (*cursor == ',' || *cursor == '\n'))
      ++cursor;
    if (cursor == end)
      line_in_hand = false;  // the next item comes from the next line
  }
  record_input.scan_cursor = cursor;
  return 0;
}

}  // namespace gridlay
