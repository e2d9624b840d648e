// The record reader and the scanning primitives it shares with the layout-file reader.
//
// Every text scanned here has a known end: a line piece and a layout line
// are zero-terminated (the input stream drops NUL bytes, so the only zero
// byte of a line piece is the terminator behind its last byte), and a
// data line read where it lies in the file's block ends with its line end
// (its LF, or the CR of its CR LF), which stands for the piece's LF, the
// byte behind it for the terminator. The scans are given that end as their
// bound (the record reader knows the line's length, the shared primitives
// count it), so none can move past the end of the text; the LF they stop
// at is a position (scan_bounds::lf), never a byte looked at.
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
    if (p < text.end && (*p == '"' || p == text.lf))
      ++p;
    // A quote right behind the closing one stands for a quote character and
    // opens the next stretch.
    if (p < text.end && *p == '"')
      *out++ = '"';
  }
  return p;
}

// The short items. Most items end inside the 64 bytes at their start: the
// commas, quotes and lead bytes of 64 bytes of the line are found at once
// (the item window), and each item of them is taken from its bits. The
// window does not wait on the item before it, as a scan from each item's
// start would: the next item's start is a bit of the same masks. An item
// is taken so where it ends within the window at a comma that starts a
// character, or at the line's end; a quoted one where its closing quote,
// the first quote behind the opening one, starts a character and is
// followed by a comma, the line's LF or the terminator (no doubled quote).
// Such an item is copied to its buffer in whole chunks, the bytes behind it
// along. Any other item goes the general way. Without vectors every item
// goes the general way.

constexpr std::size_t window_size = 64;
// The window and the chunks of its items lie within the line buffer: a
// window is taken where the buffer goes on this far behind its start.
constexpr std::size_t window_room = 2 * window_size;
static_assert(window_room <= line_buf_size);
static_assert(window_size + copy_chunk_size <= item_buf_size);

struct item_window {
  const char* base = nullptr;  // the window's first byte; nullptr: none in hand
  scan_bits stops = 0;         // commas before the line's end, and the line's end
  scan_bits quotes = 0;        // quotes before the line's end
  scan_bits leads = 0;         // lead bytes
  bool reaches_end = false;    // the line's end lies within the window
};

// The window at base, which lies within the line (base <= line.lf), from
// the commas, quotes and lead bytes of its 64 bytes. Bytes behind the
// line's end (an earlier line's, in the buffer) belong to no item: the
// line's end is a stop, before any comma behind it, and the quotes behind
// it are dropped.
[[gnu::always_inline]] inline void set_window(item_window& window, const char* base, const scan_bounds& line,
                                              scan_bits commas, scan_bits quotes, scan_bits leads)
{
  const auto to_end = static_cast<std::size_t>(line.lf - base);
  const scan_bits before_end = to_end < window_size ? (scan_bits{1} << to_end) - 1 : ~scan_bits{0};
  const scan_bits end_bit = to_end < window_size ? scan_bits{1} << to_end : 0;
  window.base = base;
  window.stops = commas | end_bit;
  window.quotes = quotes & before_end;
  window.leads = leads;
  window.reaches_end = end_bit != 0;
}

#if defined(__SSE2__)
// The window at base, which lies within the line (base <= line.lf);
// false where the buffer does not go on far enough behind it.
[[gnu::always_inline]] inline bool load_window(item_window& window, const char* base, const scan_bounds& line)
{
  if (line.room - base < static_cast<std::ptrdiff_t>(window_room))
    return false;
  scan_bits commas = 0;
  scan_bits quotes = 0;
  scan_bits leads = 0;
  for (std::size_t v = 0; v < window_size / scan_vector_size; ++v) {
    const scan_vector bytes = load_scan_vector(base + v * scan_vector_size);
    commas |= bits_equal(bytes, ',') << v * scan_vector_size;
    quotes |= bits_equal(bytes, '"') << v * scan_vector_size;
    leads |= bits_lead(bytes) << v * scan_vector_size;
  }
  set_window(window, base, line, commas, quotes, leads);
  return true;
}

// Whether the byte at of a text is a second byte, the text read by
// characters from its first byte, from the bits of its lead bytes (the
// first byte lowest; at below 64): second_byte_at without a branch, for 0
// the shifts leave no bit. Behind kanji and kana, whose second bytes are
// often in the lead range, a branch on the byte before would go either way
// at random.
inline bool second_by_leads(scan_bits leads, std::size_t at)
{
  return std::countl_one((leads << 1) << (63 - at)) % 2 == 1;
}
#endif

// What the window gave for an item.
enum class window_take : unsigned char { taken, beyond, general };

