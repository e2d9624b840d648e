// Heading lines: the title line, the headings spread over their columns, the
// division rule, and the group heading.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "layout/layout.hpp"
#include "pages/pages.hpp"

namespace gridlay {

namespace {

// Bytes the work text may hold; its last byte is kept for the terminator.
constexpr std::size_t heading_work_max = heading_work_size - 1;
// One heading text as it is laid out, before it is written.
struct heading_work {
  std::array<char, heading_work_size> bytes;  // the laid-out text (only bytes[0 .. used) are set)
  std::size_t used = 0;                       // bytes in use
};

// Appends count blanks to work, as far as it has room.
void append_blanks(heading_work& work, long count)
{
  if (count <= 0)
    return;
  std::size_t blanks = std::min(static_cast<std::size_t>(count), heading_work_max - work.used);
  std::memset(work.bytes.data() + work.used, ' ', blanks);
  work.used += blanks;
}

// A heading line as it is laid out, before it is written: its texts and
// blanks one after the other. A line longer than the room goes out in parts.
constexpr std::size_t heading_line_max = 2048;  // bytes of a line held at once
struct heading_line_record {
  std::array<char, heading_line_max> bytes;  // the line laid out so far (bytes[0 .. used) are set)
  std::size_t used = 0;                      // bytes in use
  bool whole = true;                         // no part of the line has gone out yet
};
// The heading line of the heading block, kept for the next page, and the
// line of a group heading.
heading_line_record block_line;
heading_line_record group_line;

// What the kept heading line was laid out from: the same texts over the
// same widths in a table of the same width make the same line.
constexpr std::size_t heading_key_max = 4096;  // bytes of the texts kept
struct heading_key_record {
  bool made = false;                                  // block_line holds the line of this key
  i16 count = 0;                                      // texts
  long total_width = 0;                               // the table's width then
  std::array<i16, field_count_max> widths{};          // the widths as given
  std::array<std::size_t, field_count_max> lengths{}; // bytes of each text
  std::array<char, heading_key_max> text_bytes{};     // the texts one after the other
};
heading_key_record block_key;

void line_flush(heading_line_record& line)
{
  put_bytes(std::string_view(line.bytes.data(), line.used));
  line.used = 0;
}

// Appends bytes to line; what does not fit sends the line out first.
void line_append(heading_line_record& line, std::string_view bytes)
{
  if (bytes.size() > heading_line_max - line.used) {
    line_flush(line);
    line.whole = false;
    if (bytes.size() > heading_line_max) {
      put_bytes(bytes);
      return;
    }
  }
  bytes.copy(line.bytes.data() + line.used, bytes.size());
  line.used += bytes.size();
}

void line_append_blanks(heading_line_record& line, long count)
{
  while (count > 0) {
    if (line.used == heading_line_max) {
      line_flush(line);
      line.whole = false;
    }
    const std::size_t now = std::min(static_cast<std::size_t>(count), heading_line_max - line.used);
    std::memset(line.bytes.data() + line.used, ' ', now);
    line.used += now;
    count -= static_cast<long>(now);
  }
}

// Whether block_key is the key of these texts and widths.
bool same_key(i16 count, const std::string_view* texts, const i16* widths)
{
  if (!block_key.made || block_key.count != count || block_key.total_width != field_table.total_width)
    return false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    if (block_key.widths[i] != widths[i] || block_key.lengths[i] != texts[i].size() ||
        texts[i].compare(0, texts[i].size(), block_key.text_bytes.data() + at, texts[i].size()) != 0)
      return false;
    at += texts[i].size();
  }
  return true;
}

// Keeps the key of the line just laid out into block_line, when the line and
// its texts fit their records.
void keep_key(i16 count, const std::string_view* texts, const i16* widths)
{
  block_key.made = false;
  if (!block_line.whole || count < 0 || static_cast<std::size_t>(count) > field_count_max)
    return;
  std::size_t at = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    if (texts[i].size() > heading_key_max - at)
      return;
    texts[i].copy(block_key.text_bytes.data() + at, texts[i].size());
    at += texts[i].size();
    block_key.widths[i] = widths[i];
    block_key.lengths[i] = texts[i].size();
  }
  block_key.count = count;
  block_key.total_width = field_table.total_width;
  block_key.made = true;
}

// Columns of the title line's fixed part besides the room: " page " and one digit.
constexpr long page_part_columns = 7;

// The title as it stands now: its bytes up to a cut made on an earlier page.
std::string_view current_title()
{
  const bounded_text<title_max>& title = settings.title_text;
  std::size_t length = title.length < title_max ? title.length : title_max;
  std::string_view text(title.bytes.data(), length);
  return text.substr(0, text.find('\0'));
}

