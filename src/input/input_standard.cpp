// Standard reading (--csv, --tsv) and the reading of one line's items.
//
// Standard reading takes the items of a record as spreadsheets write them: a
// quoted item goes on over line breaks until its closing quote, the line
// breaks becoming part of its text; text behind a closing quote is kept; the
// separator is the comma or the TAB. A record is one line: n items, empty
// ones for those a line lacks, the rest of a line with more passed over
// (with its quoted items, so that a quoted line break there never starts a
// record). An LF is never the second byte of a character. A line is a line
// of any length: the 4095-byte pieces of the input stream join without a seam.
//
// The scan goes byte by byte through the piece in hand and reads the next
// piece where it runs out; it copies the item into a work area, so that the
// item's length is tested once a piece, before the work area could fill.
// A line's first piece is mostly the line itself where it lies in the
// file's block (take_line_in_block): its line end, an LF or the CR of a CR
// LF, stands where a piece's LF does, and is found by its position, never
// by its byte; a quoted line break is stored as an LF either way. Whether
// the rest of such a line holds a quote, which decides whether passing
// over it may read on into the next line, is told from the next quote in
// the block, found once for the lines up to it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "input/input.hpp"
#include "input/input_items.hpp"
#include "output/report.hpp"

namespace gridlay {

reading_record reading;
column_choice_record column_choice;

namespace {

// Lines read where they lie in the block, one behind the other: next_line
// is where the last of them ended, quote the first quote in the block at or
// behind the start of the rest of a line that was passed over, or the end of
// the bytes in hand where none comes (while known). A line that starts
// anywhere else (behind a piece read, or in another block) makes it unknown.
struct block_quote_record {
  const char* next_line = nullptr;
  const char* quote = nullptr;
  bool known = false;
};
block_quote_record block_quote;

}  // namespace

void reset_reading()
{
  reading = reading_record{};
  column_choice = column_choice_record{};
  block_quote = block_quote_record{};
}

namespace {

// The piece in hand: [cursor, end) of record_input.line_buf, or of the
// file's block for a line read where it lies.
struct piece_record {
  const char* cursor = nullptr;
  const char* end = nullptr;
  bool ends_line = true;  // its last byte is the line's end, or the file has ended
  // The buffer that holds the piece: [buffer, room), which whole vectors may
  // be read up to.
  const char* buffer = nullptr;
  const char* room = nullptr;
  bool in_block = false;  // a line read where it lies in the block
};
piece_record piece;

// An item's text as far as it has been read: up to item_max bytes before a
// piece adds at most the whole piece and the byte carried into the next.
constexpr std::size_t item_work_size = item_max + data_line_max + 2;
std::array<char, item_work_size> item_work;
std::size_t item_work_length = 0;

// Reads the next piece into the line buffer; false when the file has ended.
// index is the debug line's: the items of the record taken so far.
bool next_piece(text_file& file, long index)
{
  char* const line = record_input.line_buf.data();
  long length = read_line_piece(file, line, data_line_max);
  if (length < 0) {
    if (file.read_error)
      fatal(message::file_unreadable, file.name, file.system_error);
    piece = piece_record{line, line, true, line, line + line_buf_size};
    block_quote.known = false;
    line[0] = '\0';
    return false;
  }
  if (debug_level() >= 2)
    debug_print(2, texts::tag_buffer, static_cast<i16>(index), std::string_view(line, static_cast<std::size_t>(length)));
  if (reading.line_begins)
    ++reading.line_number;
  piece.cursor = line;
  piece.end = line + length;
  piece.ends_line = piece.end[-1] == '\n';
  piece.buffer = line;
  piece.room = line + line_buf_size;
  piece.in_block = false;
  block_quote.known = false;  // the block may have been read again
  reading.line_begins = piece.ends_line;
  return true;
}

// Takes the next line where it lies in the block, as the piece in hand,
// where that gives just the bytes and LF that reading it as a piece would
// (take_line_in_block); false, with nothing taken, where it does not. The
// piece ends behind the line end (its LF, or the CR of its CR LF). Not at
// debug level 2, which shows every piece as read, nor under --tsv. The commas and lead bytes
// of the line's first 64 bytes, where the scan for its end noted them, are
// left in start.
bool line_in_block(text_file& file, line_start_bits& start)
{
  std::string_view line;
  const char* room = nullptr;
  const char* const at = file.block.data() + file.block_pos;
  // Under --tsv every TAB, a byte below 0x20 as the line ends are, stops
  // the scan for the line's end; there it costs more than the piece's copy
  // (its first steps of 320 bytes are spent before the first TAB), so
  // --tsv reads its lines as pieces.
  if (debug_level() >= 2 || reading.separator != ',' ||
      !take_line_in_block(file, data_line_max, line, room, start)) {
    start.found = false;  // the scan may have noted the bits of a line not taken
    return false;
  }
  if (reading.line_begins)
    ++reading.line_number;
  reading.line_begins = true;
  piece = piece_record{line.data(), line.data() + line.size() + 1, true, file.block.data(), room, true};
  if (at != block_quote.next_line)
    block_quote.known = false;
  block_quote.next_line = file.block.data() + file.block_pos;
  return true;
}

// The open quote's report: the data file's name and the number of the line
// on which the quote opened.
[[noreturn]] void report_open_quote(const text_file& file, unsigned long line_number)
{
  std::array<char, 512 + 1 + decimal_text_size + texts::line_word.size()> context{};
  std::string_view name = file.name.substr(0, 512);
  name.copy(context.data(), name.size());
  std::size_t length = name.size();
  context[length++] = ' ';
  length += format_decimal(static_cast<long>(line_number), context.data() + length);
  texts::line_word.copy(context.data() + length, texts::line_word.size());
  length += texts::line_word.size();
  fatal(message::quote_left_open, std::string_view(context.data(), length));
}

// The first byte c in [p, end) of the piece in hand that starts a
// character, the text being read by characters from start (at or before p,
// where a character starts); end when there is none.
const char* find_character(const char* start, const char* p, const char* end, char c)
{
  while (p < end) {
    const char* const at = find_byte(p, end, piece.room, static_cast<unsigned char>(c));
    if (at == end || !is_second_byte(start, at))
      return at;
    p = at + 1;
  }
  return end;
}

#if defined(__SSE2__)
// Where the unquoted text at p of the piece in hand ends, when that is
// within the 32 bytes at p: at a separator that starts a character, or at
// lf (the line's LF, or the piece's end); the separators there are found at
// once, and whether one is a second byte is told from the lead bytes before
// it in the same two vectors. nullptr where the text goes on behind them,
// or the line buffer has no room for them at p.
inline const char* near_unquoted_end(const char* p, const char* lf)
{
  if (piece.room - p < static_cast<std::ptrdiff_t>(2 * scan_vector_size))
    return nullptr;
  const scan_vector first = load_scan_vector(p);
  const scan_vector second = load_scan_vector(p + scan_vector_size);
  const char* const near_end = std::min(lf, p + 2 * scan_vector_size);
  scan_bits separators = bits_equal(first, static_cast<unsigned char>(reading.separator)) |
                         bits_equal(second, static_cast<unsigned char>(reading.separator)) << scan_vector_size;
  const scan_bits leads = bits_lead(first) | bits_lead(second) << scan_vector_size;
  for (; separators != 0; separators &= separators - 1) {
    const std::size_t at = first_bit(separators);
    if (p + at >= near_end)
      break;
    if (!second_byte_at(leads, at))
      return p + at;
  }
  return near_end == lf ? lf : nullptr;
}
#endif

// Where the unquoted text at p of the piece in hand ends: at the separator
// that starts a character or at the line's LF, else at the piece's end. An
// LF is never the second byte of a character: a lead byte before it stands
// alone.
const char* unquoted_end(const char* p)
{
  const char* const end = piece.end;
  const char* const lf = piece.ends_line && end > p ? end - 1 : end;
#if defined(__SSE2__)
  // Mostly the item ends within the 32 bytes at its start.
  if (const char* stop = near_unquoted_end(p, lf))
    return stop;
#endif
  return find_character(p, p, lf, reading.separator);
}

// The short items of a record's line, found 64 bytes of the piece at a
// time (the item window): the separators and lead bytes of the 64 bytes at
// base, and the line's end (its LF, or the piece's end) among the stops.
// An item's end is then a bit of them and does not wait on a scan from the
// item's start, which would wait on the item before it. A window serves the
// items of the piece it was found in: any item that goes the general way
// (which may read further pieces) lets it go.
constexpr std::size_t window_size = 64;
// The window and its items' chunks lie within the line buffer.
constexpr std::size_t window_room = 2 * window_size;
static_assert(window_room <= line_buf_size);
static_assert(window_size + copy_chunk_size <= item_buf_size);

struct item_window {
  const char* base = nullptr;  // the window's first byte; nullptr: none in hand
  scan_bits stops = 0;         // separators, and the line's end
  scan_bits leads = 0;         // lead bytes
};

// The bounds of the piece in hand, kept in locals by the record's loop
// while its items are short: the copies into the item buffers write
// through char pointers, which the compiler must take to stand for
// anything in memory, the piece's record too.
struct piece_bounds {
  const char* end;
  const char* lf;  // the line's end (the piece's last byte), or end
  const char* room;
  bool ends_line;
};

piece_bounds bounds_of_piece()
{
  const char* const lf = piece.ends_line && piece.end > piece.cursor ? piece.end - 1 : piece.end;
  return {piece.end, lf, piece.room, piece.ends_line};
}

// The window at base of the separators and lead bytes given, lf being the
// line's end in the piece (base <= lf).
void set_window(item_window& window, const char* base, const char* lf, scan_bits separators, scan_bits leads)
{
  // Bytes behind the line's end (an earlier piece's, or the next line's)
  // belong to no item: the line's end is a stop before any separator
  // behind it.
  const auto to_end = static_cast<std::size_t>(lf - base);
  window.base = base;
  window.stops = separators | (to_end < window_size ? scan_bits{1} << to_end : 0);
  window.leads = leads;
}

// The record's first window from what the scan for its line's end noted
// of the line's first 64 bytes: its commas are the separators of --csv.
void window_of_line_start(item_window& window, const line_start_bits& start, const char* lf)
{
  if (start.found && reading.separator == ',')
    set_window(window, piece.cursor, lf, start.commas, start.leads);
}

#if defined(__SSE2__)
// The window at base, lf being the line's end in the piece (base <= lf);
// false where the piece's buffer does not go on far enough behind base.
bool load_window(item_window& window, const char* base, const char* lf, const char* room)
{
  if (room - base < static_cast<std::ptrdiff_t>(window_room))
    return false;
  const auto separator = static_cast<unsigned char>(reading.separator);
  scan_bits separators = 0;
  scan_bits leads = 0;
  for (std::size_t v = 0; v < window_size / scan_vector_size; ++v) {
    const scan_vector bytes = load_scan_vector(base + v * scan_vector_size);
    separators |= bits_equal(bytes, separator) << v * scan_vector_size;
    leads |= bits_lead(bytes) << v * scan_vector_size;
  }
  set_window(window, base, lf, separators, leads);
  return true;
}
#endif

#if defined(__SSE2__)
// An unquoted item at p in the piece whose first 64 bytes hold no
// separator and not the line's end: it ends at the first separator behind
// them, as the classic reader finds a long item, where that starts a
// character, or at the line's end; stored in item buffer i, its end
// returned. nullptr, with nothing stored, where it ends otherwise, goes on
// in the next piece or is too long.
const char* take_long_item(i16 i, const char* p, const piece_bounds& line)
{
  const char* const stop =
      find_byte(p + window_size, line.lf, line.room, static_cast<unsigned char>(reading.separator));
  if ((stop != line.lf && is_second_byte(p, stop)) || (stop == line.end && !line.ends_line))
    return nullptr;
  const auto length = static_cast<std::size_t>(stop - p);
  if (length > item_max)
    return nullptr;
  char* const item = item_bufs[i].data();
  if (chunked_size(length) <= static_cast<std::size_t>(line.room - p))
    copy_in_chunks(item, p, length);
  else
    std::memcpy(item, p, length);
  item[length] = '\0';
  item_lengths[static_cast<std::size_t>(i)] = length;
  return stop;
}
#endif

// An unquoted item at p in the piece that ends within the window at p (or
// the one in hand, where p is in that) at a separator that starts a
// character, or at the line's end, stored in item buffer i in whole chunks
// (the buffer has room for them); or one that goes on behind the window at
// p (take_long_item). Returns its end, the separator or the line's end;
// nullptr, with nothing stored, for any other item.
const char* take_short_item(i16 i, item_window& window, const char* p, const piece_bounds& line)
{
#if defined(__SSE2__)
  if (p == line.end || *p == '"')
    return nullptr;
  const char* const lf = line.lf;
  if (window.base == nullptr || p - window.base >= static_cast<std::ptrdiff_t>(window_size) ||
      (window.stops >> (p - window.base)) == 0) {
    if (window.base == p) {
      window.base = nullptr;
      return take_long_item(i, p, line);
    }
    if (!load_window(window, p, lf, line.room)) {
      window.base = nullptr;
      return nullptr;
    }
  }
  const auto at = static_cast<std::size_t>(p - window.base);
  const scan_bits ends = window.stops >> at;
  if (ends == 0)  // the window at p: the item goes on behind it
    return take_long_item(i, p, line);
  const std::size_t length = first_bit(ends);
  const char* const stop = p + length;
  // A separator that is a second byte, an item that goes on in the next
  // piece: the general way. (The run of lead bytes before the separator is
  // counted for every item: a test of the byte before it would go either
  // way behind kanji and kana.)
  const scan_bits leads = window.leads >> at;
  if ((stop != lf && std::countl_one((leads << 1) << (63 - length)) % 2 == 1) ||
      (stop == line.end && !line.ends_line))
    return nullptr;
  char* const item = item_bufs[i].data();
  std::memcpy(item, p, 2 * copy_chunk_size);
  for (std::size_t k = 2 * copy_chunk_size; k < length; k += copy_chunk_size)
    std::memcpy(item + k, p + k, copy_chunk_size);
  item[length] = '\0';
  item_lengths[static_cast<std::size_t>(i)] = length;
  return stop;
#else
  (void)i;
  (void)window;
  (void)p;
  (void)line;
  return nullptr;
#endif
}

void append(const char* from, const char* to, bool keep)
{
  if (!keep)
    return;
  std::memcpy(item_work.data() + item_work_length, from, static_cast<std::size_t>(to - from));
  item_work_length += static_cast<std::size_t>(to - from);
}

void append(char byte, bool keep)
{
  if (keep)
    item_work[item_work_length++] = byte;
}

void test_item_length(bool keep)
{
  if (keep && item_work_length > item_max)
    fatal(message::item_too_long, std::string_view(item_work.data(), item_work_length));
}

// Takes one item at piece.cursor and returns its text (when keep; else an
// empty text): a stretch of the line in hand when the item is unquoted and
// ends in its piece, else the text rebuilt in item_work. Stops at the
// separator, the LF or the end of the file that ends it, reading on into
// the next pieces where the item goes on there.
std::string_view take_standard_item(text_file& file, long index, bool keep)
{
  const char* p = piece.cursor;
  item_work_length = 0;
  bool in_quotes = false;
  unsigned long open_line = 0;  // the line where the quote opened
  if (p < piece.end && *p == '"') {
    in_quotes = true;
    open_line = reading.line_number;
    ++p;
  } else {
    // Mostly an unquoted item ends in its piece: it is taken as it stands.
    const char* stop = unquoted_end(p);
    if (stop < piece.end || piece.ends_line) {
      piece.cursor = stop;
      std::string_view text(p, static_cast<std::size_t>(stop - p));
      if (keep && text.size() > item_max)
        fatal(message::item_too_long, text);
      return keep ? text : std::string_view();
    }
  }
  for (;;) {
    const char* const end = piece.end;
    const char* const start = p;  // a character starts here
    bool quote_at_end = false;    // a quote ends the piece: the next piece's first byte tells
    if (in_quotes) {
      // The line's end is no quote: the item's text takes it as an LF.
      const char* const lf = piece.ends_line && end > p ? end - 1 : end;
      const char* quote = find_character(start, p, lf, '"');
      append(p, quote, keep);
      p = quote;
      if (quote == lf && lf < end)
        append('\n', keep);
      if (quote < lf) {
        p = quote + 1;
        if (p < end && *p == '"') {  // two quotes stand for one
          append('"', keep);
          ++p;
          continue;
        }
        in_quotes = false;  // the closing quote
        if (p < end)
          continue;
        quote_at_end = true;  // unless the next piece begins with a quote
      }
    } else {
      // Behind the closing quote, or on a line longer than a piece: the text
      // as it stands.
      const char* stop = unquoted_end(p);
      append(p, stop, keep);
      p = stop;
      if (stop < end || piece.ends_line) {
        piece.cursor = stop;
        test_item_length(keep);
        return keep ? std::string_view(item_work.data(), item_work_length) : std::string_view();
      }
    }
    // The piece has run out inside the item. Its last byte, a lead byte,
    // takes the next piece's first, unless that is the line's LF.
    const bool second_byte_due = !quote_at_end && is_second_byte(start, end);
    test_item_length(keep);
    if (keep && piece.ends_line)
      record_has_line_break = true;  // a quoted item goes on over the line end
    if (!next_piece(file, index)) {
      if (in_quotes)
        report_open_quote(file, open_line);
      return keep ? std::string_view(item_work.data(), item_work_length) : std::string_view();
    }
    p = piece.cursor;
    if (second_byte_due && *p != '\n') {
      append(*p++, keep);
    } else if (quote_at_end && *p == '"') {
      append('"', keep);
      ++p;
      in_quotes = true;
    }
  }
}

// Steps over the separator or the LF that ended an item; true when it was
// the LF, or the file has ended: the line is over.
bool step_over_item_end()
{
  if (piece.cursor < piece.end && *piece.cursor == reading.separator) {
    ++piece.cursor;
    return false;
  }
  if (piece.ends_line && piece.cursor + 1 == piece.end)  // the line's end
    ++piece.cursor;
  return piece.cursor == piece.end && piece.ends_line;
}

// Whether the rest of the line in hand, a line read where it lies in the
// block, holds no quote: the block's next quote lies behind its end.
bool rest_in_block_unquoted(const text_file& file)
{
  if (!block_quote.known || block_quote.quote < piece.cursor) {
    const char* const used = file.block.data() + file.block_used;
    const void* quote = std::memchr(piece.cursor, '"', static_cast<std::size_t>(used - piece.cursor));
    block_quote.quote = quote != nullptr ? static_cast<const char*>(quote) : used;
    block_quote.known = true;
  }
  return block_quote.quote >= piece.end;
}

// Passes over the items left on the line in hand, their quoted line breaks
// included, up to the LF that ends it or the end of the file. A rest
// without a quote is passed over at once.
void pass_over_line(text_file& file, long index)
{
  for (;;) {
    if (piece.cursor == piece.end && (piece.ends_line || !next_piece(file, index)))
      return;
    if (piece.ends_line &&
        (piece.in_block ? rest_in_block_unquoted(file)
                        : std::memchr(piece.cursor, '"', static_cast<std::size_t>(piece.end - piece.cursor)) == nullptr)) {
      piece.cursor = piece.end;
      return;
    }
    take_standard_item(file, index, false);
    if (step_over_item_end())
      return;
  }
}

// Whether the buffer that holds text (the line in hand or the work area)
// goes on to the end of the text's last 16-byte chunk.
bool chunks_in_room(std::string_view text)
{
  const std::size_t chunks = chunked_size(text.size());
  const std::less<const char*> before;  // a total order of any two pointers
  auto room_in = [&](const char* buffer, std::size_t size) {
    return !before(text.data(), buffer) && before(text.data(), buffer + size) &&
           chunks <= static_cast<std::size_t>(buffer + size - text.data());
  };
  return room_in(piece.buffer, static_cast<std::size_t>(piece.room - piece.buffer)) ||
         room_in(item_work.data(), item_work_size);
}

void store_item(i16 i, std::string_view text)
{
  char* item = item_bufs[i].data();
  // Items are short: copied a chunk at a time where both buffers have room.
  static_assert(chunked_size(item_max) <= item_buf_size);
  if (chunks_in_room(text))
    copy_in_chunks(item, text.data(), text.size());
  else
    std::memcpy(item, text.data(), text.size());
  item[text.size()] = '\0';
  item_lengths[static_cast<std::size_t>(i)] = text.size();
}

// Where the items of a line go: the first capacity items to the first
// item buffers, or, with columns chosen, each chosen column's item to the
// fields that take it (the picks walked in step with the columns).
struct item_keeper {
  const column_choice_record* choice = nullptr;
  long capacity = 0;
  std::size_t next = 0;  // the next pick of the choice

