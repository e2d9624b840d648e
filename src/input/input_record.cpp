// The record reader and the scanning primitives it shares with the layout-file reader.
//
// Every text scanned here is zero-terminated, and its zero byte is its end:
// the input stream drops NUL bytes, so the only zero byte of a line piece is
// the terminator behind its last byte. The scans test one table entry per
// byte and stop at that terminator; none needs a separate bound, and none can
// move past the end of the text.
#include <cstring>

#include "input/input.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"

namespace gridlay {

record_input_record record_input;
item_buffer* item_bufs = nullptr;

namespace {

// What one byte means to a scan for the end of an item or a quoted stretch.
enum class byte_kind : unsigned char {
  plain,  // taken, the scan goes on
  stop,   // the scan ends before it (the terminator among them)
  lead,   // a lead byte: taken together with the byte after it
};

using byte_kinds = std::array<byte_kind, 256>;

constexpr byte_kinds kinds_stopping_at(unsigned char delimiter)
{
  byte_kinds kinds{};
  for (std::size_t b = 0; b < kinds.size(); ++b)
    kinds[b] = is_lead_byte(static_cast<unsigned char>(b)) ? byte_kind::lead : byte_kind::plain;
  kinds['\0'] = byte_kind::stop;
  kinds['\n'] = byte_kind::stop;
  kinds[delimiter] = byte_kind::stop;
  return kinds;
}

constexpr byte_kinds item_kinds = kinds_stopping_at(',');    // an item ends at a comma or LF
constexpr byte_kinds quoted_kinds = kinds_stopping_at('"');  // a quoted stretch at a quote or LF

// The position of the first stop byte at or after p. A lead byte takes the
// byte after it along, whatever that byte is, unless the lead byte is the
// last byte of the text.
const char* scan_to_stop(const char* p, const byte_kinds& kinds)
{
  for (;;) {
    byte_kind kind = kinds[static_cast<unsigned char>(*p)];
    if (kind == byte_kind::plain)
      ++p;
    else if (kind == byte_kind::stop)
      return p;
    else
      p += p[1] != '\0' ? 2 : 1;
  }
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
  while (*p == '"') {
    ++p;  // the quote that opens this stretch
    const char* stop = scan_to_stop(p, quoted_kinds);
    std::size_t count = static_cast<std::size_t>(stop - p);
    std::memcpy(end, p, count);
    end += count;
    *end = '\0';
    p = stop;
    if (*p == '"' || *p == '\n')
      ++p;
    // A quote right behind the closing one stands for a quote character and
    // opens the next stretch.
    if (*p == '"')
      *end++ = '"';
  }
  len = static_cast<i16>(end - out);
  record_input.scan_cursor = p;
}

i16 read_record(text_file& file, i16 n)
{
  char* const line = record_input.line_buf.data();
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
      line_in_hand = true;
    }

    // An unquoted item is a stretch of the line as it stands, so its text is
    // taken from there; a quoted one is rebuilt in the work area.
    std::string_view text;
    if (*cursor == '"') {
      i16 length = 0;
      scan_quoted(quoted_work.data(), length);
      cursor = scan_to_stop(cursor, item_kinds);  // text behind the closing quote is lost
      text = std::string_view(quoted_work.data(), static_cast<std::size_t>(length));
    } else {
      const char* start = cursor;
      cursor = scan_to_stop(cursor, item_kinds);
      text = std::string_view(start, static_cast<std::size_t>(cursor - start));
    }
    if (text.size() > item_max)
      fatal(texts::item_too_long, text);
    char* item = item_bufs[i].data();
    std::memcpy(item, text.data(), text.size());
    item[text.size()] = '\0';

    if (*cursor == ',' || *cursor == '\n')
      ++cursor;
    if (*cursor == '\0')
      line_in_hand = false;  // the next item comes from the next line
  }
  return 0;
}

}  // namespace gridlay
