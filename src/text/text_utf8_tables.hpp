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
  // 0x8140 two bytes (lead, trail), no_sjis_form when it has none.
  std::array<std::uint16_t, code_count> to_sjis{};
};
extern const utf8_tables_record utf8_tables;

}  // namespace gridlay
