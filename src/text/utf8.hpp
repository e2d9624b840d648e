// UTF-8 mode: the conversion between Shift-JIS (CP932) and UTF-8, and the
// width of a code point (text_utf8_tables.cpp, text_sjis_to_utf8.cpp,
// text_utf8_to_sjis.cpp).
//
// Both converters take whole characters only and carry nothing from one call
// to the next: a character cut off at the end of a source that goes on is
// left untaken, and the caller hands it in again in front of the next bytes.
// The stand-ins for codes without a Unicode form are listed in
// docs/utf8-mode.md.
//
// Run state: none. Process caches: none. The conversion tables are constant
// data of the program (utf8_tables, text_utf8_tables.hpp), made at compile
// time from CP932 as glibc's iconv maps it, the same on every platform; no
// converter is needed at run time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace gridlay {

// What one call of a converter did.
struct conversion_step {
  std::size_t taken = 0;    // bytes of the source converted
  std::size_t written = 0;  // bytes written to the destination
};

// Most bytes one Shift-JIS byte becomes in UTF-8 (a half-width katakana).
constexpr std::size_t utf8_bytes_per_sjis_byte = 3;

// The stand-ins of the three codes outside the standard set that the defaults
// use, and of every other two-byte code without a Unicode form. Each is a
// character of East Asian Width W, two columns wide in every terminal.
constexpr char32_t stand_in_86a2 = 0x2F00;  // ⼀ KANGXI RADICAL ONE: the rule after records
constexpr char32_t stand_in_86a3 = 0x2F06;  // ⼆ KANGXI RADICAL TWO: the division rule
constexpr char32_t stand_in_86ab = 0xFE45;  // ﹅ SESAME DOT: the group heading mark
constexpr char32_t stand_in_unmapped = 0x3013;  // 〓 GETA MARK: any other code without a form

// Shift-JIS to UTF-8. A lead byte (0x81-0x9F, 0xE0-0xFC) and a
// trail byte (0x40-0x7E, 0x80-0xFC) are one two-column character; every other
// byte is one column. A byte without a Unicode form becomes "?", a pair
// without one its stand-in. A lead byte that ends the source is left untaken
// unless source_ends. Stops early when destination has no room for the next
// character (utf8_bytes_per_sjis_byte per byte is always enough).
conversion_step sjis_to_utf8(std::string_view source, std::span<char> destination, bool source_ends);

// The ASCII runs of both converters are taken a block of this many bytes at
// a time.
constexpr std::size_t ascii_block_size = 16;

// Bytes at the start of the ascii_block_size bytes at block before the first
// byte from 0x80 up, or ascii_block_size when there is none. vector picks the
// SSE2 scan where the machine has it; the word scan is the other machines'
// (and is kept so that the two can be compared).
std::size_t ascii_prefix_length(const char* block, bool vector);

// UTF-8 to Shift-JIS. A character without a Shift-JIS form
// becomes "〓" (0x81AC) when it is East Asian Width W or F, "?" otherwise; the
// stand-ins above become their codes again. Each maximal invalid piece of
// UTF-8 (a stray byte, a cut or overlong sequence, a surrogate) becomes one
// "?". A character cut off at the end of the source is left untaken unless
// source_ends. No character takes more bytes in Shift-JIS than in UTF-8, so
// destination may begin at the source's first byte (conversion in place).
conversion_step utf8_to_sjis(std::string_view source, std::span<char> destination, bool source_ends);

// Whether a code point is East Asian Width W or F (two columns wide).
bool is_wide_code_point(char32_t code_point);

// Whether the pair lead, trail reads in UTF-8 as a character of East Asian
// Width A (ambiguous), which most UTF-8 terminals draw one column wide: 306
// pairs of CP932 (※ ○ ● □ ■ △ → ← ①-⑳ Ⅰ № Greek, Cyrillic, box drawing).
// The user-defined area (0xF040-0xF9FC, the private use area in UTF-8) is
// not among them.
bool is_ambiguous_pair(unsigned char lead, unsigned char trail);

}  // namespace gridlay
