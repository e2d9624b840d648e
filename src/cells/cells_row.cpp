// Row assembly: fill, trim, count and print the row's lines.
#include <algorithm>
#include <cstring>

#include "cells/cells.hpp"
#include "output/output.hpp"

namespace gridlay {

namespace {

i16 rows_in_use(i16 row_lines) { return std::clamp<i16>(row_lines, 0, static_cast<i16>(row_line_count)); }

i16 fields_in_use() { return std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max)); }

// A row line prints when any of its cells holds something. With a first field
// wider than 0 this is the same as its first cell not being empty, since that
// cell is filled whenever a cell to its right holds text.
bool is_printable(const std::array<cell_line, field_count_max>& row, i16 fields)
{
  for (i16 fi = 0; fi < fields; ++fi)
    if (row[static_cast<std::size_t>(fi)].length > 0)
      return true;
  return false;
}

// Removes trailing spaces and full-width spaces from line. The line is read
// by characters from its start, so the bytes 0x81 0x40 count as a full-width
// space only where a character starts; a space byte is removed wherever it
// stands, also as the second byte of a two-byte character.
void trim_line(cell_line& line)
{
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.bytes.data());
  const std::size_t n = static_cast<std::size_t>(line.length);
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
  line.length = static_cast<i16>(keep);
  line.bytes[keep] = '\0';
}

}  // namespace

i16 assemble_row(i16 row_lines)
{
  if (cell_lines == nullptr)
    return 0;
  const i16 rows = rows_in_use(row_lines);
  const i16 fields = fields_in_use();

  // Fill: lines below a cell's own lines are emptied, and every cell but the
  // last field's is padded with spaces to its column's width.
  for (i16 fi = 0; fi < fields; ++fi) {
    const std::size_t f = static_cast<std::size_t>(fi);
    const int width = field_table.fields[f].width;
    const std::size_t fill = std::min(static_cast<std::size_t>(width < 0 ? -width : width), cell_line_max);
    for (i16 li = 0; li < rows; ++li) {
      cell_line& line = cell_lines->line[static_cast<std::size_t>(li)][f];
      if (li >= cell_line_count[f]) {
        line.length = 0;
        line.bytes[0] = '\0';
      }
      const std::size_t length = static_cast<std::size_t>(line.length);
      if (fi != fields - 1 && length < fill) {
        std::memset(line.bytes.data() + length, ' ', fill - length);
        line.bytes[fill] = '\0';
        line.length = static_cast<i16>(fill);
      }
    }
  }

  // Trim each line from its right end until a cell keeps some text.
  if (!settings.no_trim) {
    for (i16 li = static_cast<i16>(rows - 1); li >= 0; --li) {
      for (i16 fi = static_cast<i16>(fields - 1); fi >= 0; --fi) {
        cell_line& line = cell_lines->line[static_cast<std::size_t>(li)][static_cast<std::size_t>(fi)];
        trim_line(line);
        if (line.length > 0)
          break;
      }
    }
  }

  i16 printed_lines = 0;
  for (i16 li = 0; li < rows; ++li)
    if (is_printable(cell_lines->line[static_cast<std::size_t>(li)], fields))
      ++printed_lines;
  return printed_lines;
}

void print_row(i16 row_lines)
{
  if (cell_lines == nullptr)
    return;
  const i16 rows = rows_in_use(row_lines);
  const i16 fields = fields_in_use();
  bool first = true;
  for (i16 li = 0; li < rows; ++li) {
    const auto& row = cell_lines->line[static_cast<std::size_t>(li)];
    if (!is_printable(row, fields))
      continue;
    // Newlines go only between printed lines; the last one stays open.
    if (!first)
      put_bytes("\n");
    first = false;
    for (i16 fi = 0; fi < fields; ++fi)
      put_bytes(row[static_cast<std::size_t>(fi)].view());
  }
}

}  // namespace gridlay
