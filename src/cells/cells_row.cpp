// Row assembly: fill, trim, count and print the row's lines.
#include <algorithm>
#include <cstring>

#include "cells/cells.hpp"
#include "cells/cells_internal.hpp"
#include "stream/stream.hpp"

namespace gridlay {

namespace {

i16 rows_in_use(i16 row_lines) { return std::clamp<i16>(row_lines, 0, static_cast<i16>(row_line_count)); }

i16 fields_in_use() { return std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)); }

// How many fields of each row line print, as assemble_row found them: the
// fields from 0 up to the last one that keeps some text after the trim (all
// of them under /N); 0 for a line that does not print. Every printed field
// but the last printed one is filled to its column's width where it is
// written; the last printed one is written as trimmed.
std::array<i16, row_line_count> printed_fields{};

}  // namespace

// The row's printed lines as they are put together, cell texts, fills and
// the newlines between the lines, and written with one put_bytes when the
// row is complete or the room runs out. Room behind work_max for a chunk.
constexpr std::size_t work_max = 1024;
struct row_work_record {
  std::array<char, work_max + copy_chunk_size> bytes;  // the bytes not yet written
  std::size_t used = 0;                                // bytes of bytes in use
};

row_work_record row_work;

inline void write_row_work()
{
  // The work area has room for a chunk behind work_max.
  put_bytes_in_room(std::string_view(row_work.bytes.data(), row_work.used));
  row_work.used = 0;
}

void reset_row_work() { row_work.used = 0; }

// Appends a cell's text. A text longer than the room goes out by itself.
inline void add_text(const cell_line& line)
{
  const std::size_t n = static_cast<std::size_t>(line.length);
  if (n > work_max - row_work.used) {
    write_row_work();
    if (n > work_max) {
      put_bytes(line.view());
      return;
    }
  }
  // n is at most work_max here, so the cell line has room for its chunks.
  static_assert(chunked_size(work_max) <= sizeof(cell_line::bytes));
  copy_in_chunks(row_work.bytes.data() + row_work.used, line.bytes.data(), n);
  row_work.used += n;
}

inline void add_blanks(std::size_t count)
{
  while (count > 0) {
    if (row_work.used == work_max)
      write_row_work();
    const std::size_t now = std::min(count, work_max - row_work.used);
    for (std::size_t i = 0; i < now; i += copy_chunk_size)
      std::memcpy(row_work.bytes.data() + row_work.used + i, chunk_of_spaces.data(), copy_chunk_size);
    row_work.used += now;
    count -= now;
  }
}

inline void add_newline()
{
  if (row_work.used == work_max)
    write_row_work();
  row_work.bytes[row_work.used++] = '\n';
}

namespace {

// The fill width of every field, as assemble_row found them for the row.
std::array<std::size_t, field_count_max> fill_widths{};

}  // namespace

// The length line keeps once trailing spaces and full-width spaces are
// removed. The line is read by characters from its start, so the bytes
// 0x81 0x40 count as a full-width space only where a character starts; a
// space byte is removed wherever it stands, also as the second byte of a
// two-byte character. Spaces appended to a line (its fill) never change
// what it keeps, so the trim of a filled cell is the trim of its text.
std::size_t trimmed_length(const char* text, std::size_t n)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // A last byte that is neither a space nor 0x40 ends a character that stays.
  if (n == 0 || (bytes[n - 1] != ' ' && bytes[n - 1] != 0x40))
    return n;
  std::size_t keep = 0;  // end of the last byte that stays
  std::size_t pos = 0;
  while (pos < n) {
    if (is_lead_byte(bytes[pos]) && pos + 1 < n) {
      if (bytes[pos] == 0x81 && bytes[pos + 1] == 0x40) {
        // a full-width space
      } else if (bytes[pos + 1] == ' ') {
        keep = pos + 1;
      } else {
        keep = pos + 2;
      }
      pos += 2;
    } else {
      if (bytes[pos] != ' ')
        keep = pos + 1;
      pos += 1;
    }
  }
  return keep;
}

