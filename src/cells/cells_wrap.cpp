// The wrap: a cell's text split into the lines of its cell (wrap_cell,
// split_text), by the lookup of the break lists made from the settings.
//
// A data cell's text is its item buffer, which the cell layout has aligned
// and reduced in place. The rest of a split item stays where it is, its
// indent written in front of it; each line found is copied into the cell
// grid.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cells/cells.hpp"
#include "cells/cells_internal.hpp"

namespace gridlay {

namespace {

// The next line's text while a cell is split, where the line before is
// shorter than the indent in front of the rest: the indent, then the rest of
// the item. Never more than an item buffer holds.
std::array<char, item_buf_size> carry_buf{};

constexpr unsigned char full_space_lead = 0x81;   // first byte of the full-width space
constexpr unsigned char full_space_trail = 0x40;  // its second byte

// The entries of list in use: its count, held within the list's room.
std::span<const break_entry> entries_in_use(const break_list& list)
{
  const auto room = static_cast<i16>(list.entries.size());
  return {list.entries.data(), static_cast<std::size_t>(std::clamp<i16>(list.count, 0, room))};
}

// Length of the first entry of list that matches at pos, 0 when none does.
std::size_t match_break(const break_list& list, const unsigned char* text, std::size_t pos, std::size_t n)
{
  for (const break_entry& entry : entries_in_use(list)) {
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

// What a byte value may be at the start of a unit, for the scan of a line:
// looked up once per unit, so that the break lists are searched only where
// an entry may match.
enum : unsigned char {
  lead_unit = 1,       // a lead byte: a unit of two bytes
  kana_unit = 2,       // a half-width kana that may take a voicing mark
  blank_first = 4,     // a space, or the first byte of the full-width space
  force_alone = 8,     // a one-byte forced-break entry
  force_first = 16,    // the first byte of a two-byte forced-break entry
  overflow_alone = 32, // a one-byte overflow-break entry
  overflow_first = 64, // the first byte of a two-byte overflow-break entry
};
// What a byte value may be as the second byte of a two-byte entry.
enum : unsigned char {
  force_second = 1,
  overflow_second = 2,
};

// A step longer than any text, so that a unit that needs a closer look ends
// the run of plain units as the column's edge does.
constexpr std::uint16_t look_closer = 0x4000;
static_assert(look_closer > item_buf_size);

// The two-byte entries of a break list as one bit for each byte pair, the
// first byte high: set where the list matches both bytes before any entry of
// the first byte alone.
constexpr std::size_t pair_count = 256 * 256;
using pair_bits = std::array<std::uint64_t, pair_count / 64>;

}  // namespace

// The lookup of the break lists, with the lists it was made from: made anew
// whenever the settings hold other lists.
struct break_lookup_record {
  bool made = false;
  break_list forced;    // settings.forced_breaks when it was made
  break_list overflow;  // settings.overflow_breaks when it was made
  std::array<unsigned char, 256> first{};   // the unit bits of every byte value
  std::array<unsigned char, 256> second{};  // the second-byte bits of every byte value
  // The width of a unit that starts with each byte value where the unit can
  // neither be a break point nor take a voicing mark: 2 for a lead byte, 1
  // for any other byte; look_closer where the scan has to look closer.
  std::array<std::uint16_t, 256> plain_step{};
  // Two ranges of lead bytes, from first to first + span, whose units are
  // all plain (step 2): the longest such run among 0x81 to 0x9F and among
  // 0xE0 to 0xFC, a range without one taking the other's bytes. Each byte
  // of first and span repeated over a vector's sixteen: the vector step of
  // the scan tests the lead bytes of eight units at once against them.
  bool plain_leads = false;  // whether either range holds a byte
  std::array<std::array<unsigned char, 16>, 2> plain_lead_first{};
  std::array<std::array<unsigned char, 16>, 2> plain_lead_span{};
  // The two-byte entries of each list, for the length of the entry at a
  // place (entry_length).
  pair_bits forced_pairs{};
  pair_bits overflow_pairs{};
};

namespace {

break_lookup_record break_lookup;

// Whether two break lists hold the same entries in use.
bool same_list(const break_list& a, const break_list& b)
{
  if (a.count != b.count)
    return false;
  return std::memcmp(a.entries.data(), b.entries.data(), entries_in_use(a).size_bytes()) == 0;
}

void mark_entries(const break_list& list, unsigned char alone, unsigned char first, unsigned char second,
                  pair_bits& pairs)
{
  pairs.fill(0);
  // A pair whose first byte is an entry alone earlier in the list never
  // matches: match_break takes the entry alone first.
  std::array<bool, 256> alone_before{};
  for (const break_entry& entry : entries_in_use(list)) {
    if (entry.length == 1) {
      break_lookup.first[entry.bytes[0]] |= alone;
      alone_before[entry.bytes[0]] = true;
    } else if (entry.length >= 2) {
      break_lookup.first[entry.bytes[0]] |= first;
      break_lookup.second[entry.bytes[1]] |= second;
      const unsigned pair = unsigned{entry.bytes[0]} << 8 | entry.bytes[1];
      if (!alone_before[entry.bytes[0]])
        pairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
  }
}

// The longest run of lead bytes from low to high whose step is 2: its
// first byte and its count, 0 where there is none.
std::pair<unsigned, unsigned> longest_plain_leads(unsigned low, unsigned high)
{
  unsigned best_first = 0;
  unsigned best_count = 0;
  unsigned count = 0;
  for (unsigned b = low; b <= high; ++b) {
    count = break_lookup.plain_step[b] == 2 ? count + 1 : 0;
    if (count > best_count) {
      best_count = count;
      best_first = b + 1 - count;
    }
  }
  return {best_first, best_count};
}

// The ranges of plain lead bytes for the vector step.
void find_plain_leads()
{
  std::array<std::pair<unsigned, unsigned>, 2> ranges = {longest_plain_leads(0x81, 0x9F), longest_plain_leads(0xE0, 0xFC)};
  break_lookup.plain_leads = ranges[0].second > 0 || ranges[1].second > 0;
  if (ranges[0].second == 0)
    ranges[0] = ranges[1];
  if (ranges[1].second == 0)
    ranges[1] = ranges[0];
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    const unsigned span = ranges[r].second > 0 ? ranges[r].second - 1 : 0;
    break_lookup.plain_lead_first[r].fill(static_cast<unsigned char>(ranges[r].first));
    break_lookup.plain_lead_span[r].fill(static_cast<unsigned char>(span));
  }
}

}  // namespace

// The lookup for the break lists of the settings as they stand.
const break_lookup_record& current_lookup()
{
  if (break_lookup.made && same_list(break_lookup.forced, settings.forced_breaks) &&
      same_list(break_lookup.overflow, settings.overflow_breaks))
    return break_lookup;
  break_lookup.made = true;
  break_lookup.forced = settings.forced_breaks;
  break_lookup.overflow = settings.overflow_breaks;
  for (std::size_t b = 0; b < break_lookup.first.size(); ++b) {
    auto byte = static_cast<unsigned char>(b);
    break_lookup.first[b] = is_lead_byte(byte) ? lead_unit : byte >= 0xB6 && byte <= 0xCE ? kana_unit : 0;
    break_lookup.second[b] = 0;
  }
  break_lookup.first[' '] |= blank_first;
  break_lookup.first[full_space_lead] |= blank_first;
  mark_entries(settings.forced_breaks, force_alone, force_first, force_second, break_lookup.forced_pairs);
  mark_entries(settings.overflow_breaks, overflow_alone, overflow_first, overflow_second, break_lookup.overflow_pairs);
  for (std::size_t b = 0; b < break_lookup.first.size(); ++b) {
    const unsigned char bits = break_lookup.first[b];
    break_lookup.plain_step[b] = (bits & ~lead_unit) != 0 ? look_closer : bits == lead_unit ? 2 : 1;
  }
  find_plain_leads();
  return break_lookup;
}

namespace {

// Whether an entry of a list may match at pos, as the lookup tells: a
// one-byte entry of the byte there, or a two-byte entry of its first byte
// where the next byte is the second byte of such an entry. Never false where
// match_break finds an entry.
bool may_match(const break_lookup_record& lookup, const unsigned char* text, std::size_t pos, std::size_t n,
               unsigned char alone, unsigned char first, unsigned char second)
{
  const unsigned char bits = lookup.first[text[pos]];
  return (bits & alone) != 0 || ((bits & first) != 0 && pos + 1 < n && (lookup.second[text[pos + 1]] & second) != 0);
}

// The length of the entry of a list that matches at pos, as match_break
// finds it, from the lookup: bits are lookup.first of the byte at pos, alone
// the list's bit of an entry alone, pairs its two-byte entries.
inline std::size_t entry_length(const pair_bits& pairs, unsigned char bits, unsigned char alone,
                                const unsigned char* text, std::size_t pos, std::size_t n)
{
  if (pos + 1 < n) {
    const unsigned pair = unsigned{text[pos]} << 8 | text[pos + 1];
    if ((pairs[pair / 64] >> (pair % 64) & 1) != 0)
      return 2;
  }
  return (bits & alone) != 0 ? 1 : 0;
}

// The start of the first unit at or after p (a unit's start) that is not a
// two-byte unit with a lead byte of the plain ranges, or that ends at or
// after run_limit: eight such units a step, sixteen bytes read at once while
// they lie before run_limit. Where the machine has no vectors, p itself.
std::size_t skip_plain_pairs(const break_lookup_record& lookup, const unsigned char* bytes, std::size_t p,
                             std::size_t run_limit)
{
#if defined(__SSE2__)
  if (!lookup.plain_leads || p + 16 >= run_limit)
    return p;
  const auto load = [](const std::array<unsigned char, 16>& bytes16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes16.data()));
  };
  const __m128i first_low = load(lookup.plain_lead_first[0]);
  const __m128i span_low = load(lookup.plain_lead_span[0]);
  const __m128i first_high = load(lookup.plain_lead_first[1]);
  const __m128i span_high = load(lookup.plain_lead_span[1]);
  constexpr unsigned lead_places = 0x5555;  // the bytes where the eight units start
  do {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
    // byte - first, taken unsigned, is at most span within the range.
    const __m128i from_low = _mm_sub_epi8(block, first_low);
    const __m128i from_high = _mm_sub_epi8(block, first_high);
    const __m128i in_ranges = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(from_low, span_low), from_low),
                                           _mm_cmpeq_epi8(_mm_min_epu8(from_high, span_high), from_high));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(in_ranges)) & lead_places;
    if (other != 0)
      return p + static_cast<std::size_t>(std::countr_zero(other));
    p += 16;
  } while (p + 16 < run_limit);
  return p;
