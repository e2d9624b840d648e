// Scans and copies of short texts: the eight-byte word scans every machine
// has, the sixteen-byte vector scans where the machine has SSE2, and copies
// in whole chunks of 16 bytes.
//
// Owns no state. Every function here is inline: they sit in the hot loops of
// the reader, the cells and the output stream.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridlay {

// ---- Scanning eight bytes at a time ----
// The scans for the bytes that end a run (line ends, item delimiters, lead
// bytes, blanks) test a word of eight bytes at once. A test marks the top bit
// of each byte that may end the run; the first mark is exact, marks behind it
// may be false, so a scan goes to the first mark and looks at that byte.

using scan_word = std::uint64_t;
constexpr std::size_t scan_word_size = sizeof(scan_word);

// A word of eight bytes b.
constexpr scan_word bytes_of(unsigned char b) { return 0x0101010101010101u * b; }

// Byte order. A word read from memory is eight bytes of text only as a
// number, and which byte of the number holds which byte of the text is the
// machine's byte order. Every such word is read or written by one of four
// helpers that make the order the same on every machine, and nothing else
// looks at a word as bytes:
// - load_scan_word (here): the first byte lowest. The mark tests depend on
//   it: a subtraction's borrow runs from the low bytes up, so the lowest
//   mark is exact and false marks stand only behind it, and first_mark
//   counts from the lowest byte. Its users: the plain-run and byte scans of
//   the input path (input/input_items.hpp), the ASCII prefix of the UTF-8
//   runs (text_utf8_runs.hpp), the item length of the cells
//   (cells_wrap.cpp), and the UTF-8 reader's two three-byte characters of
//   one word (text_utf8_to_sjis.cpp: the first character in the low 24
//   bits, the second in the next 24).
// - load_high_first_64 (text_sjis_to_utf8.cpp): the first byte highest, so
//   that each 16-bit lane is a pair's code, lead * 256 + trail, the index
//   of the forms table.
// - store_high_first (text_utf8_to_sjis.cpp): Shift-JIS codes written with
//   their highest byte, the lead byte, first.
// On a little-endian machine (x86-64, aarch64) only the "high first" forms
// swap; on a big-endian one (s390x) only load_scan_word does. Where SSE2 is
// missing these word scans are what runs; the tests that compare them with
// the vector forms and with byte-by-byte results run on the big-endian
// build (the preset cross-s390x) as on the others.

// The eight bytes at text (all readable) as a word, the first byte lowest.
inline scan_word load_scan_word(const char* text)
{
  scan_word word;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big)
    word = __builtin_bswap64(word);
  return word;
}
inline scan_word load_scan_word(const unsigned char* text) { return load_scan_word(reinterpret_cast<const char*>(text)); }

// Marks the bytes of word below n (n at most 0x80).
constexpr scan_word marks_below(scan_word word, unsigned char n) { return (word - bytes_of(n)) & ~word & bytes_of(0x80); }
// Marks the bytes of word equal to b.
constexpr scan_word marks_equal(scan_word word, unsigned char b) { return marks_below(word ^ bytes_of(b), 1); }
// Marks the bytes of word from 0x80 up.
constexpr scan_word marks_high(scan_word word) { return word & bytes_of(0x80); }
// Position in its word of the first marked byte (marks not 0).
constexpr std::size_t first_mark(scan_word marks) { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }

// ---- Scanning sixteen bytes at a time ----
// Where the machine has 16-byte vectors (SSE2, always there on x86-64) the
// hot scans of the input path test sixteen bytes at once. A test gives one
// bit for each byte, the first byte lowest, and every bit is exact. The
// word-at-a-time scans stay the way on other machines; both are compiled
// where vectors exist, so that the two can be compared.

#if defined(__SSE2__)
constexpr bool have_scan_vectors = true;
#else
constexpr bool have_scan_vectors = false;
#endif
constexpr std::size_t scan_vector_size = 16;
using scan_bits = std::uint64_t;  // one bit a byte of a vector (four vectors at most)

#if defined(__SSE2__)
using scan_vector = __m128i;

// The sixteen bytes at text (all readable) as a vector.
inline scan_vector load_scan_vector(const char* text) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)); }
// Writes the sixteen bytes of vector to out (room for all of them).
inline void store_scan_vector(char* out, scan_vector vector) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), vector); }
// Bits of the bytes of vector below n (n from 1 up).
inline scan_bits bits_below(scan_vector vector, unsigned char n)
{
  scan_vector low = _mm_min_epu8(vector, _mm_set1_epi8(static_cast<char>(n - 1)));
  return static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, vector))));
}
// Bits of the bytes of vector from 0x80 up.
inline scan_bits bits_high(scan_vector vector) { return static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(vector))); }
// Bits of the bytes of vector equal to b.
inline scan_bits bits_equal(scan_vector vector, unsigned char b)
{
  scan_vector same = _mm_cmpeq_epi8(vector, _mm_set1_epi8(static_cast<char>(b)));
  return static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(same)));
}
// Bits of the lead bytes of vector (0x80 to 0x9F, 0xE0 to 0xFF): flipped by
// 0x40 they are the signed bytes from -96 to -33, and no other byte is.
inline scan_bits bits_lead(scan_vector vector)
{
  scan_vector flipped = _mm_xor_si128(vector, _mm_set1_epi8(0x40));
  scan_vector lead = _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(-97)), _mm_cmplt_epi8(flipped, _mm_set1_epi8(-32)));
  return static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(lead)));
}
#endif

// Position of the first set bit (bits not 0).
constexpr std::size_t first_bit(scan_bits bits) { return static_cast<std::size_t>(std::countr_zero(bits)); }

// Whether byte at of a text is the second byte of a two-byte character, the
// text read by characters from its first byte, from the bits of its lead
// bytes (leads, the first byte lowest; at most 64 bytes): it is when an odd
// number of lead bytes stands right before it, as the first of them starts a
// character.
constexpr bool second_byte_at(scan_bits leads, std::size_t at)
{
  return at > 0 && std::countl_one(leads << (64 - at)) % 2 == 1;
}

// ---- Copying short texts in chunks ----
// Lines and items are short, and a library copy costs more to call than to
// do; where the buffers on both sides have room behind the text, the text
// is copied in whole chunks of 16 bytes, the bytes behind it along.

constexpr std::size_t copy_chunk_size = 16;

// Bytes that a chunked copy of n bytes touches: n rounded up to whole chunks.
constexpr std::size_t chunked_size(std::size_t n) { return (n + copy_chunk_size - 1) / copy_chunk_size * copy_chunk_size; }

// Copies n bytes from "from" to "to" in whole chunks: both have room for
// chunked_size(n) bytes, and the bytes behind the n are copied along.
inline void copy_in_chunks(char* to, const char* from, std::size_t n)
{
  for (std::size_t i = 0; i < n; i += copy_chunk_size)
    std::memcpy(to + i, from + i, copy_chunk_size);
}

}  // namespace gridlay