  bool wants(long column) const
  {
    if (choice == nullptr)
      return column < capacity;
    return next < choice->count && choice->picks[next].column == column;
  }
  void keep(long column, std::string_view text)
  {
    if (choice == nullptr) {
      store_item(static_cast<i16>(column), text);
      return;
    }
    while (next < choice->count && choice->picks[next].column == column)
      store_item(choice->picks[next++].field, text);
  }
  // The line has ended: the picks of the columns it lacks get empty items.
  void finish()
  {
    if (choice == nullptr)
      return;
    while (next < choice->count)
      store_item(choice->picks[next++].field, "");
  }
};

// ---- The classic reading of one line's items ----

// Takes one item of the line in hand as the classic reader does, into
// item_work: a quoted item ends with its line, and the text behind its
// closing quote is lost. Stops at the comma, the LF or the end of the line.
void take_classic_item()
{
  const char*& cursor = record_input.scan_cursor;
  const char* const end = piece.end;
  item_work_length = 0;
  const bool quoted = *cursor == '"';
  if (quoted) {
    i16 length = 0;
    scan_quoted(item_work.data(), length);
    item_work_length = static_cast<std::size_t>(length);
  }
  // On to the comma or the LF that starts a character: an unquoted item's
  // text, or what is lost behind a closing quote.
  const char* const start = cursor;
  while (cursor < end && *cursor != ',' && *cursor != '\n')
    cursor += is_lead_byte(static_cast<unsigned char>(*cursor)) && cursor + 1 < end && cursor[1] != '\n' ? 2 : 1;
  if (!quoted) {
    item_work_length = static_cast<std::size_t>(cursor - start);
    std::memcpy(item_work.data(), start, item_work_length);
  }
  if (item_work_length > item_max)
    fatal(message::item_too_long, std::string_view(item_work.data(), item_work_length));
}

long read_classic_line_items(text_file& file, item_keeper keeper)
{
  if (!next_piece(file, 0))
    return -1;
  const char*& cursor = record_input.scan_cursor;
  cursor = piece.cursor;
  long count = 0;
  for (;;) {
    take_classic_item();
    if (keeper.wants(count))
      keeper.keep(count, std::string_view(item_work.data(), item_work_length));
    ++count;
    if (cursor < piece.end && *cursor == ',') {
      ++cursor;
      continue;
    }
    keeper.finish();
    return count;
  }
}

// The classic record of the columns chosen: column_choice.read items, a
// line that ends early going on with the next, the rest of the last line
// passed over; false when the file ends before the record is whole.
bool read_classic_chosen_record(text_file& file)
{
  record_has_line_break = false;
  item_keeper keeper{&column_choice};
  const char*& cursor = record_input.scan_cursor;
  bool line_in_hand = false;
  for (long column = 0; column < column_choice.read; ++column) {
    if (!line_in_hand) {
      if (column > 0 && reading.first_record && reading.first_line_items == 0)
        reading.first_line_items = column;
      if (!next_piece(file, column))
        return false;
      cursor = piece.cursor;
      line_in_hand = true;
    }
    take_classic_item();
    if (keeper.wants(column))
      keeper.keep(column, std::string_view(item_work.data(), item_work_length));
    if (cursor < piece.end && (*cursor == ',' || *cursor == '\n'))
      ++cursor;
    if (cursor == piece.end)
      line_in_hand = false;
  }
  return true;
}

}  // namespace

i16 read_record_standard(text_file& file, i16 n)
{
  // A call never goes on with the previous call's line, and a record never
  // goes on with the next one: the items a line lacks are empty.
  record_has_line_break = false;
  line_start_bits start;
  if (n > 0 && !line_in_block(file, start) && !next_piece(file, 0))
    return -1;
  reading.record_line = reading.line_number;
  bool line_over = false;
  item_window window;  // of the piece in hand
  // The cursor and the piece's bounds in locals while the items are short.
  const char* cursor = piece.cursor;
  piece_bounds line = bounds_of_piece();
  window_of_line_start(window, start, line.lf);
  for (i16 i = 0; i < n; ++i) {
    if (line_over) {
      store_item(i, "");
      continue;
    }
    if (const char* stop = take_short_item(i, window, cursor, line)) {
      // It ends at a separator, or at the line's end (the piece ends the
      // line there: an item that goes on in the next piece is no short one).
      line_over = stop == line.lf;
      cursor = line_over ? line.end : stop + 1;
    } else {
      piece.cursor = cursor;
      store_item(i, take_standard_item(file, i, true));
      window.base = nullptr;  // the piece in hand may be another
      line_over = step_over_item_end();
      cursor = piece.cursor;
      line = bounds_of_piece();
    }
    if (line_over && i + 1 < n && reading.first_record && reading.first_line_items == 0)
      reading.first_line_items = i + 1;
  }
  piece.cursor = cursor;
  if (!line_over)
    pass_over_line(file, n);
  return 0;
}

namespace {

long read_line_items(text_file& file, item_keeper keeper)
{
  record_has_line_break = false;
  if (reading.mode == reading_mode::classic)
    return read_classic_line_items(file, keeper);
  line_start_bits start;
  if (!line_in_block(file, start) && !next_piece(file, 0))
    return -1;
  long count = 0;
  for (;;) {
    bool keep = keeper.wants(count);
    std::string_view text = take_standard_item(file, count, keep);
    if (keep)
      keeper.keep(count, text);
    ++count;
    if (step_over_item_end())
      break;
    // A separator last on a piece: the next item begins in the next piece,
    // or is the empty item at the end of the file.
    if (piece.cursor == piece.end && !next_piece(file, count)) {
      if (keeper.wants(count))
        keeper.keep(count, "");
      ++count;
      break;
    }
  }
  keeper.finish();
  return count;
}

}  // namespace

long read_line_items(text_file& file, i16 capacity) { return read_line_items(file, item_keeper{nullptr, capacity}); }

long read_chosen_line(text_file& file) { return read_line_items(file, item_keeper{&column_choice}); }

i16 read_chosen_record(text_file& file, i16 n)
{
  if (reading.mode == reading_mode::standard) {
    const long count = read_chosen_line(file);
    if (count < 0)
      return -1;
    if (count < column_choice.read && reading.first_record && reading.first_line_items == 0)
      reading.first_line_items = count;
  } else if (!read_classic_chosen_record(file)) {
    return -1;
  }
  for (auto field = static_cast<i16>(column_choice.count); field < n; ++field)
    store_item(field, "");
  return 0;
}

}  // namespace gridlay
