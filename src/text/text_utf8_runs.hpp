// UTF-8 mode, within text: the steps that the converters' runs share, each
// written once: the outer loop of both converters (convert_by_runs), the
// ASCII block step (both directions) and the one-character step of a
// three-byte character (UTF-8 to Shift-JIS). Private to src/text;
// inline, as the converters' loops need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "text/blocks.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/utf8.hpp"

namespace gridlay {

// ---- ASCII ----

// Bytes at the start of the ascii_block_size bytes at block before the first
// byte from 0x80 up or from 0x0E to 0x1F (the control bytes that may stand
// for kept clusters, which the general way knows), or ascii_block_size when
// there is none: two words. This way stops at every control byte: it may
// stop early, which only leaves a byte to the general way.
inline std::size_t ascii_prefix_by_words(const char* block)
{
  static_assert(ascii_block_size == 2 * scan_word_size);
  // The first mark of the two is exact: no byte before it borrows.
  scan_word word = load_scan_word(block);
  scan_word marks = marks_high(word) | marks_below(word, 0x20);
  if (marks != 0)
    return first_mark(marks);
  word = load_scan_word(block + scan_word_size);
  marks = marks_high(word) | marks_below(word, 0x20);
  if (marks != 0)
    return scan_word_size + first_mark(marks);
  return ascii_block_size;
}

#if defined(__SSE2__)
// The same, from one vector, exactly: a line's CR and LF, a TAB stay in the
// run.
inline std::size_t ascii_prefix_by_vector(const char* block)
{
  static_assert(ascii_block_size == scan_vector_size);
  const scan_vector vector = load_scan_vector(block);
  const scan_bits high = bits_high(vector);
  // A signed compare marks the bytes below 0x20 and those from 0x80 up
  // (negative): without the latter, the control bytes.
  const scan_bits controls =
      static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(vector, _mm_set1_epi8(0x20))))) &
      ~high;
  if (controls == 0)
    return first_bit(high | scan_bits{1} << ascii_block_size);
  const scan_bits kept_controls = controls & ~bits_below(vector, 0x0E);
  return first_bit(high | kept_controls | scan_bits{1} << ascii_block_size);
}
#endif

// The same, the machine's fastest way.
inline std::size_t ascii_prefix(const char* block)
{
#if defined(__SSE2__)
  return ascii_prefix_by_vector(block);
#else
  return ascii_prefix_by_words(block);
#endif
}

// How far the destination's start lies before the source's start, as far as
// a conversion may write ahead of what it has taken: the room itself when the
// two do not overlap, 0 when the destination begins at the source (in place).
// A 16-byte copy at written then reaches no byte not yet taken as long as
// written + 16 <= taken + this.
inline std::size_t source_ahead_of(const unsigned char* in, std::size_t size, const char* out, std::size_t room)
{
  auto source = reinterpret_cast<std::uintptr_t>(in);
  auto destination = reinterpret_cast<std::uintptr_t>(out);
  if (destination + room <= source || source + size <= destination)
    return room;
  return destination <= source ? source - destination : 0;
}

// ---- The converters' outer loop ----

// Converts source into destination, a step at a time: the runs of the usual
// characters first, run_step(in, size, pos, out, room, written,
// source_ahead), which may take nothing; then the general way,
// general_step(in, size, pos, out, room, written), for one character that no
// run took, which returns false to stop (no room, or a character whose rest
// may come with the next source). Both move pos and written on.
template <typename run_step_type, typename general_step_type>
inline conversion_step convert_by_runs(std::string_view source, std::span<char> destination, run_step_type run_step,
                                       general_step_type general_step)
{
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  const std::size_t size = source.size();
  char* out = destination.data();
  const std::size_t room = destination.size();
  std::size_t pos = 0;
  std::size_t written = 0;
  const std::size_t source_ahead = source_ahead_of(in, size, out, room);
  while (pos < size) {
    const std::size_t run_start = pos;
    run_step(in, size, pos, out, room, written, source_ahead);
    if (pos != run_start)
      continue;
    if (!general_step(in, size, pos, out, room, written))
      break;
  }
  return {pos, written};
}

