// UTF-8 mode: the converter from Shift-JIS (CP932) to UTF-8, which only looks
// up in the tables.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/chars.hpp"
#include "text/text_utf8_runs.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/utf8.hpp"

namespace gridlay {

namespace {

// What a kept code is written as when no cluster is kept for it.
constexpr utf8_form unmapped_pair_form = {{'\xE3', '\x80', '\x93'}, 3};  // U+3013 〓 (stand_in_unmapped)
constexpr utf8_form unmapped_byte_form = {{'?'}, 1};

// Converts the run of characters from 0x80 up at in[pos] (pairs, and single
// bytes that are no lead byte: half-width katakana)
// while the source holds a whole pair and the room the four bytes that are
// copied of each form; moves pos and written past what it converted. The
// counts stay in locals, as in copy_ascii_run.
void convert_pair_run(const unsigned char* in, std::size_t size, std::size_t& pos_io, char* out, std::size_t room,
                      std::size_t& written_io)
{
  std::size_t pos = pos_io;
  std::size_t written = written_io;
  // Each step takes one or two bytes, looks at two and stores four, so this
  // many steps have their source and their room.
  for (std::size_t steps = std::min((size - pos) / 2, (room - written) / sizeof(utf8_form)); steps > 0; --steps) {
    unsigned char first = in[pos];
    if (first < 0x80)
      break;
    // Of the rows from 0x80 up only those of lead bytes have forms, and in
    // them only the columns of trail bytes: a form of length 0 is a byte
    // that is no lead byte, or a lead byte without a trail byte. The first
    // is one character whatever follows; the general way sees to the other.
    const utf8_form* form = &utf8_tables.from_sjis[static_cast<unsigned>(first) << 8 | in[pos + 1]];
    std::size_t length = 2;
    if (form->length == 0) {
      if (is_sjis_lead(first))
        break;
      form = &utf8_tables.from_sjis[first];
      if (form->length == 0)
        break;  // a kept code: the general way's
      length = 1;
    }
    std::memcpy(out + written, form, sizeof *form);  // the length byte is written over next
    written += form->length;
    pos += length;
  }
  pos_io = pos;
  written_io = written;
}

// The eight bytes at text as a number, the first byte highest.
inline std::uint64_t load_high_first_64(const unsigned char* text)
{
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::little)
    word = __builtin_bswap64(word);
  return word;
}

// Converts Shift-JIS at in[pos] while it is ASCII, pairs, and single bytes
// that are no lead byte, as long as 16 more bytes are in the source and 16
// fit the room: the mix of a printed line (blanks, digits, kanji, rules)
// without going back to the caller at every change. ASCII goes a block at a
// time as in copy_ascii_run, half-width katakana up to four at a time. Four pairs whose forms are all
// three bytes long go at once, and when they are one pair four times (a
// rule) the same eight bytes after them go by their forms just made; else a
// pair is written and, when the next two bytes are a pair as well, that one
// too. Moves pos and written past what it converted; stops at the first
// character it does not take.
template <bool room_for_all>
[[gnu::always_inline]] inline void convert_mixed_sjis_run(const unsigned char* in, std::size_t size,
                                                           std::size_t& pos_io, char* out, std::size_t room,
                                                           std::size_t& written_io, std::size_t source_ahead)
{
  std::size_t pos = pos_io;  // in locals while the run lasts, as in copy_ascii_run
  std::size_t written = written_io;
  while (size - pos >= ascii_block_size && (room_for_all || room - written >= ascii_block_size)) {
    unsigned char first = in[pos];
    if (first < 0x80) {
      if (take_ascii_block(in, pos, out, written, source_ahead) == 0)
        break;  // a control byte: the general way's
      continue;
    }
    // Half-width katakana, a byte each (from 0xA1 to 0xDF, no lead byte):
    // up to four in a step, whose forms of at most 3 bytes and the one byte
    // more that each copy writes stay within the 16 bytes of room.
    if (static_cast<unsigned char>(first - 0xA1) <= 0xDF - 0xA1) {
      std::size_t end = pos + 4;
      do {
        const utf8_form& form = utf8_tables.from_sjis[in[pos]];
        std::memcpy(out + written, &form, sizeof form);  // the length byte is written over next
        written += form.length;
        ++pos;
      } while (pos != end && static_cast<unsigned char>(in[pos] - 0xA1) <= 0xDF - 0xA1);
      continue;
    }
    // Four pairs with three-byte forms (kanji, kana, rules: the usual case)
    // from eight bytes: each first byte from 0x80 up, and the four lengths
    // all 3, which 3 = 0b11 alone passes when they are put together by AND.
    std::uint64_t eight = load_high_first_64(in + pos);
    constexpr std::uint64_t first_bytes_top = 0x8000800080008000;
    if ((eight & first_bytes_top) == first_bytes_top) {
      const utf8_form& form_1 = utf8_tables.from_sjis[eight >> 48];
      const utf8_form& form_2 = utf8_tables.from_sjis[eight >> 32 & 0xFFFF];
      const utf8_form& form_3 = utf8_tables.from_sjis[eight >> 16 & 0xFFFF];
      const utf8_form& form_4 = utf8_tables.from_sjis[eight & 0xFFFF];
      if ((form_1.length & form_2.length & form_3.length & form_4.length) == 3) {
        // Each the length byte of the one before written over.
        std::memcpy(out + written, &form_1, sizeof form_1);
        std::memcpy(out + written + 3, &form_2, sizeof form_2);
        std::memcpy(out + written + 6, &form_3, sizeof form_3);
        std::memcpy(out + written + 9, &form_4, sizeof form_4);
        written += 12;
        pos += 8;
        // A rule is the same eight bytes again and again, told first by the
        // four pairs being one: while they come again, the twelve bytes
        // just made are written again, taken once from where they were
        // written.
        if ((eight >> 16) == (eight & 0xFFFFFFFFFFFF) && size - pos >= ascii_block_size &&
            room - written >= ascii_block_size && load_high_first_64(in + pos) == eight) [[unlikely]] {
          std::array<char, 12> made;
          std::memcpy(made.data(), out + written - made.size(), made.size());
          do {
            std::memcpy(out + written, made.data(), made.size());
            written += made.size();
            pos += 8;
          } while (size - pos >= ascii_block_size && (room_for_all || room - written >= ascii_block_size) &&
                   load_high_first_64(in + pos) == eight);
        }
        continue;
      }
    }
    auto bytes = static_cast<std::uint32_t>(eight >> 32);
    // As in convert_pair_run, a form of length 0 is no pair.
    const utf8_form* form = &utf8_tables.from_sjis[bytes >> 16];
    if (form->length == 0) {
      if (is_sjis_lead(first))
        break;
      form = &utf8_tables.from_sjis[first];
      if (form->length == 0)
        break;  // a kept code: the general way's
      std::memcpy(out + written, form, sizeof *form);
      written += form->length;
      pos += 1;
      continue;
    }
    std::memcpy(out + written, form, sizeof *form);  // the length byte is written over next
    written += form->length;
    // The next two bytes: a pair when its first byte is from 0x80 up and its
    // form has a length (rows below 0x80 but the first have no forms, and
    // the first is kept out by the test of the top bit).
    const utf8_form& next = utf8_tables.from_sjis[bytes & 0xFFFF];
    pos += 2;
    if ((bytes & 0x8000) != 0 && next.length != 0) {
      std::memcpy(out + written, &next, sizeof next);
      written += next.length;
      pos += 2;
    }
  }
  pos_io = pos;
  written_io = written;
}

// The runs of the usual characters: the mixed run, else the run of ASCII
// or of pairs that the next byte begins.
void take_sjis_runs(const unsigned char* in, std::size_t size, std::size_t& pos, char* out, std::size_t room,
                    std::size_t& written, std::size_t source_ahead)
{
  const std::size_t run_start = pos;
  // No step writes more than 3 bytes a byte it takes, nor stores more
  // than 16 past what it has written: with room for 3 bytes a byte left
  // (as the output stream gives) the run need not test the room.
  if ((room - written) / utf8_bytes_per_sjis_byte >= size - pos)
    convert_mixed_sjis_run<true>(in, size, pos, out, room, written, source_ahead);
  else
    convert_mixed_sjis_run<false>(in, size, pos, out, room, written, source_ahead);
  if (pos != run_start)
    return;
  if (in[pos] < 0x80)
    copy_ascii_run(in, size, pos, out, room, written, source_ahead);
  else if (in[pos] >= 0x80)
    convert_pair_run(in, size, pos, out, room, written);
}

// The general way: one character, a pair or a single byte; false when it
// does not fit, or a lead byte ends a source that goes on.
bool take_sjis_character(const unsigned char* in, std::size_t size, std::size_t& pos, char* out, std::size_t room,
                         std::size_t& written, bool source_ends)
{
  unsigned first = in[pos];
  bool lead = is_sjis_lead(static_cast<unsigned char>(first));
  if (lead && pos + 1 == size && !source_ends)
    return false;  // its trail byte may come with the next source
  // A pair when a trail byte follows the lead byte; worked out without
  // branches, as text mixes pairs and single bytes at random.
  unsigned next = pos + 1 < size ? in[pos + 1] : 0;
  bool pair = lead && is_sjis_trail(static_cast<unsigned char>(next));
  unsigned index = pair ? first << 8 | next : first;
  std::size_t length = pair ? 2 : 1;
  const utf8_form* chosen = &utf8_tables.from_sjis[index];
  if (chosen->length == 0 || (!pair && is_kept_single_byte(static_cast<unsigned char>(first)))) {
    // A kept code: the cluster kept for it, or where none is, what such a
    // code is written as without one ("?", or the stand-in of a pair).
    if (std::string_view kept = kept_cluster_bytes(index); !kept.empty()) {
      if (room - written < kept.size())
        return false;
      std::memcpy(out + written, kept.data(), kept.size());
      written += kept.size();
      pos += length;
      return true;
    }
    if (chosen->length == 0)
      chosen = pair ? &unmapped_pair_form : &unmapped_byte_form;
  }
  const utf8_form& form = *chosen;
  if (room - written >= sizeof form)
    std::memcpy(out + written, &form, sizeof form);  // the length byte is written over next
  else if (room - written >= form.length)
    std::memcpy(out + written, form.bytes.data(), form.length);
  else
    return false;
  written += form.length;
  pos += length;
  return true;
}

}  // namespace

conversion_step sjis_to_utf8(std::string_view source, std::span<char> destination, bool source_ends)
{
  return convert_by_runs(source, destination, take_sjis_runs,
                         [source_ends](const unsigned char* in, std::size_t size, std::size_t& pos, char* out,
                                       std::size_t room, std::size_t& written) {
                           return take_sjis_character(in, size, pos, out, room, written, source_ends);
                         });
}

}  // namespace gridlay
