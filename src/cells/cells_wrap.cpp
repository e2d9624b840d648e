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
  // memmove: a memcpy of a bounded length is made a "rep movs" by the
  // compiler, which starts slowly; the library's copy is quicker for lines.
  std::memmove(line.bytes.data(), text, length);
  line.bytes[length] = '\0';
  line.length = static_cast<i16>(length);
}

// store_line for a text that starts at offset in an item buffer: copied in
// chunks where the item buffer and the cell line both have room for them.
void store_item_line(cell_line& line, const item_buffer& text, std::size_t offset, std::size_t length)
{
  length = std::min(length, cell_line_max);
  if (offset + chunked_size(length) <= text.size() && chunked_size(length) <= line.bytes.size()) {
    copy_in_chunks(line.bytes.data(), text.data() + offset, length);
    line.bytes[length] = '\0';
    line.length = static_cast<i16>(length);
  } else {
    store_line(line, text.data() + offset, length);
  }
}

// Moves text right within width bytes and fills the front with spaces; a
// text already as long as width, or a width of 0 or less, stays as it is.
// n is the text's length; returns its length afterwards.
std::size_t align_right(item_buffer& text, std::size_t n, long width)
{
  if (width <= 0 || static_cast<std::size_t>(width) <= n || static_cast<std::size_t>(width) > item_room)
    return n;
  std::size_t shift = static_cast<std::size_t>(width) - n;
  std::memmove(text.data() + shift, text.data(), n + 1);
  std::memset(text.data(), ' ', shift);
  return n + shift;
}

// What a byte value may begin, for the scan of a line: looked up once per
// unit, so that the break lists are searched only where an entry may match.
enum : unsigned char {
  may_force = 1,     // the first byte of a forced-break entry
  may_overflow = 2,  // the first byte of an overflow-break entry
  may_blank = 4,     // a space, or the first byte of the full-width space
  may_pair = 8,      // a lead byte, or a half-width kana that may take a voicing mark
};

// The lookup of the break lists, with the lists it was made from: made anew
// whenever the settings hold other lists.
struct break_lookup_record {
  bool made = false;
  break_list forced;    // settings.forced_breaks when it was made
  break_list overflow;  // settings.overflow_breaks when it was made
  std::array<unsigned char, 256> flags{};  // may_* bits of every byte value
};
break_lookup_record break_lookup;

