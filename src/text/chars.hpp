// Characters: the Shift-JIS character classes, character steps that always
// advance, and the decimal number reader and writer (text_chars.cpp).
//
// Owns no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace gridlay {

using i16 = std::int16_t;  // every count, width and position of the system

// value held within the range of i16: a sum or difference of counts, taken
// wider, brought back to the nearest count.
constexpr i16 held_in_range(long value)
{
  constexpr long lowest = std::numeric_limits<i16>::min();
  constexpr long highest = std::numeric_limits<i16>::max();
  return static_cast<i16>(value < lowest ? lowest : value > highest ? highest : value);
}

// ---- Character classes ----

// A byte that starts a two-byte character wherever text is stepped through by
// characters (records, layout lines, wrapping, title cut, /T names).
constexpr bool is_lead_byte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// The stricter Shift-JIS rule of the break lists and the character reduction.
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_sjis_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

constexpr bool is_ascii_digit(unsigned char b) { return b >= '0' && b <= '9'; }

// ---- Character steps (lead-byte rule); a lead byte that ends the text is one
// character of one byte, so every step advances ----

// Bytes of the character that starts at pos (pos < text.size()): 1 or 2.
inline std::size_t char_length(std::string_view text, std::size_t pos)
{
  return is_lead_byte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}
// char_length for a text of lines (an item of standard reading, a line
// written to a layout file): an LF is never the second byte of a character,
// so a lead byte before it is a character of one byte.
inline std::size_t line_char_length(std::string_view text, std::size_t pos)
{
  return is_lead_byte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() && text[pos + 1] != '\n' ? 2 : 1;
}
// Number of characters in text.
std::size_t char_count(std::string_view text);
// Copies text to out, which has room for text.size() bytes, with every LF
// written as a blank (an LF is never a second byte, as line_char_length
// steps): a text that holds line breaks (an item of standard reading) shown
// on one line. Returns the bytes written.
std::size_t copy_as_one_line(std::string_view text, char* out);

// ---- Numbers as people read them ----

// Bytes that group_digits may write for a text of n bytes.
constexpr std::size_t grouped_size(std::size_t n) { return n + n / 3; }
// A number with its digits grouped by commas: text is blanks, an optional
// "+" or "-", ASCII digits (four or more, none grouped yet, the first not
// 0), an optional "." with digits, and blanks; out (room for
// grouped_size(text.size()) bytes)
// gets it with a comma before every three digits of the whole part counted
// from its end ("-9600.5" is "-9,600.5"), the rest as it stands. Returns
// the bytes written, or 0 for any other text, which stays as it is.
std::size_t group_digits(std::string_view text, char* out);

// ---- Numbers in arguments ----

// Optional blanks (space, TAB, LF, VT, FF, CR), an optional sign, then ASCII
// digits up to the first non-digit; no digit gives 0. The result is the low
// 16 bits of the number read, as a signed 16-bit number.
i16 read_decimal(std::string_view text);

// Room for any long written in decimal: its digits and a minus sign, with
// some to spare.
constexpr std::size_t decimal_text_size = 24;
static_assert(decimal_text_size >= std::numeric_limits<long>::digits10 + 2);

// Writes value in decimal (a minus sign when negative) into out; returns the
// number of bytes written. out has room for decimal_text_size bytes.
std::size_t format_decimal(long value, char* out);

}  // namespace gridlay
