// What a file's first bytes look like: which encoding they read as, gathered
// as the bytes stream past, for the encoding a file is found to have and for
// the hints a run gives on standard error (text_sample.cpp). Nothing is held
// back: the record counts as it goes. Also the check that a text goes on as
// valid UTF-8 beyond its sample, and the conversion of UTF-16 to UTF-8.
//
// Run state: none (each file's sample lives in its record).
// Process caches: none.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "text/utf8.hpp"

namespace gridlay {

// Bytes looked at from the start of a file.
constexpr std::size_t encoding_sample_max = 64 * 1024;

struct encoding_sample {
  std::size_t seen = 0;                    // bytes looked at, at most encoding_sample_max
  std::array<unsigned char, 3> head{};     // the first bytes, for a byte-order mark
  std::size_t nul_bytes = 0;               // bytes 0x00
  std::size_t high_bytes = 0;              // bytes 0x80 and up
  std::size_t kana_bytes = 0;              // of them, bytes 0xA1-0xDF (half-width katakana in Shift-JIS)
  // The bytes read as UTF-8.
  unsigned char utf8_needed = 0;           // continuation bytes the character in hand still needs
  unsigned char utf8_low = 0x80;           // the range of its next continuation byte
  unsigned char utf8_high = 0xBF;
  std::size_t utf8_multibyte = 0;          // whole characters of two to four bytes
  std::size_t utf8_long = 0;               // of them, those of three or four bytes (kana, kanji)
  unsigned char utf8_length = 0;           // bytes of the character in hand
  std::size_t utf8_invalid = 0;            // invalid pieces (each maximal subpart one)
  // The bytes read as Shift-JIS (strict: lead 0x81-0x9F, 0xE0-0xFC; trail
  // 0x40-0x7E, 0x80-0xFC; single bytes ASCII and 0xA1-0xDF).
  bool sjis_lead_pending = false;          // a lead byte waits for its trail byte
  std::size_t sjis_invalid = 0;            // bytes that Shift-JIS text cannot hold there
};

// Looks at bytes as they come, up to encoding_sample_max in all.
void sample_bytes(encoding_sample& sample, std::string_view bytes);
// Whether the sample has all the bytes it looks at.
inline bool sample_full(const encoding_sample& sample) { return sample.seen >= encoding_sample_max; }

enum class encoding_hint : unsigned char {
  none,
  looks_like_utf8,    // a Shift-JIS run whose file reads as UTF-8
  looks_like_sjis,    // a UTF-8 run whose file is mostly invalid UTF-8
  looks_like_utf16,   // a UTF-16 byte-order mark, or many NUL bytes
};

// The hint for a sample in a run whose input side is UTF-8 (utf8_run) or
// Shift-JIS. file_ended: the file ended within the sample, so a character
// cut off at its end is invalid (one cut by the sample's own end is not).
encoding_hint hint_for(const encoding_sample& sample, bool utf8_run, bool file_ended);

// The encoding a file is found to have from its sample.
enum class found_encoding : unsigned char {
  ascii,     // no byte from 0x80 up: read as ever (the bytes are the same either way)
  sjis,      // Shift-JIS
  utf8,      // UTF-8, with or without a byte-order mark
  utf16le,   // UTF-16 with its byte-order mark FF FE
  utf16be,   // UTF-16 with its byte-order mark FE FF
};

// The encoding of a file whose sample this is: a byte-order mark, else UTF-8
// where the bytes from 0x80 up are valid UTF-8 beyond doubt (bytes that
// Shift-JIS cannot hold there, two characters of three or four bytes, or
// four characters of two bytes that are not all half-width katakana in
// Shift-JIS), else Shift-JIS; ASCII when there is no such byte. file_ended
// as for hint_for.
found_encoding encoding_found(const encoding_sample& sample, bool file_ended);

// Whether text is valid UTF-8 throughout (an empty text and ASCII are).
bool is_valid_utf8(std::string_view text);

// The check that a text goes on as valid UTF-8, fed in pieces as it is read
// (a character may be cut between two pieces).
struct utf8_check {
  unsigned char needed = 0;     // continuation bytes the character in hand still needs
  unsigned char low = 0x80;     // the range of its next continuation byte
  unsigned char high = 0xBF;
};
// The offset in bytes of the first byte that makes the text invalid UTF-8
// (the byte that cuts a character short, or a byte that starts none), or
// bytes.size() when there is none; then the state goes on to the next piece.
std::size_t first_invalid_utf8(utf8_check& check, std::string_view bytes);

// UTF-16 to UTF-8: the code units of source, little-endian or big-endian,
// as UTF-8. A surrogate without its pair, and a byte alone at the end of a
// source that ends, become U+FFFD. A unit or a high surrogate cut off at
// the end of a source that goes on is left untaken. Stops early when
// destination has no room for the next character (at most four bytes).
conversion_step utf16_to_utf8(std::string_view source, bool big_endian, std::span<char> destination,
                              bool source_ends);

}  // namespace gridlay
