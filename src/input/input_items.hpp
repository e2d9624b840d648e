// The byte scans of the input path: the run of plain bytes of a line piece,
// copied out of the block as it is scanned (or only measured, for a UTF-8
// line read as it stands), the bytes of a UTF-8 line that hold its first
// items, the search for one byte that may end an item, and whether a byte is
// the second byte of a two-byte character. The scans come in two
// forms that give the same result: eight bytes (or one) at a time on every
// machine, and sixteen bytes at a time with SSE2. The plain forms without a
// suffix are the ones the input path uses. The eight-byte forms read their
// words by load_scan_word, the first byte lowest on every machine (its
// paragraph on byte order in text/blocks.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "text/text.hpp"

namespace gridlay {

// Whether c ends a run of plain bytes: LF, CR, 0x1A or NUL.
constexpr bool is_special_byte(char c) { return c == '\n' || c == '\r' || c == '\x1a' || c == '\0'; }

// ---- The run of plain bytes at text[0 .. size) ----
// Each returns the run's length (size when no special byte comes). The copy_
// forms also copy the run's bytes to out[0 .. length): out has room for size
// bytes, and bytes of out behind the run may be overwritten. The _length
// forms only look (the raw bytes of a UTF-8 line, where they lie). The four
// special bytes lie below 0x20, so a scan stops at every such byte (a TAB,
// say) and goes on when it is no special one.

namespace plain_run_detail {

template <bool copying>
inline std::size_t scan_by_words([[maybe_unused]] char* out, const char* text, std::size_t size)
{
  std::size_t pos = 0;
  while (size - pos >= 2 * scan_word_size) {
    if constexpr (copying)
      std::memcpy(out + pos, text + pos, 2 * scan_word_size);
    scan_word first = marks_below(load_scan_word(text + pos), 0x20);
    scan_word second = marks_below(load_scan_word(text + pos + scan_word_size), 0x20);
    if ((first | second) != 0) {
      pos += first != 0 ? first_mark(first) : scan_word_size + first_mark(second);
      if (is_special_byte(text[pos]))
        return pos;
      ++pos;  // the bytes behind it are looked at again
      continue;
    }
    pos += 2 * scan_word_size;
  }
  while (pos < size && !is_special_byte(text[pos])) {
    if constexpr (copying)
      out[pos] = text[pos];
    ++pos;
  }
  return pos;
}

#if defined(__SSE2__)
// No special byte among the bits.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// Position of the first special byte of text among the bytes that bits
// marks (bit i standing for text[base + i]), or none.
inline std::size_t first_special(const char* text, std::size_t base, scan_bits bits)
{
  while (bits != 0) {
    std::size_t at = base + first_bit(bits);
    if (is_special_byte(text[at]))
      return at;
    bits &= bits - 1;
  }
  return none;
}

template <bool copying>
inline std::size_t scan_by_vectors(char* out, const char* text, std::size_t size)
{
  if (size < scan_vector_size)
    return scan_by_words<copying>(out, text, size);
  // Four vectors a step: the lowest of their bytes is tested, and only a step
  // that holds a byte below 0x20 is looked at again.
  std::size_t pos = 0;
  while (size - pos >= 4 * scan_vector_size) {
    scan_vector v0 = load_scan_vector(text + pos);
    scan_vector v1 = load_scan_vector(text + pos + scan_vector_size);
    scan_vector v2 = load_scan_vector(text + pos + 2 * scan_vector_size);
    scan_vector v3 = load_scan_vector(text + pos + 3 * scan_vector_size);
    if constexpr (copying) {
      store_scan_vector(out + pos, v0);
      store_scan_vector(out + pos + scan_vector_size, v1);
      store_scan_vector(out + pos + 2 * scan_vector_size, v2);
      store_scan_vector(out + pos + 3 * scan_vector_size, v3);
    }
    scan_vector lowest = _mm_min_epu8(_mm_min_epu8(v0, v1), _mm_min_epu8(v2, v3));
    if (bits_below(lowest, 0x20) != 0) {
      scan_bits bits = bits_below(v0, 0x20) | bits_below(v1, 0x20) << scan_vector_size |
                       bits_below(v2, 0x20) << 2 * scan_vector_size | bits_below(v3, 0x20) << 3 * scan_vector_size;
      std::size_t at = first_special(text, pos, bits);
      if (at != none)
        return at;
    }
    pos += 4 * scan_vector_size;
  }
  while (size - pos >= scan_vector_size) {
    scan_vector vector = load_scan_vector(text + pos);
    if constexpr (copying)
      store_scan_vector(out + pos, vector);
    std::size_t at = first_special(text, pos, bits_below(vector, 0x20));
    if (at != none)
      return at;
    pos += scan_vector_size;
  }
  if (pos == size)
    return size;
  // The last sixteen bytes of the text, the ones before pos already looked at.
  std::size_t base = size - scan_vector_size;
  scan_vector vector = load_scan_vector(text + base);
  if constexpr (copying)
    store_scan_vector(out + base, vector);
  std::size_t at = first_special(text, base, bits_below(vector, 0x20) & ~scan_bits{0} << (pos - base));
  return at != none ? at : size;
}
#endif

}  // namespace plain_run_detail

inline std::size_t copy_plain_run_by_words(char* out, const char* text, std::size_t size)
{
  return plain_run_detail::scan_by_words<true>(out, text, size);
}

inline std::size_t plain_run_length_by_words(const char* text, std::size_t size)
{
  return plain_run_detail::scan_by_words<false>(nullptr, text, size);
}

#if defined(__SSE2__)
inline std::size_t copy_plain_run_by_vectors(char* out, const char* text, std::size_t size)
{
  return plain_run_detail::scan_by_vectors<true>(out, text, size);
}

inline std::size_t plain_run_length_by_vectors(const char* text, std::size_t size)
{
  return plain_run_detail::scan_by_vectors<false>(nullptr, text, size);
}
#endif

inline std::size_t copy_plain_run(char* out, const char* text, std::size_t size)
{
#if defined(__SSE2__)
  return copy_plain_run_by_vectors(out, text, size);
#else
  return copy_plain_run_by_words(out, text, size);
#endif
}

inline std::size_t plain_run_length(const char* text, std::size_t size)
{
#if defined(__SSE2__)
  return plain_run_length_by_vectors(text, size);
#else
  return plain_run_length_by_words(text, size);
#endif
}

// ---- The bytes of a UTF-8 line that hold its first items ----
// text[0 .. size) is a line without its LF. Each returns the length of its
// first count items with the comma behind the last of them, or size when the
// line has no more than count items. An item ends at its first comma; a
// quoted one (a quote its first byte) at the first comma behind its closing
// quote, the first quote not followed by another: two in a row stand for one.

namespace items_detail {

// No closing quote before the end of the line.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// The position behind the closing quote of the quoted item at text[pos].
inline std::size_t behind_quoted(const char* text, std::size_t size, std::size_t pos)
{
  std::size_t quote = pos;
  do {
    const void* found = std::memchr(text + quote + 1, '"', size - quote - 1);
    if (found == nullptr)
      return none;
    quote = static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1;
  } while (quote < size && text[quote] == '"');
  return quote;
}

}  // namespace items_detail

inline std::size_t utf8_items_length_by_bytes(const char* text, std::size_t size, std::size_t count)
{
  std::size_t pos = 0;  // the start of the item in hand
  for (std::size_t i = 0; i < count; ++i) {
    if (pos < size && text[pos] == '"') {
      pos = items_detail::behind_quoted(text, size, pos);
      if (pos == items_detail::none)
        return size;
    }
    const void* comma = std::memchr(text + pos, ',', size - pos);
    if (comma == nullptr)
      return size;
    pos = static_cast<std::size_t>(static_cast<const char*>(comma) - text) + 1;
  }
  return pos;
}

#if defined(__SSE2__)
namespace items_detail {

// The commas of the sixteen bytes at text[base], base being at or, near the
// line's end, its last sixteen bytes; the bits of bytes before at cleared.
inline scan_bits commas_from(const char* text, std::size_t size, std::size_t at, std::size_t& base)
{
  base = size - at >= scan_vector_size ? at : size - scan_vector_size;
  return bits_equal(load_scan_vector(text + base), ',') & ~scan_bits{0} << (at - base);
}

}  // namespace items_detail

inline std::size_t utf8_items_length_by_vectors(const char* text, std::size_t size, std::size_t count)
{
  using items_detail::commas_from;
  if (size < scan_vector_size)
    return utf8_items_length_by_bytes(text, size, count);
  std::size_t base = 0;  // the sixteen bytes whose commas are in hand
  scan_bits commas = commas_from(text, size, 0, base);
  std::size_t pos = 0;  // the start of the item in hand
  for (std::size_t i = 0; i < count; ++i) {
    if (pos < size && text[pos] == '"') {
      pos = items_detail::behind_quoted(text, size, pos);
      if (pos == items_detail::none)
        return size;
      commas = commas_from(text, size, pos, base);  // the commas inside the quotes passed
    }
    while (commas == 0) {
      if (size - base <= scan_vector_size)
        return size;
      commas = commas_from(text, size, base + scan_vector_size, base);
    }
    pos = base + first_bit(commas) + 1;
    commas &= commas - 1;
  }
  return pos;
}
#endif

inline std::size_t utf8_items_length(const char* text, std::size_t size, std::size_t count)
{
#if defined(__SSE2__)
  return utf8_items_length_by_vectors(text, size, count);
#else
  return utf8_items_length_by_bytes(text, size, count);
#endif
}

// ---- Where two-byte characters stand ----

// The lead bytes as a table: one load a byte where a run of them is counted.
inline constexpr std::array<bool, 256> lead_bytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = is_lead_byte(static_cast<unsigned char>(b));
  return table;
}();

