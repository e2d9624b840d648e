// Standard reading (--csv, --tsv) and the reading of one line's items.
//
// Standard reading takes the items of a record as spreadsheets write them: a
// quoted item goes on over line breaks until its closing quote, the line
// breaks becoming part of its text; text behind a closing quote is kept; the
// separator is the comma or the TAB. The record is made as by the classic
// reader: n items, a line that ends early going on with the next line, the
// rest of a record's last line passed over (here with its quoted items, so
// that a quoted line break there never starts a record). A line is a line
// of any length: the 4095-byte pieces of the input stream join without a seam.
//
// The scan goes byte by byte through the piece in hand and reads the next
// piece where it runs out; it copies the item into a work area, so that the
// item's length is tested once a piece, before the work area could fill.
#include <cstring>

#include "input/input.hpp"
#include "stream/report.hpp"

namespace gridlay {

reading_record reading;

void reset_reading() { reading = reading_record{}; }

namespace {

// The piece in hand: [cursor, end) of record_input.line_buf.
struct piece_record {
  const char* cursor = nullptr;
  const char* end = nullptr;
  bool ends_line = true;  // its last byte is an LF, or the file has ended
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
    piece = piece_record{line, line, true};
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
  reading.line_begins = piece.ends_line;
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

void append(char byte, bool keep)
{
  if (keep)
    item_work[item_work_length++] = byte;
}

// Takes one item at piece.cursor, keeping its text in item_work when keep;
// stops at the separator, the LF or the end of the file that ends it. Reads
// on into the next pieces where the item goes on there.
void take_standard_item(text_file& file, long index, bool keep)
{
  item_work_length = 0;
  const char separator = reading.separator;
  bool in_quotes = false;
  bool quote_at_end = false;     // a quote was the piece's last byte: the next byte tells
  bool second_byte_due = false;  // a lead byte was the piece's last byte: the next byte is its second
  unsigned long open_line = 0;   // the line where the quote opened
  if (piece.cursor < piece.end && *piece.cursor == '"') {
    in_quotes = true;
    open_line = reading.line_number;
    ++piece.cursor;
  }
  for (;;) {
    const char* p = piece.cursor;
    const char* const end = piece.end;
    while (p < end) {
      const char c = *p;
      if (in_quotes && c == '"') {
        if (p + 1 == end) {
          in_quotes = false;  // closing, unless the next piece begins with a quote
          quote_at_end = true;
          ++p;
          break;
        }
        if (p[1] == '"') {
          append('"', keep);
          p += 2;
        } else {
          in_quotes = false;  // the closing quote; the text goes on as it stands
          ++p;
        }
        continue;
      }
      if (!in_quotes && (c == separator || c == '\n')) {
        piece.cursor = p;
        if (keep && item_work_length > item_max)
          fatal(message::item_too_long, std::string_view(item_work.data(), item_work_length));
        return;
      }
      append(c, keep);
      ++p;
      if (is_lead_byte(static_cast<unsigned char>(c))) {
        if (p == end) {
          second_byte_due = true;
          break;
        }
        append(*p++, keep);
      }
    }
    piece.cursor = p;
    if (keep && item_work_length > item_max)
      fatal(message::item_too_long, std::string_view(item_work.data(), item_work_length));
    // The piece has run out inside the item: a piece that ended its line
    // ends an unquoted item, and the item goes on into the next piece only
    // inside quotes or on a line longer than a piece.
    if ((!in_quotes && !quote_at_end && piece.ends_line) || !next_piece(file, index)) {
      if (in_quotes)
        report_open_quote(file, open_line);
      return;
    }
    if (second_byte_due) {
      second_byte_due = false;
      append(*piece.cursor++, keep);
    } else if (quote_at_end) {
      quote_at_end = false;
      if (*piece.cursor == '"') {
        append('"', keep);
        ++piece.cursor;
        in_quotes = true;
      }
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
  if (piece.cursor < piece.end && *piece.cursor == '\n')
    ++piece.cursor;
  return piece.cursor == piece.end && piece.ends_line;
}

// Passes over the items left on the line in hand, their quoted line breaks
// included, up to the LF that ends it or the end of the file.
void pass_over_line(text_file& file, long index)
{
  for (;;) {
    if (piece.cursor == piece.end && (piece.ends_line || !next_piece(file, index)))
      return;
    take_standard_item(file, index, false);
    if (step_over_item_end())
      return;
  }
}

void store_item(i16 i)
{
  char* item = item_bufs[i].data();
  std::memcpy(item, item_work.data(), item_work_length);
  item[item_work_length] = '\0';
}

// ---- The classic reading of one line's items ----

// Takes one item of the line in hand as the classic reader does, into
// item_work: a quoted item ends with its line, and the text behind its
// closing quote is lost. Stops at the comma, the LF or the end of the line.
void take_classic_item()
{
  const char*& cursor = record_input.scan_cursor;
  const char* const end = piece.end;
  item_work_length = 0;
  if (*cursor == '"') {
    i16 length = 0;
    scan_quoted(item_work.data(), length);
    item_work_length = static_cast<std::size_t>(length);
    while (cursor < end && *cursor != ',' && *cursor != '\n')
      cursor += is_lead_byte(static_cast<unsigned char>(*cursor)) && cursor + 1 < end ? 2 : 1;
  } else {
    while (cursor < end && *cursor != ',' && *cursor != '\n') {
      std::size_t step = is_lead_byte(static_cast<unsigned char>(*cursor)) && cursor + 1 < end ? 2 : 1;
      std::memcpy(item_work.data() + item_work_length, cursor, step);
      item_work_length += step;
      cursor += step;
    }
  }
  if (item_work_length > item_max)
    fatal(message::item_too_long, std::string_view(item_work.data(), item_work_length));
}

long read_classic_line_items(text_file& file, i16 capacity)
{
  if (!next_piece(file, 0))
    return -1;
  const char*& cursor = record_input.scan_cursor;
  cursor = piece.cursor;
  long count = 0;
  for (;;) {
    take_classic_item();
    if (count < capacity)
      store_item(static_cast<i16>(count));
    ++count;
    if (cursor < piece.end && *cursor == ',') {
      ++cursor;
      continue;
    }
    return count;
  }
}

}  // namespace

i16 read_record_standard(text_file& file, i16 n)
{
  bool line_in_hand = false;  // a call never goes on with the previous call's line
  for (i16 i = 0; i < n; ++i) {
    if (!line_in_hand && !next_piece(file, i))
      return -1;
    take_standard_item(file, i, true);
    store_item(i);
    step_over_item_end();
    line_in_hand = piece.cursor < piece.end;
  }
  if (line_in_hand || !piece.ends_line)
    pass_over_line(file, n);
  return 0;
}

long read_line_items(text_file& file, i16 capacity)
{
  if (reading.mode == reading_mode::classic)
    return read_classic_line_items(file, capacity);
  if (!next_piece(file, 0))
    return -1;
  long count = 0;
  for (;;) {
    bool keep = count < capacity;
    take_standard_item(file, count, keep);
    if (keep)
      store_item(static_cast<i16>(count));
    ++count;
    if (step_over_item_end())
      return count;
    // A separator last on a piece: the next item begins in the next piece,
    // or is the empty item at the end of the file.
    if (piece.cursor == piece.end && !next_piece(file, count)) {
      if (count < capacity)
        item_bufs[count][0] = '\0';
      return count + 1;
    }
  }
}

}  // namespace gridlay