// The item at cursor from the window (cursor within it): taken, with its
// length and next, where the scan goes on (behind its comma or LF, or the
// terminator); beyond, where it does not end within the window; general,
// where it is to go the general way.
[[gnu::always_inline]] inline window_take take_in_window(const item_window& window, const char* cursor,
                                                        const scan_bounds& line, char* item, std::size_t& length,
                                                        const char*& next)
{
#if defined(__SSE2__)
  const auto at = static_cast<std::size_t>(cursor - window.base);
  const bool quoted = *cursor == '"';
  const std::size_t open = quoted ? at + 1 : at;  // the text's first byte in the window
  if (open >= window_size)
    return window_take::beyond;
  const scan_bits ends = (quoted ? window.quotes : window.stops) >> open;
  if (ends == 0)  // a quote that the line's end leaves open goes the general way
    return window.reaches_end ? window_take::general : window_take::beyond;
  length = first_bit(ends);
  const char* const text = window.base + open;
  const char* const stop = text + length;
  if (stop != line.lf && second_by_leads(window.leads >> open, length))
    return window_take::general;
  if (quoted) {
    if (!(stop[1] == ',' || stop + 1 == line.lf || stop + 1 == line.end))
      return window_take::general;
    next = stop + 1 == line.end ? line.end : stop + 2;
  } else {
    next = stop == line.end ? stop : stop + 1;
  }
  // Two chunks whatever the length; the buffer goes on behind the window.
  std::memcpy(item, text, 2 * copy_chunk_size);
  for (std::size_t i = 2 * copy_chunk_size; i < length; i += copy_chunk_size)
    std::memcpy(item + i, text + i, copy_chunk_size);
  item[length] = '\0';
  return window_take::taken;
#else
  (void)window;
  (void)cursor;
  (void)line;
  (void)item;
  (void)length;
  (void)next;
  return window_take::general;
#endif
}

// The item at cursor taken from the window in hand, or from one at cursor
// where it ends beyond the window in hand; nullptr where it goes the
// general way (nothing stored), else where the scan goes on, with the
// item's length.
[[gnu::always_inline]] inline const char* take_short(item_window& window, const char* cursor, const scan_bounds& line,
                                                    char* item, std::size_t& length)
{
#if defined(__SSE2__)
  if (line.lf < cursor)
    return nullptr;
  const char* next = nullptr;
  if (window.base != nullptr && cursor - window.base < static_cast<std::ptrdiff_t>(window_size)) {
    const window_take took = take_in_window(window, cursor, line, item, length, next);
    if (took != window_take::beyond)
      return took == window_take::taken ? next : nullptr;
    if (window.base == cursor)
      return nullptr;
  }
  if (!load_window(window, cursor, line)) {
    window.base = nullptr;
    return nullptr;
  }
  return take_in_window(window, cursor, line, item, length, next) == window_take::taken ? next : nullptr;
#else
  (void)window;
  (void)cursor;
  (void)line;
  (void)item;
  (void)length;
  return nullptr;
#endif
}

// A quoted item's text once its quotes are taken away: it may be as long as
// the line in hand, longer than an item buffer.
std::array<char, line_buf_size> quoted_work;
static_assert(chunked_size(item_max) <= item_buf_size);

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
  const char* const line_room = line + line_buf_size;
  const char* room = line_room;  // whole vectors may be read up to here in the line in hand
  item_buffer* const items = item_bufs;
  // The scan position and the bounds of the line in hand are kept in locals:
  // the copies into the item buffers write through char pointers, which the
  // compiler must take to stand for anything in memory.
  const char* cursor = record_input.scan_cursor;
  const char* end = line;  // the terminator of the line in hand
  const char* lf = line;   // its LF at or behind cursor, or end
  bool line_in_hand = false;  // a call never goes on with the previous call's line
  item_window window;         // of the line in hand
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
      // A line that lies whole in the block is read there (debug level 2
      // shows each line piece): its line end (its LF, or the CR of its CR
      // LF) stands where a piece's LF does, and the byte behind it where
      // the piece's terminator does.
      std::string_view in_block;
      line_start_bits start;
      const bool where_it_lies = debug_level() < 2 && take_line_in_block(file, data_line_max, in_block, room, start);
      std::string_view utf8_line;
      if (where_it_lies) {
        length = static_cast<long>(in_block.size());
      } else if (file.utf8 && debug_level() < 2 && take_utf8_line(file, data_line_max, utf8_line)) {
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
      if (where_it_lies) {
        cursor = in_block.data();
        lf = cursor + length;
        end = lf + 1;
      } else {
        room = line_room;
        cursor = line;
        // A line piece holds an LF only as its last byte.
        end = line + length;
        lf = end[-1] == '\n' ? end - 1 : end;
      }
      line_in_hand = true;
      window.base = nullptr;
      // The scan for the line's end may have found the first window's bits
      // along (the block goes on far enough behind it).
      static_assert(window_size == 64);
      if (where_it_lies && start.found)
        set_window(window, cursor, {end, lf, room}, start.commas, start.quotes, start.leads);
    }

    char* item = items[i].data();
    // A short item is stored as it is found (take_short). Any other item
    // goes the general way: an unquoted item is a stretch of the line as it
    // stands, so its text is taken from there; a quoted one is rebuilt in
    // the work area.
    std::size_t length = 0;
    const char* next = take_short(window, cursor, {end, lf, room}, item, length);
    if (next != nullptr) {
      item_lengths[static_cast<std::size_t>(i)] = length;
      cursor = next;
      if (cursor == end)
        line_in_hand = false;
      continue;
    }
    const bool quoted = *cursor == '"';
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
      cursor = find_byte(start, lf, room, ',');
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
    // Whole chunks can be read behind the text wherever the buffer that
    // holds it (the line's, or the work area) goes on that far.
    const char* text_room = quoted ? quoted_work.data() + quoted_work.size() : room;
    if (chunked_size(text.size()) <= static_cast<std::size_t>(text_room - text.data()))
      copy_in_chunks(item, text.data(), text.size());
    else
      std::memcpy(item, text.data(), text.size());
    item[text.size()] = '\0';
    item_lengths[static_cast<std::size_t>(i)] = text.size();

    if (cursor < end && (*cursor == ',' || cursor == lf))
      ++cursor;
    if (cursor == end)
      line_in_hand = false;  // the next item comes from the next line
  }
  record_input.scan_cursor = cursor;
  return 0;
}

}  // namespace gridlay