// Whether the byte at p is the second byte of a two-byte character, the text
// being read by characters from start: it is when an odd number of lead
// bytes stands right before it (the first of them starts a character, as
// the byte before them ends one, and each takes the next along).
inline bool is_second_byte(const char* start, const char* p)
{
  std::size_t leads = 0;
  while (p > start && lead_bytes[static_cast<unsigned char>(p[-1])]) {
    --p;
    ++leads;
  }
  return leads % 2 == 1;
}

// ---- The first byte b in [p, end), or end ----
// Every byte is looked at alone: a second byte of a two-byte character is
// not told apart here. The vector form may read on up to room (end <= room):
// the bytes behind end are readable, but no part of the text.

inline const char* find_byte_by_words(const char* p, const char* end, unsigned char b)
{
  while (end - p >= static_cast<std::ptrdiff_t>(2 * scan_word_size)) {
    scan_word first = marks_equal(load_scan_word(p), b);
    scan_word second = marks_equal(load_scan_word(p + scan_word_size), b);
    if ((first | second) != 0)
      return p + (first != 0 ? first_mark(first) : scan_word_size + first_mark(second));
    p += 2 * scan_word_size;
  }
  while (p < end && static_cast<unsigned char>(*p) != b)
    ++p;
  return p;
}

#if defined(__SSE2__)
inline const char* find_byte_by_vectors(const char* p, const char* end, const char* room, unsigned char b)
{
  while (room - p >= static_cast<std::ptrdiff_t>(scan_vector_size)) {
    scan_bits bits = bits_equal(load_scan_vector(p), b);
    if (bits != 0) {
      const char* at = p + first_bit(bits);
      return at < end ? at : end;
    }
    if (end - p <= static_cast<std::ptrdiff_t>(scan_vector_size))
      return end;
    p += scan_vector_size;
  }
  return find_byte_by_words(p, end, b);
}
#endif

inline const char* find_byte(const char* p, const char* end, [[maybe_unused]] const char* room, unsigned char b)
{
#if defined(__SSE2__)
  return find_byte_by_vectors(p, end, room, b);
#else
  return find_byte_by_words(p, end, b);
#endif
}

}  // namespace gridlay