#else
  (void)lookup;
  (void)bytes;
  (void)run_limit;
  return p;
#endif
}

// Where the scan of one line stopped: at the column's edge or the line's
// end, at a forced-break character, and the last break point it passed.
struct line_scan {
  std::size_t p = 0;          // where the scan stopped
  long candidate = -1;        // last break position found, -1: none
  bool forced = false;        // a forced-break character ends the line
  std::size_t forced_at = 0;  // where that character stands
};

// The break search of one line, bytes[0 .. n), from start, its leading
// spaces behind it, in a column of cell_width: steps unit by unit up to the
// column's edge (a unit across the edge waits for the next line) and notes
// the forced break that ends the line and, unless the cell is cut, the last
// blank or overflow-break character. With fast_path, runs of plain units are
// stepped over by the lookup of their first byte.
line_scan find_line_end(const unsigned char* bytes, std::size_t n, std::size_t start, i16 cell_width, bool cut,
                        const break_lookup_record& lookup, bool fast_path)
{
  line_scan scan;
  std::size_t& p = scan.p;
  p = start;
  if (cell_width <= 0)
    return scan;
  const std::size_t width = static_cast<std::size_t>(cell_width);
  if (start >= width) {
    // Leading spaces fill the column: the line is cut at its edge.
    p = width;
    return scan;
  }
  constexpr unsigned char may_break = blank_first | force_alone | force_first | overflow_alone | overflow_first;
  // Plain units are stepped over by their first byte alone while they end
  // before the column's edge and the text's last byte; the unit where that
  // stops goes the general way below.
  const std::size_t run_limit = std::min(width, n);
  while (p < n) {
    if (fast_path) {
      // Two units a step where both are plain: the steps of the bytes at
      // p + 1 and p + 2 are looked up beside the one at p, the second unit
      // starting where the first one's step says, so that the lookups do not
      // wait for one another. The bytes read lie before run_limit.
      p = skip_plain_pairs(lookup, bytes, p, run_limit);
      while (p + 2 < run_limit) {
        const std::size_t first = lookup.plain_step[bytes[p]];
        const std::size_t after_one = lookup.plain_step[bytes[p + 1]];
        const std::size_t after_two = lookup.plain_step[bytes[p + 2]];
        const std::size_t next = p + first + (first == 2 ? after_two : after_one);
        if (next >= run_limit)
          break;
        p = next;
      }
      while (p + lookup.plain_step[bytes[p]] < run_limit)
        p += lookup.plain_step[bytes[p]];
    }
    const unsigned char bits = lookup.first[bytes[p]];
    if ((bits & may_break) != 0) {
      if (may_match(lookup, bytes, p, n, force_alone, force_first, force_second)) {
        std::size_t forced_length = fast_path ? entry_length(lookup.forced_pairs, bits, force_alone, bytes, p, n)
                                              : match_break(settings.forced_breaks, bytes, p, n);
        if (forced_length > 0) {
          scan.forced = true;
          scan.forced_at = p;
          p += forced_length;
          break;
        }
      }
      if (!cut) {
        if ((bits & blank_first) != 0 && is_blank_at(bytes, p, n))
          scan.candidate = static_cast<long>(p);
        if (may_match(lookup, bytes, p, n, overflow_alone, overflow_first, overflow_second)) {
          std::size_t overflow_length = fast_path
                                            ? entry_length(lookup.overflow_pairs, bits, overflow_alone, bytes, p, n)
                                            : match_break(settings.overflow_breaks, bytes, p, n);
          if (overflow_length > 0)
            scan.candidate = static_cast<long>(p + overflow_length);
        }
      }
    }
    // The unit: a lead byte and the byte after it, a half-width kana with
    // its voicing mark, or one byte. A lead byte that ends the text, or
    // stands before a line break (an LF is never a second byte), is a unit
    // of one byte.
    std::size_t next = p + 1;
    if (p + 1 < n &&
        (((bits & lead_unit) != 0 && bytes[p + 1] != '\n') ||
         ((bits & kana_unit) != 0 && (bytes[p + 1] == 0xDE || bytes[p + 1] == 0xDF))))
      next = p + 2;
    if (next >= width) {
      // A two-byte unit across the column's edge waits for the next line.
      p = next == width + 1 ? width - 1 : next;
      break;
    }
    p = next;
  }
  return scan;
}

}  // namespace

