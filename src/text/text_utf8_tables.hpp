// UTF-8 mode, within text: the conversion tables that the converters look up
// and the codes both directions share. Private to src/text.
//
// Owns utf8_tables: constant data, made at compile time from
// text_cp932_data.hpp (text_utf8_tables.cpp), read-only and paged in only
// where a run reads it. Nothing is filled or opened at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/utf8.hpp"

namespace gridlay {

// A character's UTF-8 bytes (at most 3 for the BMP) and their number. The
// converter copies all four bytes at once where the room allows.
struct utf8_form {
  std::array<char, 3> bytes{};
  unsigned char length = 0;  // bytes of bytes in use: 1 to 3
};
static_assert(sizeof(utf8_form) == 4);

constexpr std::size_t code_count = 0x10000;          // one-byte codes, lead * 256 + trail, BMP code points
constexpr std::uint16_t no_sjis_form = 0xFFFF;        // a code point without a Shift-JIS form
constexpr std::uint16_t geta_mark_code = 0x81AC;      // 〓, for a two-column character without a form
constexpr char one_column_replacement = '?';          // for a one-column character or byte without a form

// The kept codes (utf8.hpp): the bytes of one column that UTF-8 text never
// brings otherwise (0xA0, without a Unicode form, and the control bytes
// 0x0E-0x19 and 0x1C-0x1F, which a kept control character of the text
// stands for too; the layout takes 0x80 and 0xFD-0xFF as lead bytes), and
// the pairs of the rows below, none of which has a Unicode form, but for the
// three stand-ins of the defaults in row 0x86. The forms of 0xA0 and of the
// pairs in from_sjis have length 0, so that the runs leave them to the
// general way (the control bytes the runs leave to it anyway), which writes
// a kept cluster's bytes or, where none is kept, the byte itself, "?" or the
// stand-in.
constexpr std::array<unsigned char, 17> kept_single_bytes = {0xA0, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                                             0x16, 0x17, 0x18, 0x19, 0x1C, 0x1D, 0x1E, 0x1F};
constexpr bool is_kept_single_byte(unsigned char b)
{
  return b == 0xA0 || (b >= 0x0E && b < 0x20 && b != 0x1A && b != 0x1B);
}
constexpr std::array<unsigned char, 5> kept_rows = {0x85, 0x86, 0xEB, 0xEC, 0xEF};
constexpr std::size_t trails_in_a_row = 188;  // 0x40-0x7E, 0x80-0xFC
constexpr bool is_stand_in_code(unsigned code) { return code == 0x86A2 || code == 0x86A3 || code == 0x86AB; }

// The place of a kept code among them: the one-byte codes first, then the
// pairs row by row; kept_place_none for every other code.
constexpr std::size_t kept_place_none = static_cast<std::size_t>(-1);
constexpr std::size_t kept_place_of(unsigned code)
{
  if (code < 0x100) {
    for (std::size_t i = 0; i < kept_single_bytes.size(); ++i)
      if (kept_single_bytes[i] == code)
        return i;
    return kept_place_none;
  }
  const unsigned lead = code >> 8;
  const unsigned trail = code & 0xFF;
  if (trail < 0x40 || trail == 0x7F || trail > 0xFC || is_stand_in_code(code))
    return kept_place_none;
  for (std::size_t row = 0; row < kept_rows.size(); ++row)
    if (kept_rows[row] == lead)
      return kept_single_bytes.size() + row * trails_in_a_row + (trail < 0x80 ? trail - 0x40 : trail - 0x41);
  return kept_place_none;
}
// The code of a place (the inverse of kept_place_of).
constexpr unsigned kept_code_at(std::size_t place)
{
  if (place < kept_single_bytes.size())
    return kept_single_bytes[place];
  const std::size_t row = (place - kept_single_bytes.size()) / trails_in_a_row;
  const std::size_t column = (place - kept_single_bytes.size()) % trails_in_a_row;
  const unsigned trail = static_cast<unsigned>(column < 0x3F ? 0x40 + column : 0x41 + column);
  return static_cast<unsigned>(kept_rows[row]) << 8 | trail;
}
constexpr std::size_t kept_place_count = kept_single_bytes.size() + kept_rows.size() * trails_in_a_row;
static_assert(kept_place_count == kept_code_count);

// The kept code for a cluster of bytes (at most kept_cluster_bytes_max) and
// columns (1 or 2): the code it already has, or a free one; 0 when none is
// free (text_kept.cpp).
unsigned keep_cluster(std::string_view bytes, std::size_t columns);

// The tables. Checked where they are made: 0x00-0x7F are themselves both
// ways (the runs copy ASCII as it is), every one-byte code and every pair of
// a lead and a trail byte has a form, and no Shift-JIS code is longer than
// the UTF-8 form of its code point (conversion in place).
struct utf8_tables_record {
  // UTF-8 form of every one-byte code (index 0x00-0xFF) and of every pair
  // (index lead * 256 + trail, lead 0x81 and up); length 0 at every other
  // index: the rows 0x01-0x80, 0xA0-0xDF and 0xFD-0xFF, and the columns of
  // bytes that are no trail byte in the rows of lead bytes.
  std::array<utf8_form, code_count> from_sjis{};
  // Shift-JIS code of every BMP code point: below 0x100 one byte, from
  // 0x8140 two bytes (lead, trail), no_sjis_form when it has none or when
  // its code reads back as another code point (the nine of
  // cp932::backward_exceptions, which only a Shift-JIS output writes as
  // that code: lossy_code_of).
  std::array<std::uint16_t, code_count> to_sjis{};
};
extern const utf8_tables_record utf8_tables;

// The code that a Shift-JIS output writes for a code point whose code
// reads back as another (U+00A5 as 0x5C, U+301C as 0x8160), or no_sjis_form.
std::uint16_t lossy_code_of(char32_t code_point);

}  // namespace gridlay
