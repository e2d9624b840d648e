// The record reader and the scanning primitives it shares with the layout-file reader.
//
// Every text scanned here is zero-terminated, and its zero byte is its end:
// the input stream drops NUL bytes, so the only zero byte of a line piece is
// the terminator behind its last byte. The scans are given the terminator's
// position as their bound (the record reader knows the line's length, the
// shared primitives count it), so none can move past the end of the text,
// and they look for a delimiter eight bytes at a time: a lead byte matters
// only where a delimiter is found right behind it.
#include <cstring>

#include "input/input.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"

namespace gridlay {

record_input_record record_input;
item_buffer* item_bufs = nullptr;

namespace {

// The next delimiter or LF in [p, end), or end, looking at every byte alone:
// a second byte of a two-byte character is not told apart here. Two words
// at a time while they are there.
const char* next_delimiter(const char* p, const char* end, unsigned char delimiter)
{
  while (end - p >= static_cast<std::ptrdiff_t>(2 * scan_word_size)) {
    scan_word first = load_scan_word(p);
    scan_word second = load_scan_word(p + scan_word_size);
    first = marks_equal(first, delimiter) | marks_equal(first, '\n');
    second = marks_equal(second, delimiter) | marks_equal(second, '\n');
    if ((first | second) != 0)
      return p + (first != 0 ? first_mark(first) : scan_word_size + first_mark(second));
    p += 2 * scan_word_size;
  }
  while (p < end && static_cast<unsigned char>(*p) != delimiter && *p != '\n')
    ++p;
  return p;
}

// Whether the byte at p is the second byte of a two-byte character, the text
// being read by characters from start: it is when an odd number of lead
// bytes stands right before it (the first of them starts a character, as
// the byte before them ends one, and each takes the next along).
bool is_second_byte(const char* start, const char* p)
{
  std::size_t leads = 0;
  while (p > start && is_lead_byte(static_cast<unsigned char>(p[-1]))) {
    --p;
    ++leads;
  }
  return leads % 2 == 1;
}

// The first delimiter or LF at or after p that starts a character, or end,
// the text being read by characters from p. A lead byte takes the byte after
// it along, whatever that byte is; the end of the text is no such byte.
const char* scan_to_stop(const char* p, const char* end, unsigned char delimiter)
{
  const char* start = p;  // a character starts here
  for (;;) {
    p = next_delimiter(p, end, delimiter);
    if (p == end || !is_second_byte(start, p))
      return p;
    ++p;  // a second byte: the character after it starts anew
    start = p;
  }
}

// Reads the quoted text at p (p < end, *p a double quote) up to end, the
// position of the text's terminator; appends it to out, moving out past it
// and ending it with a zero byte. Returns the position behind the closing
// quote.
const char* take_quoted(const char* p, const char* end, char*& out)
{
  while (p < end && *p == '"') {
    ++p;  // the quote that opens this stretch
    const char* stop = scan_to_stop(p, end, '"');
    std::size_t count = static_cast<std::size_t>(stop - p);
    std::memcpy(out, p, count);
    out += count;
    *out = '\0';
    p = stop;
    if (p < end && (*p == '"' || *p == '\n'))
      ++p;
    // A quote right behind the closing one stands for a quote character and
    // opens the next stretch.
    if (p < end && *p == '"')
      *out++ = '"';
  }
  return p;
}

// A quoted item's text once its quotes are taken away: it may be as long as
// the line in hand, longer than an item buffer.
std::array<char, line_buf_size> quoted_work;

}  // namespace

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
  record_input.scan_cursor = take_quoted(p, p + std::strlen(p), end);
  len = static_cast<i16>(end - out);
}

i16 read_record(text_file& file, i16 n)
{
  char* const line = record_input.line_buf.data();
  const char* line_end = line;  // the terminator of the line in hand
  const char*& cursor = record_input.scan_cursor;
  bool line_in_hand = false;  // a call never goes on with the previous call's line
  for (i16 i = 0; i < n; ++i) {
    if (!line_in_hand) {
      long length = read_line_piece(file, line, data_line_max);
      if (length < 0) {
        // A failed read is no end of the data: the table would look complete.
        if (file.read_error)
          fatal(texts::file_unreadable, data_file_name());
        return -1;
      }
      debug_print(2, texts::tag_buffer, i, std::string_view(line, static_cast<std::size_t>(length)));
      cursor = line;
      line_end = line + length;
      line_in_hand = true;
    }

    // An unquoted item is a stretch of the line as it stands, so its text is
    // taken from there; a quoted one is rebuilt in the work area.
    std::string_view text;
    if (*cursor == '"') {
      char* out = quoted_work.data();
      cursor = take_quoted(cursor, line_end, out);
      cursor = scan_to_stop(cursor, line_end, ',');  // text behind the closing quote is lost
      text = std::string_view(quoted_work.data(), static_cast<std::size_t>(out - quoted_work.data()));
    } else {
      const char* start = cursor;
      cursor = scan_to_stop(cursor, line_end, ',');
      text = std::string_view(start, static_cast<std::size_t>(cursor - start));
    }
    if (text.size() > item_max)
      fatal(texts::item_too_long, text);
    char* item = item_bufs[i].data();
    std::memcpy(item, text.data(), text.size());
    item[text.size()] = '\0';

    if (cursor < line_end && (*cursor == ',' || *cursor == '\n'))
      ++cursor;
    if (cursor == line_end)
      line_in_hand = false;  // the next item comes from the next line
  }
  return 0;
}

}  // namespace gridlay
