// UTF-8 mode, within text: the conversion tables that the converters look up
// (text_utf8_tables.cpp fills them) and the codes both directions share.
// Private to src/text.
//
// Process cache: utf8_tables, filled from iconv once for the process, a part
// at a time, and kept across runs.
#pragma once

#include <iconv.h>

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
constexpr char32_t page_size = 0x100;                 // code points filled from iconv at once
constexpr std::uint16_t no_sjis_form = 0xFFFF;        // a code point without a Shift-JIS form
constexpr std::uint16_t page_not_filled = 0xFFFE;     // a code point whose page iconv has not been asked about
constexpr std::uint16_t geta_mark_code = 0x81AC;      // 〓, for a two-column character without a form
constexpr char one_column_replacement = '?';          // for a one-column character or byte without a form

struct utf8_tables_record {
  bool built = false;      // build_utf8_tables has run
  bool available = false;  // the platform's iconv had a CP932 converter
  bool ascii_as_is = false;  // iconv keeps 0x00-0x7F as they are, both ways: runs are copied
  // The two iconv converters, open for the life of the process.
  iconv_t forward = nullptr;   // CP932 to UTF-8, open once built
  iconv_t backward = nullptr;  // UTF-8 to CP932, open once built
  // UTF-8 form of every one-byte code (index 0x00-0xFF) and of every two-byte
  // code (index lead * 256 + trail, lead 0x81 and up); length 0 while the
  // lead byte's row is not filled.
  std::array<utf8_form, code_count> from_sjis{};
  // Shift-JIS code of every BMP code point: below 0x100 one byte, from
  // 0x8140 two bytes (lead, trail), no_sjis_form when it has none,
  // page_not_filled while its page is not filled.
  std::array<std::uint16_t, code_count> to_sjis{};
};
extern utf8_tables_record utf8_tables;

// Fill the pairs of one lead byte, the Shift-JIS codes of one page of code
// points (text_utf8_tables.cpp).
[[gnu::noinline, gnu::cold]] void fill_row(unsigned lead);
[[gnu::noinline, gnu::cold]] void fill_page(char32_t page);

}  // namespace gridlay