bool same_list(const break_list& a, const break_list& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void mark_first_bytes(const break_list& list, unsigned char flag)
{
  i16 count = std::clamp<i16>(list.count, 0, static_cast<i16>(break_count_max));
  for (i16 i = 0; i < count; ++i) {
    const break_entry& entry = list.entries[static_cast<std::size_t>(i)];
    if (entry.length >= 1)
      break_lookup.flags[entry.bytes[0]] |= flag;
  }
}

// The byte flags for the break lists of the settings as they stand.
const std::array<unsigned char, 256>& byte_flags()
{
  if (break_lookup.made && same_list(break_lookup.forced, settings.forced_breaks) &&
      same_list(break_lookup.overflow, settings.overflow_breaks))
    return break_lookup.flags;
  break_lookup.made = true;
  break_lookup.forced = settings.forced_breaks;
  break_lookup.overflow = settings.overflow_breaks;
  for (std::size_t b = 0; b < break_lookup.flags.size(); ++b) {
    auto byte = static_cast<unsigned char>(b);
    break_lookup.flags[b] = is_lead_byte(byte) || (byte >= 0xB6 && byte <= 0xCE) ? may_pair : 0;
  }
  break_lookup.flags[' '] |= may_blank;
  break_lookup.flags[full_space_lead] |= may_blank;
  mark_first_bytes(settings.forced_breaks, may_force);
  mark_first_bytes(settings.overflow_breaks, may_overflow);
  return break_lookup.flags;
}

// Splits text[0 .. n) into the lines of cell f, line after line: the general
// path of wrap_cell. The line in hand starts at offset; the rest of a split
// item stays where it is, and an indent is written into the bytes in front
// of it, which the line before has taken (a line too short for the indent
// takes the way through carry_buf instead, and the text starts again at 0).
i16 split_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f)
{
  const std::array<unsigned char, 256>& flags = byte_flags();
  const i16 indent = settings.indent > 0 ? settings.indent : 0;
  std::size_t offset = 0;  // the start of the line in hand
  std::size_t end = n;     // the end of the text
  i16 line = 0;
  for (;;) {
    const char* line_text = text.data() + offset;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line_text);
    n = end - offset;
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
          const unsigned char flag = flags[bytes[p]];
          if ((flag & may_force) != 0) {
            std::size_t forced_length = match_break(settings.forced_breaks, bytes, p, n);
            if (forced_length > 0) {
              forced = true;
              forced_at = p;
              p += forced_length;
              break;
            }
          }
          if (!cut && (flag & (may_blank | may_overflow)) != 0) {
            if (is_blank_at(bytes, p, n))
              candidate = static_cast<long>(p);
            std::size_t overflow_length = match_break(settings.overflow_breaks, bytes, p, n);
            if (overflow_length > 0)
              candidate = static_cast<long>(p + overflow_length);
          }
          std::size_t next = p + ((flag & may_pair) != 0 ? unit_length(bytes, p, n) : 1);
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

    std::size_t resume = p;
    std::size_t spaces = 0;
    if (goes_on) {
      while (resume < n && is_blank_at(bytes, resume, n))
        resume += bytes[resume] == ' ' ? 1 : 2;
      if (!forced && cell_width / 4 > indent)
        spaces = static_cast<std::size_t>(indent);
      spaces = std::min(spaces, item_room);
    }

    store_item_line(cell_lines->line[static_cast<std::size_t>(line)][f], text, offset, line_end);
    ++line;
    // The next line: the indent and the rest of the text behind the resume.
    if (static_cast<std::size_t>(line) == row_line_count || !goes_on || spaces + (n - resume) == 0)
      break;
    if (resume >= spaces) {
      offset += resume - spaces;
      std::memset(text.data() + offset, ' ', spaces);
    } else {
      std::memset(carry_buf.data(), ' ', spaces);
      std::size_t rest = std::min(n - resume, item_room - spaces);
      std::memcpy(carry_buf.data() + spaces, line_text + resume, rest);
      offset = 0;
      end = spaces + rest;
      std::memcpy(text.data(), carry_buf.data(), end);
      text[end] = '\0';
    }
  }
  return line;
}

// wrap_cell for a text of n bytes. A text that fits its column, where no
// forced-break character is set, is its cell's one line as it stands; that
// is what the general path gives it, after a scan of every unit.
i16 wrap_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f)
{
  if (cell_width > 0 && n <= static_cast<std::size_t>(cell_width) && settings.forced_breaks.count <= 0) {
    store_item_line(cell_lines->line[0][f], text, 0, n);
    return 1;
  }
  return split_text(text, n, cell_width, cut, f);
}

}  // namespace

i16 wrap_cell(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  return wrap_text(text, text_length(text), cell_width, cut, static_cast<std::size_t>(field));
}

i16 wrap_cell_general(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  return split_text(text, text_length(text), cell_width, cut, static_cast<std::size_t>(field));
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
      std::size_t length = text_length(text);  // kept up to date through every step
      if (settings.debug_level >= 2)
        debug_print(2, texts::tag_term, data_index, std::string_view(text.data(), length));
      ++data_index;

      long cell_width;
      if (spec.width < 0) {
        cell_width = -static_cast<long>(spec.width) - spill;
        length = align_right(text, length, cell_width);
      } else {
        cell_width = spec.width - spill;
      }
      spill = 0;
      if (spec.reduction_level != 0) {
        shrink_text(text.data(), spec.reduction_level, to_i16(cell_width));
        if (static_cast<long>(length) > cell_width)  // only then can it have changed
          length = text_length(text);
      }
      const bool cut = spec.kind_letter == 'C';
      if (settings.carry_over && fi != fields - 1 && static_cast<long>(length) > cell_width) {
        spill = static_cast<long>(length) - cell_width;
        cell_width = static_cast<long>(length);
      }
      cell_line_count[f] = wrap_text(text, length, to_i16(cell_width), cut, f);
    }
    row_lines = std::max(row_lines, cell_line_count[f]);
  }
  return row_lines;
}

}  // namespace gridlay
