// Cell wrapping: lay_out_row and wrap_cell.
//
// A data cell's text is its item buffer. Right alignment, reduction and the
// rest of a split item are written back into that buffer; each line found is
// copied into the cell grid.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cells/cells.hpp"
#include "invocation/invocation.hpp"

namespace gridlay {

cell_grid* cell_lines = nullptr;
std::array<i16, field_count_max> cell_line_count{};

namespace {

// The next line's text while a cell is split: the indent, then the rest of
// the item. Never more than an item buffer holds.
std::array<char, item_buf_size> carry_buf{};

// Bytes by which the last data field's text ran past its cell width (/M).
// Kept wider than 16 bits: over many long items the carry-over adds up.
long spill = 0;

constexpr unsigned char full_space_lead = 0x81;   // first byte of the full-width space
constexpr unsigned char full_space_trail = 0x40;  // its second byte

i16 to_i16(long value)
{
  return static_cast<i16>(std::clamp<long>(value, INT16_MIN, INT16_MAX));
}

// Length of text in buf, which always ends with a zero byte.
std::size_t text_length(item_buffer& buf)
{
  std::size_t n = strnlen(buf.data(), buf.size());
  if (n == buf.size()) {
    n = buf.size() - 1;
    buf[n] = '\0';
  }
  return n;
}

// Bytes of the scan unit at pos (pos < n): a lead byte and the byte after it,
// a half-width kana with its voicing mark, or one byte. A lead byte that ends
// the text is a unit of one byte.
std::size_t unit_length(const unsigned char* text, std::size_t pos, std::size_t n)
{
  unsigned char b = text[pos];
  if (is_lead_byte(b))
    return pos + 1 < n ? 2 : 1;
  if (b >= 0xB6 && b <= 0xCE && pos + 1 < n && (text[pos + 1] == 0xDE || text[pos + 1] == 0xDF))
    return 2;
  return 1;
}

// Length of the first entry of list that matches at pos, 0 when none does.
std::size_t match_break(const break_list& list, const unsigned char* text, std::size_t pos, std::size_t n)
{
  i16 count = std::clamp<i16>(list.count, 0, static_cast<i16>(break_count_max));
  for (i16 i = 0; i < count; ++i) {
    const break_entry& entry = list.entries[static_cast<std::size_t>(i)];
    if (entry.length < 1 || entry.bytes[0] != text[pos])
      continue;
    if (entry.length == 1)
      return 1;
    if (pos + 1 < n && entry.bytes[1] == text[pos + 1])
      return 2;
  }
  return 0;
}

bool is_blank_at(const unsigned char* text, std::size_t pos, std::size_t n)
{
  return text[pos] == ' ' || (text[pos] == full_space_lead && pos + 1 < n && text[pos + 1] == full_space_trail);
}

void store_line(cell_line& line, const char* text, std::size_t length)
{
  length = std::min(length, cell_line_max);
  std::memcpy(line.bytes.data(), text, length);
  line.bytes[length] = '\0';
  line.length = static_cast<i16>(length);
}

// Moves text right within width bytes and fills the front with spaces; a
// text already as long as width, or a width of 0 or less, stays as it is.
void align_right(item_buffer& text, long width)
{
  std::size_t n = text_length(text);
  if (width <= 0 || static_cast<std::size_t>(width) <= n || static_cast<std::size_t>(width) > item_room)
    return;
  std::size_t shift = static_cast<std::size_t>(width) - n;
  std::memmove(text.data() + shift, text.data(), n + 1);
  std::memset(text.data(), ' ', shift);
}

}  // namespace

i16 wrap_cell(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  const std::size_t f = static_cast<std::size_t>(field);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const i16 indent = settings.indent > 0 ? settings.indent : 0;
  i16 line = 0;
  for (;;) {
    const std::size_t n = text_length(text);
    // Leading spaces count toward the line's width but are never break points.
    std::size_t start = 0;
    while (start < n && bytes[start] == ' ')
      ++start;
    if (start == n)
      start = 0;

    long candidate = -1;       // last break position found, -1: none
    bool forced = false;       // a forced-break character ends the line
    std::size_t forced_at = 0; // where that character stands
    std::size_t p = start;
    if (cell_width > 0) {
      const std::size_t width = static_cast<std::size_t>(cell_width);
      if (start >= width) {
        // Leading spaces fill the column: the line is cut at its edge.
        p = width;
      } else {
        while (p < n) {
          std::size_t forced_length = match_break(settings.forced_breaks, bytes, p, n);
          if (forced_length > 0) {
            forced = true;
            forced_at = p;
            p += forced_length;
            break;
          }
          if (!cut) {
            if (is_blank_at(bytes, p, n))
              candidate = static_cast<long>(p);
            std::size_t overflow_length = match_break(settings.overflow_breaks, bytes, p, n);
            if (overflow_length > 0)
              candidate = static_cast<long>(p + overflow_length);
          }
          std::size_t next = p + unit_length(bytes, p, n);
          if (next >= width) {
            // A two-byte unit across the column's edge waits for the next line.
            p = next == width + 1 ? width - 1 : next;
            break;
          }
          p = next;
        }
      }
    }

    // A column of width 1 cannot hold a two-byte unit: there the cell ends.
    const bool goes_on = !cut && cell_width > 0 && (cell_width != 1 || p == 1 || forced) &&
                         (n > static_cast<std::size_t>(cell_width) || forced);
    std::size_t line_end;
    if (cell_width <= 0) {
      line_end = 0;
    } else if (forced) {
      line_end = forced_at;
    } else if (goes_on && candidate >= 0) {
      line_end = static_cast<std::size_t>(candidate);
      p = line_end;
    } else {
      line_end = p;
    }

    std::size_t carry_length = 0;
    if (goes_on) {
      std::size_t resume = p;
      while (resume < n && is_blank_at(bytes, resume, n))
        resume += bytes[resume] == ' ' ? 1 : 2;
      std::size_t spaces = 0;
      if (!forced && cell_width / 4 > indent)
        spaces = static_cast<std::size_t>(indent);
      spaces = std::min(spaces, item_room);
      std::memset(carry_buf.data(), ' ', spaces);
      std::size_t rest = std::min(n - resume, item_room - spaces);
      std::memcpy(carry_buf.data() + spaces, text.data() + resume, rest);
      carry_length = spaces + rest;
      carry_buf[carry_length] = '\0';
    }

    store_line(cell_lines->line[static_cast<std::size_t>(line)][f], text.data(), line_end);
    ++line;
    if (static_cast<std::size_t>(line) == row_line_count || carry_length == 0)
      break;
    std::memcpy(text.data(), carry_buf.data(), carry_length + 1);
  }
  return line;
}

i16 lay_out_row()
{
  i16 data_index = 0;
  i16 row_lines = 0;
  spill = 0;
  if (cell_lines == nullptr || item_bufs == nullptr)
    return 0;
  const i16 fields = std::clamp<i16>(field_table.field_count, 0, static_cast<i16>(field_count_max));
  for (i16 fi = 0; fi < fields; ++fi) {
    const std::size_t f = static_cast<std::size_t>(fi);
    const field& spec = field_table.fields[f];
    if (spec.is_literal) {
      store_line(cell_lines->line[0][f], spec.literal_text.data(), spec.literal_text.size());
      cell_line_count[f] = 1;
    } else if (static_cast<std::size_t>(data_index) >= item_count) {
      store_line(cell_lines->line[0][f], "", 0);
      cell_line_count[f] = 1;
    } else {
      item_buffer& text = item_bufs[data_index];
      debug_print(2, texts::tag_term, data_index, std::string_view(text.data(), text_length(text)));
      ++data_index;

      long cell_width;
      if (spec.width < 0) {
        cell_width = -static_cast<long>(spec.width) - spill;
        align_right(text, cell_width);
      } else {
        cell_width = spec.width - spill;
      }
      spill = 0;
      if (spec.reduction_level != 0)
        shrink_text(text.data(), spec.reduction_level, to_i16(cell_width));
      const bool cut = spec.kind_letter == 'C';
      if (settings.carry_over && fi != fields - 1) {
        long length = static_cast<long>(text_length(text));
        if (length > cell_width) {
          spill = length - cell_width;
          cell_width = length;
        }
      }
      cell_line_count[f] = wrap_cell(text, to_i16(cell_width), cut, fi);
    }
    row_lines = std::max(row_lines, cell_line_count[f]);
  }
  return row_lines;
}

}  // namespace gridlay