// Copies the 16 bytes at from to to; the two may overlap, to before from.
inline void copy_block(char* to, const unsigned char* from)
{
  std::array<unsigned char, ascii_block_size> block;
  std::memcpy(block.data(), from, block.size());
  std::memcpy(to, block.data(), block.size());
}

// The ASCII block step: takes the ASCII start of the 16 bytes at in[pos]
// (16 more are in the source, and 16 fit the room at out[written]) and moves
// pos and written past it; returns its length, ascii_block_size when the
// whole block was ASCII. The block is copied whole with the one 16-byte store
// where that reaches no byte not yet taken (source_ahead, above), the ASCII
// start byte by byte where it would. apart: the caller knows that the
// destination does not overlap the source, so the block is always copied
// whole.
template <bool apart = false>
[[gnu::always_inline]] inline std::size_t take_ascii_block(const unsigned char* in, std::size_t& pos, char* out,
                                                            std::size_t& written, std::size_t source_ahead)
{
  std::size_t ascii = ascii_prefix(reinterpret_cast<const char*>(in + pos));
  if (apart || ascii == ascii_block_size || written + ascii_block_size <= pos + ascii + source_ahead) {
    copy_block(out + written, in + pos);
  } else {
    for (std::size_t i = 0; i < ascii; ++i)
      out[written + i] = static_cast<char>(in[pos + i]);
  }
  pos += ascii;
  written += ascii;
  return ascii;
}

// Copies the run of ASCII bytes at in[pos] to out[written] and moves pos and
// written past it: a block at a time while 16 more bytes are in the source
// and fit the room, then, near the ends of the source and the room, byte by
// byte. The counts are kept in locals while the run lasts: the bytes written
// could otherwise be taken for them, and each would be read again at every
// step.
[[gnu::always_inline]] inline void copy_ascii_run(const unsigned char* in, std::size_t size, std::size_t& pos_io,
                                                   char* out, std::size_t room, std::size_t& written_io,
                                                   std::size_t source_ahead)
{
  std::size_t pos = pos_io;
  std::size_t written = written_io;
  while (size - pos >= ascii_block_size && room - written >= ascii_block_size) {
    if (take_ascii_block(in, pos, out, written, source_ahead) != ascii_block_size) {
      pos_io = pos;
      written_io = written;
      return;
    }
  }
  while (pos < size && written < room && in[pos] < 0x80 && (in[pos] >= 0x20 || in[pos] < 0x0E))
    out[written++] = static_cast<char>(in[pos++]);
  pos_io = pos;
  written_io = written;
}

// ---- Three-byte characters (UTF-8 to Shift-JIS) ----

// The code point of the three-byte character whose bytes are the low 24
// bits of bytes, the first lowest (1110xxxx 10xxxxxx 10xxxxxx, tested).
inline std::uint32_t three_byte_code_point(std::uint64_t bytes)
{
  return static_cast<std::uint32_t>((bytes & 0x0F) << 12 | (bytes >> 2 & 0xFC0) | (bytes >> 16 & 0x3F));
}

// The one-character step of a three-byte character: when the low 24 bits of
// bytes (the three bytes at in[pos], the first lowest) are a three-byte
// character with a Shift-JIS form, writes its one or two bytes at
// out[written] (room for two), moves pos and written past it and returns
// true; else false, leaving the character to the general way (an overlong
// form, no form). Both bytes are stored without a branch, the second written
// over next when the form has one byte (half-width katakana).
[[gnu::always_inline]] inline bool take_three_byte_character(std::uint64_t bytes, std::size_t& pos, char* out,
                                                              std::size_t& written)
{
  if ((bytes & 0xC0C0F0) != 0x8080E0)
    return false;
  std::uint32_t code_point = three_byte_code_point(bytes);
  if (code_point < 0x800)
    return false;
  std::uint16_t code = utf8_tables.to_sjis[code_point];
  if (code == no_sjis_form)
    return false;
  bool two = code >= 0x100;
  out[written] = static_cast<char>(two ? code >> 8 : code);
  out[written + 1] = static_cast<char>(code & 0xFF);
  written += two ? 2 : 1;
  pos += 3;
  return true;
}

}  // namespace gridlay