// Splits text[0 .. n) into the lines of cell f, line after line: the general
// path of wrap_cell. The line in hand starts at offset; the rest of a split
// item stays where it is, and an indent is written into the bytes in front
// of it, which the line before has taken (a line too short for the indent
// takes the way through carry_buf instead, and the text starts again at 0).
// With fast_path, a rest that fits its column is stored as it stands, as the
// scan would find it, and runs of plain units are stepped over by a lookup of
// their first byte; wrap_cell_general goes without both. With views, which
// needs an indent of 0 (nothing is then written into text), the lines are
// noted where they stand in text instead of being copied into the grid.
i16 split_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
               const break_lookup_record& lookup, bool fast_path, line_views* views)
{
  const i16 indent = settings.indent > 0 ? settings.indent : 0;
  std::size_t offset = 0;  // the start of the line in hand
  std::size_t end = n;     // the end of the text
  i16 line = 0;
  // A line of the cell: in the grid, or noted where it stands in text.
  const auto store = [&](std::size_t at, std::size_t length) {
    if (views != nullptr)
      (*views)[static_cast<std::size_t>(line)] = {static_cast<std::uint16_t>(at),
                                                  static_cast<std::uint16_t>(std::min(length, cell_line_max))};
    else
      store_item_line(cell_lines->line[static_cast<std::size_t>(line)][f], text, at, length);
  };
  // The plain runs step over a lead byte's pair whatever it is: a text of
  // line breaks is scanned unit by unit. Every line's text is the end of this
  // one, behind an indent of spaces. No item of a record without a line
  // break holds one (record_has_line_break).
  const bool plain_runs = fast_path && (!record_has_line_break || !holds_line_break(text.data(), n));
  for (;;) {
    const char* line_text = text.data() + offset;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line_text);
    n = end - offset;
    if (fast_path && fits_as_it_stands(line_text, n, cell_width)) {
      // The rest is the cell's last line, as the scan would find.
      store(offset, n);
      return static_cast<i16>(line + 1);
    }
    // Leading spaces count toward the line's width but are never break points.
    std::size_t start = 0;
    while (start < n && bytes[start] == ' ')
      ++start;
    if (start == n)
      start = 0;
    const line_scan scan = find_line_end(bytes, n, start, cell_width, cut, lookup, plain_runs);
    const bool forced = scan.forced;
    std::size_t p = scan.p;

    // A column of width 1 cannot hold a two-byte unit: there the cell ends.
    const bool goes_on = !cut && cell_width > 0 && (cell_width != 1 || p == 1 || forced) &&
                         (n > static_cast<std::size_t>(cell_width) || forced);
    std::size_t line_end;
    if (cell_width <= 0) {
      line_end = 0;
    } else if (forced) {
      line_end = scan.forced_at;
    } else if (goes_on && scan.candidate >= 0) {
      line_end = static_cast<std::size_t>(scan.candidate);
      p = line_end;
    } else {
      line_end = p;
    }

    std::size_t resume = p;
    std::size_t spaces = 0;
    if (goes_on) {
      while (resume < n && is_blank_at(bytes, resume, n))
        resume += bytes[resume] == ' ' ? 1 : 2;
      if (indent > 0 && !forced && cell_width / 4 > indent)
        spaces = static_cast<std::size_t>(indent);
      spaces = std::min(spaces, item_room);
    }

    store(offset, line_end);
    ++line;
    // The next line: the indent and the rest of the text behind the resume.
    if (static_cast<std::size_t>(line) == row_line_count || !goes_on || spaces + (n - resume) == 0)
      break;
    if (resume >= spaces) {
      offset += resume - spaces;
      if (spaces > 0)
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
// forced-break character is set (but a line break it does not hold), is its
// cell's one line as it stands; that
// is what the general path gives it, after a scan of every unit. lookup is
// the lookup of the break lists, found at the first text that needs it.
i16 wrap_text(item_buffer& text, std::size_t n, i16 cell_width, bool cut, std::size_t f,
              const break_lookup_record*& lookup)
{
  if (fits_as_it_stands(text.data(), n, cell_width)) {
    store_item_line(cell_lines->line[0][f], text, 0, n);
    return 1;
  }
  if (lookup == nullptr)
    lookup = &current_lookup();
  return split_text(text, n, cell_width, cut, f, *lookup, true, nullptr);
}

namespace {

// The length of a text handed to wrap_cell in its item buffer alone: the
// bytes before its first zero byte; a buffer without one is ended at its
// last byte. The record loop's items come with their lengths (item_lengths).
std::size_t text_length(item_buffer& text)
{
  const void* zero = std::memchr(text.data(), '\0', text.size());
  if (zero == nullptr) {
    text.back() = '\0';
    return text.size() - 1;
  }
  return static_cast<std::size_t>(static_cast<const char*>(zero) - text.data());
}

}  // namespace

i16 wrap_cell(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  const break_lookup_record* lookup = nullptr;
  return wrap_text(text, text_length(text), cell_width, cut, static_cast<std::size_t>(field), lookup);
}

i16 wrap_cell_general(item_buffer& text, i16 cell_width, bool cut, i16 field)
{
  if (cell_lines == nullptr || field < 0 || static_cast<std::size_t>(field) >= field_count_max)
    return 1;
  return split_text(text, text_length(text), cell_width, cut, static_cast<std::size_t>(field), current_lookup(), false,
                    nullptr);
}

}  // namespace gridlay
