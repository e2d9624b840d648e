// UTF-8 mode, within text: the runs of ASCII that both converters copy a
// block at a time. Private to src/text; inline, as the converters' loops need.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/utf8.hpp"

namespace gridlay {

constexpr std::uint64_t high_bits = 0x8080808080808080u;  // the top bit of each byte of a word

// The place in memory order of the first byte of a word with its top bit set
// (marks not 0).
inline std::size_t first_marked_byte(std::uint64_t marks)
{
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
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

// Copies the 16 bytes at from to to; the two may overlap, to before from.
inline void copy_block(char* to, const unsigned char* from)
{
  std::array<unsigned char, ascii_block_size> block;
  std::memcpy(block.data(), from, block.size());
  std::memcpy(to, block.data(), block.size());
}

// Copies the run of ASCII bytes at in[pos] to out[written] and moves pos and
// written past it. A block of 16 bytes is looked at at once while 16 more
// are in the source and fit the room: copied whole when all are ASCII, else
// its ASCII start is taken, copied with the one 16-byte store where that
// reaches no byte not yet taken (source_ahead, above), byte by byte where it
// would. Near the ends of the source and the room, byte by byte. The counts
// are kept in locals while the run lasts: the bytes written could otherwise
// be taken for them, and each would be read again at every step.
[[gnu::always_inline]] inline void copy_ascii_run(const unsigned char* in, std::size_t size, std::size_t& pos_io,
                                                   char* out, std::size_t room, std::size_t& written_io,
                                                   std::size_t source_ahead)
{
  std::size_t pos = pos_io;
  std::size_t written = written_io;
  while (size - pos >= ascii_block_size && room - written >= ascii_block_size) {
    std::size_t ascii = ascii_prefix_length(reinterpret_cast<const char*>(in + pos), true);
    if (ascii == ascii_block_size || written + ascii_block_size <= pos + ascii + source_ahead) {
      copy_block(out + written, in + pos);
    } else {
      for (std::size_t i = 0; i < ascii; ++i)
        out[written + i] = static_cast<char>(in[pos + i]);
    }
    pos += ascii;
    written += ascii;
    if (ascii != ascii_block_size) {
      pos_io = pos;
      written_io = written;
      return;
    }
  }
  while (pos < size && written < room && in[pos] < 0x80)
    out[written++] = static_cast<char>(in[pos++]);
  pos_io = pos;
  written_io = written;
}

}  // namespace gridlay