std::size_t trimmed_length(const cell_line& line)
{
  return trimmed_length(line.bytes.data(), static_cast<std::size_t>(line.length));
}

// assemble_row for a straight row: the bytes of its first line that print,
// as the trim (or, under /N, the fill) of the grid's path would leave them,
// and the fields that print on each line below it, where only the tall
// cells have text. Returns the number of printed lines.
i16 assemble_straight_row()
{
  straight_row_record& row = straight_row;
  const std::size_t fields = row.fields;
  bool printed = false;
  std::size_t end = 0;  // bytes of the first line that print
  if (settings.no_trim) {
    for (std::size_t f = 0; f < fields && !printed; ++f)
      printed = row.length[f] > 0 || (f != fields - 1 && row.fills_before[f + 1] > row.fills_before[f]);
    if (printed)
      end = row.at[fields - 1] + row.length[fields - 1];
  } else {
    for (std::size_t f = fields; f > 0 && !printed; --f) {
      const std::size_t keep = trimmed_length(row.bytes.data() + row.at[f - 1], row.length[f - 1]);
      if (keep > 0) {
        printed = true;
        end = row.at[f - 1] + keep;
      }
    }
  }
  row.used = end;
  row.first_printed = printed;
  i16 printed_lines = printed ? 1 : 0;
  if (row.lines <= 1)
    return printed_lines;
  const std::size_t lines = static_cast<std::size_t>(std::clamp<i16>(row.lines, 0, static_cast<i16>(row_line_count)));
  const bool some_fill = fields > 0 && row.fills_before[fields - 1] > 0;  // a fill but the last field's
  for (std::size_t li = 1; li < lines; ++li) {
    auto& grid_line = cell_lines->line[li];
    std::size_t count = 0;  // fields of the line that print
    if (settings.no_trim) {
      // Untrimmed, the line prints when a cell holds a byte once filled.
      count = some_fill ? fields : 0;
      for (std::size_t i = 0; i < row.tall_count && count == 0; ++i) {
        const auto f = static_cast<std::size_t>(row.tall[i]);
        if (cell_line_count[f] > static_cast<i16>(li) && grid_line[f].length > 0)
          count = fields;
      }
    } else {
      // Trimmed from its right end until a tall cell keeps some text.
      for (std::size_t i = row.tall_count; i > 0 && count == 0; --i) {
        const auto f = static_cast<std::size_t>(row.tall[i - 1]);
        if (cell_line_count[f] <= static_cast<i16>(li))
          continue;
        cell_line& line = grid_line[f];
        const std::size_t keep = trimmed_length(line);
        line.length = static_cast<i16>(keep);
        line.bytes[keep] = '\0';
        if (keep > 0)
          count = f + 1;
      }
    }
    row.printed_fields[li] = static_cast<i16>(count);
    if (count > 0)
      ++printed_lines;
  }
  return printed_lines;
}

// print_row for a straight row: its first line as it stands, the lines
// below it put together from the tall cells, the fill of every other cell
// before the last printed one in one stretch of blanks.
void print_straight_row()
{
  straight_row_record& row = straight_row;
  row.active = false;
  bool first = true;
  if (row.first_printed) {
    // The row has room for a chunk behind straight_row_max.
    put_bytes_in_room(std::string_view(row.bytes.data(), row.used));
    first = false;
  }
  if (row.lines <= 1)
    return;
  const std::size_t lines = static_cast<std::size_t>(std::clamp<i16>(row.lines, 0, static_cast<i16>(row_line_count)));
  for (std::size_t li = 1; li < lines; ++li) {
    const std::size_t count = static_cast<std::size_t>(std::max<i16>(row.printed_fields[li], 0));
    if (count == 0)
      continue;
    if (!first)
      add_newline();
    first = false;
    const auto& grid_line = cell_lines->line[li];
    std::size_t blanks = 0;
    std::size_t next = 0;  // the first field whose fill is not yet counted
    for (std::size_t i = 0; i < row.tall_count; ++i) {
      const auto f = static_cast<std::size_t>(row.tall[i]);
      if (f >= count)
        break;
      if (cell_line_count[f] <= static_cast<i16>(li))
        continue;
      blanks += row.fills_before[f] - row.fills_before[next];
      next = f + 1;
      const std::size_t length = static_cast<std::size_t>(grid_line[f].length);
      const std::size_t fill = row.fills_before[f + 1] - row.fills_before[f];
      if (length > 0) {
        add_blanks(blanks);
        blanks = 0;
        add_text(grid_line[f]);
      }
      if (f != count - 1 && length < fill)
        blanks += fill - length;
    }
    if (next + 1 < count)
      blanks += row.fills_before[count - 1] - row.fills_before[next];
    add_blanks(blanks);
  }
  write_row_work();
}