// The title line, when a title is set: the title (cut to the room left by
// the date and page parts), blanks up to the room, the date, the page number.
void write_title_line()
{
  bounded_text<title_max>& title = settings.title_text;
  if (title.length == 0)
    return;
  if (page_state.page_no < std::numeric_limits<i16>::max())
    ++page_state.page_no;
  long room = field_table.total_width - page_part_columns;
  if (page_state.page_no > 9)
    --room;
  if (page_state.page_no > 99)
    --room;
  if (settings.date_on)
    room -= 2;
  room -= static_cast<long>(settings.date_text.length);

  std::string_view shown = current_title();
  if (room < static_cast<long>(title.length)) {
    // Cut on the first character boundary at or past the room. The cut
    // stays for later pages; the title's length stays that of the whole
    // title, so no blanks follow a cut title.
    std::size_t pos = 0;
    while (pos < shown.size() && static_cast<long>(pos) < room)
      pos += char_length(shown, pos);
    title.bytes[pos] = '\0';
    shown = shown.substr(0, pos);
  }
  put_bytes(shown);
  put_spaces(room - static_cast<long>(title.length));
  if (settings.date_on) {
    put_byte(' ');
    put_bytes(settings.date_text.view());
    put_byte(' ');
  }
  put_bytes(texts::page_word);
  put_decimal(page_state.page_no);
  put_bytes("\n\n");
  take_lines(2);
}

// Lays out one heading text over a column of width columns and appends it
// to line, followed by the blanks up to the column's edge unless it is the
// last text. line_used counts what the line has taken so far (see
// print_heading).
void write_spread_text(heading_line_record& line, std::string_view text, long width, bool group_mode, bool last,
                       long& line_used)
{
  long total_width = field_table.total_width;
  long spare = width - static_cast<long>(text.size());
  if (spare < 0)
    spare = 0;
  long gaps = static_cast<long>(char_count(text)) - 1;
  long gap_blanks = 0;  // blanks between two characters
  long lead_blanks = spare / 2;
  if (gaps > 0) {
    gap_blanks = spare / 2 / gaps;
    lead_blanks = (spare - gaps * gap_blanks) / 2;
  }

  heading_work work;
  append_blanks(work, lead_blanks);
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!group_mode && static_cast<long>(work.used) >= width)
      break;
    if (line_used >= total_width)
      break;
    std::size_t length = char_length(text, pos);
    if (work.used + length > heading_work_max)
      break;  // only for a column wider than a table can be
    work.bytes[work.used] = text[pos];
    if (length == 2)
      work.bytes[work.used + 1] = text[pos + 1];
    work.used += length;
    line_used += static_cast<long>(length);
    pos += length;
    if (pos < text.size()) {
      append_blanks(work, gap_blanks);
      line_used += gap_blanks;
    }
  }
  // A two-byte character over the edge is taken back; line_used keeps it.
  if ((!group_mode && static_cast<long>(work.used) > width) || line_used > total_width)
    work.used = work.used >= 2 ? work.used - 2 : 0;
  line_append(line, std::string_view(work.bytes.data(), work.used));
  long after = width - static_cast<long>(work.used);  // blanks up to the column's edge
  if (!last && after > 0) {
    line_append_blanks(line, after);
    line_used += after;
  }
}

}  // namespace

// Normal mode: the title line (when a title is set), the headings spread over
// their columns and the division rule, all taken off lines_left. Group mode:
// the decorated group value, cut where the line reaches total_width, and the
// division rule.
void print_heading(i16 count, const std::string_view* texts, const i16* widths, bool group_mode)
{
  if (!group_mode)
    write_title_line();
  // What the line has taken: characters and the blanks between them as they
  // are laid out (a character taken back included) and the blanks after each
  // text, but not the blanks before a text's first character.
  // The heading line of a heading block is laid out once for as long as
  // its texts, widths and table stay the same.
  if (!group_mode && same_key(count, texts, widths)) {
    put_bytes(std::string_view(block_line.bytes.data(), block_line.used));
  } else {
    heading_line_record& line = group_mode ? group_line : block_line;
    line.used = 0;
    line.whole = true;
    long line_used = 0;
    for (i16 i = 0; i < count; ++i)
      write_spread_text(line, texts[i], std::labs(widths[i]), group_mode, i == count - 1, line_used);
    put_bytes(std::string_view(line.bytes.data(), line.used));
    if (!group_mode)
      keep_key(count, texts, widths);
  }
  put_rule(settings.division_rule_text.view());
  put_byte('\n');
  if (!group_mode)
    take_lines(settings.rule_extra_lines + 1L);
}

}  // namespace gridlay
