// What a file's first bytes look like: which encoding they read as, gathered
// as the bytes stream past, for the hints a run gives on standard error
// (text_sample.cpp). Nothing is held back: the record counts as it goes.
//
// Run state: none (each file's sample lives in its record).
// Process caches: none.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace gridlay {

// Bytes looked at from the start of a file.
constexpr std::size_t encoding_sample_max = 64 * 1024;

struct encoding_sample {
  std::size_t seen = 0;                    // bytes looked at, at most encoding_sample_max
  std::array<unsigned char, 3> head{};     // the first bytes, for a byte-order mark
  std::size_t nul_bytes = 0;               // bytes 0x00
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

}  // namespace gridlay