i16 assemble_row(i16 row_lines)
{
  if (cell_lines == nullptr)
    return 0;
  if (straight_row.active)
    return assemble_straight_row();
  const std::size_t rows = static_cast<std::size_t>(rows_in_use(row_lines));
  const std::size_t fields = static_cast<std::size_t>(fields_in_use());
  for (std::size_t f = 0; f < fields; ++f)
    fill_widths[f] = fill_of(field_table.fields[f].width);
  i16 printed_lines = 0;
  for (std::size_t li = 0; li < rows; ++li) {
    auto& row = cell_lines->line[li];
    // Lines below a cell's own lines are emptied: they may hold an earlier
    // row's text.
    for (std::size_t f = 0; f < fields; ++f) {
      if (static_cast<i16>(li) >= cell_line_count[f]) {
        row[f].length = 0;
        row[f].bytes[0] = '\0';
      }
    }
    std::size_t count = 0;  // fields of the line that print
    if (settings.no_trim) {
      // Untrimmed, the line prints when a cell holds a byte once filled.
      for (std::size_t f = 0; f < fields && count == 0; ++f) {
        if (row[f].length > 0 || (f != fields - 1 && fill_widths[f] > 0))
          count = fields;
      }
    } else {
      // Trimmed from its right end until a cell keeps some text: the cells
      // behind that one are emptied, its own text loses its trailing blanks,
      // and the cells before it keep their fill.
      for (std::size_t f = fields; f > 0 && count == 0; --f) {
        cell_line& line = row[f - 1];
        const std::size_t keep = trimmed_length(line);
        line.length = static_cast<i16>(keep);
        line.bytes[keep] = '\0';
        if (keep > 0)
          count = f;
      }
    }
    printed_fields[li] = static_cast<i16>(count);
    if (count > 0)
      ++printed_lines;
  }
  return printed_lines;
}

void print_row(i16 row_lines)
{
  if (cell_lines == nullptr)
    return;
  if (straight_row.active) {
    print_straight_row();
    return;
  }
  const std::size_t rows = static_cast<std::size_t>(rows_in_use(row_lines));
  bool first = true;
  for (std::size_t li = 0; li < rows; ++li) {
    const auto& row = cell_lines->line[li];
    const std::size_t count = static_cast<std::size_t>(std::max<i16>(printed_fields[li], 0));
    if (count == 0)
      continue;
    // Newlines go only between printed lines; the last one stays open.
    if (!first)
      add_newline();
    first = false;
    // The fill of a cell is added when the next text comes, so that the
    // blanks of cells in a row go in at once.
    std::size_t blanks = 0;
    for (std::size_t f = 0; f < count; ++f) {
      const std::size_t length = static_cast<std::size_t>(row[f].length);
      if (length > 0) {
        add_blanks(blanks);
        blanks = 0;
        add_text(row[f]);
      }
      if (f != count - 1 && length < fill_widths[f])
        blanks += fill_widths[f] - length;
    }
    add_blanks(blanks);
  }
  write_row_work();
}

}  // namespace gridlay
