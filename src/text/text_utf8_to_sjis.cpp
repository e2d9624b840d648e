// UTF-8 mode: the converter from UTF-8 to Shift-JIS (CP932), and the scan
// for the ASCII start of a block that both converters use. The converter only
// looks up in the tables.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/blocks.hpp"
#include "text/text_utf8_runs.hpp"
#include "text/chars.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace gridlay {

namespace {

// How a piece of UTF-8 at the start of a text reads.
enum class utf8_piece { character, invalid, cut };

// Reads the piece of UTF-8 at text[0 .. size): a whole character (its code
// point in code_point), a maximal invalid piece, or the start of a character
// that the end of the text cuts off. length is the piece's bytes.
utf8_piece read_utf8_piece(const unsigned char* text, std::size_t size, char32_t& code_point, std::size_t& length)
{
  unsigned char first = text[0];
  length = 1;
  if (first < 0x80) {
    code_point = first;
    return utf8_piece::character;
  }
  std::size_t needed;        // continuation bytes
  unsigned char low = 0x80;  // range of the first continuation byte
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    needed = 1;
    code_point = first & 0x1Fu;
  } else if (first >= 0xE0 && first <= 0xEF) {
    needed = 2;
    code_point = first & 0x0Fu;
    if (first == 0xE0)
      low = 0xA0;  // no overlong form
    if (first == 0xED)
      high = 0x9F;  // no surrogate
  } else if (first >= 0xF0 && first <= 0xF4) {
    needed = 3;
    code_point = first & 0x07u;
    if (first == 0xF0)
      low = 0x90;
    if (first == 0xF4)
      high = 0x8F;  // nothing past U+10FFFF
  } else {
    return utf8_piece::invalid;
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (i == size)
      return utf8_piece::cut;
    unsigned char next = text[i];
    if (next < low || next > high)
      return utf8_piece::invalid;
    code_point = code_point << 6 | (next & 0x3Fu);
    length = i + 1;
    low = 0x80;
    high = 0xBF;
  }
  return utf8_piece::character;
}

// Stores value at out, its highest byte first.
inline void store_high_first(char* out, std::uint32_t value)
{
  if constexpr (std::endian::native == std::endian::little)
    value = __builtin_bswap32(value);
  std::memcpy(out, &value, sizeof value);
}
inline void store_high_first(char* out, std::uint64_t value)
{
  if constexpr (std::endian::native == std::endian::little)
    value = __builtin_bswap64(value);
  std::memcpy(out, &value, sizeof value);
}

// Four Shift-JIS codes in one word, the first highest, and the test that
// all four are pairs (from 0x8140 to 0xFCFC): 0x101 more has its bit 15 set
// for a pair alone, not for a single byte, not for no_sjis_form. The carry
// out of a lane of no_sjis_form changes the lane above it by one, which
// makes no single byte a pair; and the test fails on that lane anyway.
constexpr std::uint64_t four_lanes_0x101 = 0x0101010101010101;
constexpr std::uint64_t four_lanes_top = 0x8000800080008000;

// Converts the run of three-byte characters with a Shift-JIS form at in[pos]
// (kanji, kana, full-width forms: U+0800 to U+FFFF but the surrogates), while
// the room allows; moves pos and written past what it converted. Two
// characters that both become pairs (the usual case) are tested and written
// together, from eight bytes read at once; any other character alone. Each
// character is read before its bytes are written, and the bytes written
// never reach past those read, so out may be in itself.
[[gnu::always_inline]] inline void convert_three_byte_run(const unsigned char* in, std::size_t size,
                                                           std::size_t& pos_io, char* out, std::size_t room,
                                                           std::size_t& written_io)
{
  constexpr std::uint64_t two_forms_mask = 0xC0C0F0C0C0F0;  // the fixed bits of two characters
  constexpr std::uint64_t two_forms = 0x8080E08080E0;       // their values
  std::size_t pos = pos_io;  // in locals while the run lasts, as in copy_ascii_run
  std::size_t written = written_io;
  for (;;) {
    if (size - pos >= sizeof(std::uint64_t) && room - written >= 4) {
      std::uint64_t bytes = load_scan_word(in + pos);
      if ((bytes & two_forms_mask) == two_forms) {
        std::uint32_t first_point = three_byte_code_point(bytes);
        std::uint32_t second_point = three_byte_code_point(bytes >> 24);
        // Both from U+0800 (not overlong); a surrogate has no form.
        if (first_point >= 0x800 && second_point >= 0x800) {
          std::uint16_t first_code = utf8_tables.to_sjis[first_point];
          std::uint16_t second_code = utf8_tables.to_sjis[second_point];
          // Both pairs: from 0x100, below no_sjis_form.
          constexpr unsigned pair_span = no_sjis_form - 0x100;
          if (static_cast<std::uint16_t>(first_code - 0x100) < pair_span &&
              static_cast<std::uint16_t>(second_code - 0x100) < pair_span) {
            out[written] = static_cast<char>(first_code >> 8);
            out[written + 1] = static_cast<char>(first_code & 0xFF);
            out[written + 2] = static_cast<char>(second_code >> 8);
            out[written + 3] = static_cast<char>(second_code & 0xFF);
            written += 4;
            pos += 6;
            continue;
          }
        }
      }
    }
    // One character: three bytes read, at most two written.
    if (size - pos < 3 || room - written < 2)
      break;
    std::uint32_t bytes = in[pos] | static_cast<std::uint32_t>(in[pos + 1]) << 8 |
                          static_cast<std::uint32_t>(in[pos + 2]) << 16;
    if (!take_three_byte_character(bytes, pos, out, written))
      break;
  }
  pos_io = pos;
  written_io = written;
}

// The code points of two three-byte characters (tested) whose bytes are the
// low 48 bits of bytes, the first lowest: the bits of each put in place
// within its three bytes, the first character's in bits 0-15, the second's
// in bits 24-39, the rest 0.
inline std::uint64_t two_code_points(std::uint64_t bytes)
{
  constexpr std::uint64_t high_bits_mask = 0xF000 | std::uint64_t{0xF000} << 24;
  constexpr std::uint64_t middle_bits_mask = 0xFC0 | std::uint64_t{0xFC0} << 24;
  constexpr std::uint64_t low_bits_mask = 0x3F | std::uint64_t{0x3F} << 24;
  return (bytes << 12 & high_bits_mask) | (bytes >> 2 & middle_bits_mask) | (bytes >> 16 & low_bits_mask);
}

// Added to two_code_points, carries into bit 16 and bit 40 each code point
// from U+0800 up: both are set when neither is an overlong form.
constexpr std::uint64_t not_overlong_offset = 0xF800 | std::uint64_t{0xF800} << 24;
constexpr std::uint64_t not_overlong_bits = std::uint64_t{1} << 16 | std::uint64_t{1} << 40;

// Converts the text at in[pos] while it is ASCII and three-byte characters
// with a Shift-JIS form, as long as 16 more bytes are in the source and 16
// fit the room: the mix of Japanese text, where a comma or a few digits stand
// between the runs of kanji, without going back to the caller at every
// change. Four or two three-byte characters that all become pairs are tested
// first (ASCII fails that test), then ASCII, taken a block at a time as in
// copy_ascii_run, then one three-byte character. Moves pos and written past
// what it converted; stops at the first character it does not take. out may
// be in itself, as in the two runs.
// to_end: the source is followed by utf8_source_slack bytes that may be read
// and the destination lies apart from it, so the run goes on to the
// source's end, each step taking only bytes of the source. apart: the
// destination lies apart from the source, so an ASCII block is copied whole.
template <bool to_end, bool apart = to_end>
[[gnu::always_inline]] inline void convert_mixed_run(const unsigned char* in, std::size_t size, std::size_t& pos_io,
                                                      char* out, std::size_t room, std::size_t& written_io,
                                                      std::size_t source_ahead)
{
  constexpr std::uint64_t two_forms_mask = 0xC0C0F0C0C0F0;  // the fixed bits of two three-byte characters
  constexpr std::uint64_t two_forms = 0x8080E08080E0;       // their values
  std::size_t pos = pos_io;  // in locals while the run lasts, as in copy_ascii_run
  std::size_t written = written_io;
  if ((!to_end && size - pos < ascii_block_size) || room - written < ascii_block_size)
    return;
  // No step writes more bytes than it takes, so while pos stays up to here
  // 16 more bytes are in the source (or may be read behind it) and 16 fit
  // the room.
  const std::size_t last_pos =
      std::min(to_end ? size - 1 : size - ascii_block_size, pos + (room - written) - ascii_block_size);
  while (pos <= last_pos) {
    // Kanji first, the usual case, four or two at a time; ASCII fails
    // their test.
    std::uint64_t bytes = load_scan_word(in + pos);
    if ((bytes & two_forms_mask) == two_forms && (!to_end || size - pos >= 6)) {
      std::uint64_t points = two_code_points(bytes);
      std::uint64_t more = load_scan_word(in + pos + 6);  // within the 16 bytes
      if ((more & two_forms_mask) == two_forms && (!to_end || size - pos >= 12)) {
        std::uint64_t more_points = two_code_points(more);
        if (((points + not_overlong_offset) & (more_points + not_overlong_offset) & not_overlong_bits) ==
            not_overlong_bits) {
          std::uint64_t codes = std::uint64_t{utf8_tables.to_sjis[points & 0xFFFF]} << 48 |
                                std::uint64_t{utf8_tables.to_sjis[points >> 24 & 0xFFFF]} << 32 |
                                std::uint64_t{utf8_tables.to_sjis[more_points & 0xFFFF]} << 16 |
                                utf8_tables.to_sjis[more_points >> 24 & 0xFFFF];
          if (((codes + four_lanes_0x101) & four_lanes_top) == four_lanes_top) {
            store_high_first(out + written, codes);
            written += 8;
            pos += 12;
            continue;
          }
        }
      }
      if (((points + not_overlong_offset) & not_overlong_bits) == not_overlong_bits) {
        std::uint16_t first_code = utf8_tables.to_sjis[points & 0xFFFF];
        std::uint16_t second_code = utf8_tables.to_sjis[points >> 24 & 0xFFFF];
        // Both pairs, as in the test of four above.
        if (((first_code + 0x101u) & (second_code + 0x101u) & 0x8000u) != 0) {
          store_high_first(out + written, static_cast<std::uint32_t>(first_code) << 16 | second_code);
          written += 4;
          pos += 6;
          continue;
        }
      }
    }
    if (in[pos] < 0x80) {
      if constexpr (to_end) {
        // The block copied whole, as the destination lies apart; only the
        // source's bytes counted.
        const std::size_t ascii =
            std::min(ascii_prefix(reinterpret_cast<const char*>(in + pos)), size - pos);
        if (ascii == 0)
          break;  // a control byte: the general way's
        copy_block(out + written, in + pos);
        pos += ascii;
        written += ascii;
      } else {
        if (take_ascii_block<apart>(in, pos, out, written, source_ahead) == 0)
          break;  // a control byte: the general way's
      }
      continue;
    }
    if ((to_end && size - pos < 3) || !take_three_byte_character(bytes, pos, out, written))
      break;
  }
  pos_io = pos;
  written_io = written;
}

// The runs of the usual characters: the mixed run, else the run of ASCII
// or of three-byte characters that the next byte begins.
template <bool to_end>
[[gnu::always_inline]] inline void take_utf8_runs(const unsigned char* in, std::size_t size, std::size_t& pos, char* out, std::size_t room,
                    std::size_t& written, std::size_t source_ahead)
{
  const std::size_t run_start = pos;
  unsigned char first = in[pos];
  convert_mixed_run<false, to_end>(in, size, pos, out, room, written, source_ahead);
  if (pos != run_start)
    return;
  // The last 15 bytes of a source followed by bytes that may be read.
  if constexpr (to_end) {
    if (size - pos < ascii_block_size) {
      convert_mixed_run<true>(in, size, pos, out, room, written, source_ahead);
      if (pos != run_start)
        return;
    }
  }
  if (first < 0x80)
    copy_ascii_run(in, size, pos, out, room, written, source_ahead);
  else if (first >= 0xE0)
    convert_three_byte_run(in, size, pos, out, room, written);
}

// The code of a code point that reads back as itself, or no_sjis_form.
std::uint16_t exact_code_of(char32_t code_point)
{
  return code_point < code_count ? utf8_tables.to_sjis[code_point] : no_sjis_form;
}

// Writes code (one byte or a pair) at out[at]; false when it does not fit.
bool put_code(char* out, std::size_t room, std::size_t& at, std::uint16_t code)
{
  if (code < 0x100) {
    if (at == room)
      return false;
    out[at++] = static_cast<char>(code);
    return true;
  }
  if (room - at < 2)
    return false;
  out[at++] = static_cast<char>(code >> 8);
  out[at++] = static_cast<char>(code & 0xFF);
  return true;
}

// The start of the last character written at out[boundary .. written), a
// whole number of characters; written when there is none.
std::size_t last_character_start(const char* out, std::size_t boundary, std::size_t written)
{
  std::size_t start = written;
  for (std::size_t pos = boundary; pos < written;) {
    start = pos;
    pos += is_sjis_lead(static_cast<unsigned char>(out[pos])) && pos + 1 < written ? std::size_t{2} : std::size_t{1};
  }
  return start;
}

// The code point a Shift-JIS character written by the runs reads as (they
// write only codes that read back as what they took).
char32_t code_point_of_code(const char* at, std::size_t length)
{
  unsigned index = static_cast<unsigned char>(at[0]);
  if (length == 2)
    index = index << 8 | static_cast<unsigned char>(at[1]);
  const utf8_form& form = utf8_tables.from_sjis[index];
  char32_t code_point = 0;
  std::size_t ignored = 0;
  read_utf8_piece(reinterpret_cast<const unsigned char*>(form.bytes.data()), form.length, code_point, ignored);
  return code_point;
}

// Appends the UTF-8 form of a code point.
void append_utf8(std::array<char, kept_cluster_bytes_max + 4>& bytes, std::size_t& length, char32_t c)
{
  if (c < 0x80) {
    bytes[length++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
    bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
    bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The ASCII characters that the readers after the conversion look for (the
// item separators, the quote): never part of a longer cluster (a mark behind
// one is a cluster of its own, a prepended character before one too), so
// that the character stays what it is to them.
constexpr bool is_structural(char32_t code_point)
{
  return code_point == ',' || code_point == '"' || code_point == '\t';
}

// What the general way carries through one conversion: where the last
// character it wrote ends, so that the runs' characters behind it are known
// to be whole ones.
struct general_way {
  bool source_ends = false;
  std::size_t boundary = 0;
  bool stop_behind_kept = false;  // stop behind the LF of a line in which a kept cluster is given a code
  bool stopped = false;           // the conversion stopped so
};

conversion_step convert_from_utf8(std::string_view source, std::span<char> destination, bool source_ends,
                                  bool stop_behind_kept);

// The general way: one grapheme cluster, or one replacement for a malformed
// piece; false when it does not fit, or its rest may come with the next
// source. A mark or joiner without a code of its own that follows a
// character the runs wrote joins it: that character is taken back and the
// two are one cluster.
[[gnu::noinline]] bool take_utf8_character(const unsigned char* in, std::size_t size, std::size_t& pos, char* out, std::size_t room,
                         std::size_t& written, general_way& way)
{
  // A control byte that the runs leave here (a line's LF, a TAB), followed
  // by ASCII or nothing: a cluster of its own, itself.
  if (const unsigned char byte = in[pos];
      byte < 0x80 && (pos + 1 == size || in[pos + 1] < 0x80) && !(kept_clusters.keeping && is_kept_single_byte(byte))) {
    if (written == room)
      return false;
    out[written++] = static_cast<char>(byte);
    ++pos;
    way.boundary = written;
    return true;
  }
  char32_t code_point = 0;
  std::size_t length = 0;
  utf8_piece piece = read_utf8_piece(in + pos, size - pos, code_point, length);
  if (piece == utf8_piece::cut) {
    if (!way.source_ends)
      return false;  // the rest of the character may come with the next source
    length = size - pos;
  }
  if (piece != utf8_piece::character) {
    if (!put_code(out, room, written, static_cast<std::uint16_t>(one_column_replacement)))
      return false;
    ++kept_clusters.invalid;
    pos += length;
    way.boundary = written;
    return true;
  }
  std::uint16_t code = exact_code_of(code_point);
  // A control byte that stands for kept clusters is kept itself, so that
  // its byte always means one thing.
  if (kept_clusters.keeping && code < 0x100 && is_kept_single_byte(static_cast<unsigned char>(code)))
    code = no_sjis_form;
  // The cluster: its UTF-8 bytes, gathered before anything is written (in
  // place, the output may lie over the source), and whether all of its
  // characters have codes.
  std::array<char, kept_cluster_bytes_max + 4> bytes{};
  std::size_t byte_count = 0;
  bool all_have_codes = code != no_sjis_form;
  std::size_t code_points = 1;
  cluster_walk walk;
  std::size_t out_at = written;  // where the cluster's code goes
  const code_point_class first_class = class_of(code_point);
  const bool joining = first_class.kind == grapheme_class::extend || first_class.kind == grapheme_class::zwj ||
                       first_class.kind == grapheme_class::spacing_mark;
  if (joining && code == no_sjis_form && way.boundary < written) {
    const std::size_t start = last_character_start(out, way.boundary, written);
    const char32_t base = code_point_of_code(out + start, written - start);
    begin_cluster(walk, base);
    if (!is_structural(base) && joins(walk, code_point)) {
      out_at = start;
      append_utf8(bytes, byte_count, base);
      ++code_points;
    } else {
      begin_cluster(walk, code_point);
    }
  } else {
    begin_cluster(walk, code_point);
  }
  std::memcpy(bytes.data() + byte_count, in + pos, length);
  byte_count += length;
  std::size_t end = pos + length;
  while (end < size && !is_structural(code_point)) {
    char32_t next = 0;
    std::size_t next_length = 0;
    if (read_utf8_piece(in + end, size - end, next, next_length) != utf8_piece::character ||
        byte_count + next_length > kept_cluster_bytes_max || is_structural(next) || !joins(walk, next))
      break;
    std::memcpy(bytes.data() + byte_count, in + end, next_length);
    byte_count += next_length;
    end += next_length;
    ++code_points;
    all_have_codes = all_have_codes && exact_code_of(next) != no_sjis_form;
  }
  if (all_have_codes) {
    // Text that Shift-JIS has is written as its codes, a character at a
    // time, as ever (a half-width kana with its sound mark is two).
    std::size_t at = written;
    for (std::size_t p = pos; p < end;) {
      char32_t c = 0;
      std::size_t l = 0;
      read_utf8_piece(in + p, end - p, c, l);
      if (!put_code(out, room, at, exact_code_of(c))) {
        if (p == pos)
          return false;
        end = p;  // the rest goes next time
        break;
      }
      p += l;
    }
    pos = end;
    written = at;
    way.boundary = written;
    return true;
  }
  // A character alone whose code reads back as another keeps its code's
  // columns; any other cluster has Unicode's.
  const std::uint16_t lossy = code_points == 1 ? lossy_code_of(code_point) : no_sjis_form;
  const std::size_t columns = lossy != no_sjis_form ? (lossy < 0x100 ? 1 : 2) : cluster_columns(walk);
  unsigned kept = kept_clusters.keeping ? keep_cluster(std::string_view(bytes.data(), byte_count), columns) : 0;
  std::uint16_t put;
  if (kept != 0) {
    put = static_cast<std::uint16_t>(kept);
  } else {
    put = lossy != no_sjis_form ? lossy
          : columns == 2       ? geta_mark_code
                               : static_cast<std::uint16_t>(one_column_replacement);
  }
  std::size_t at = out_at;
  if (!put_code(out, room, at, put))
    return false;
  if (kept == 0 && lossy == no_sjis_form)
    ++kept_clusters.replaced;
  pos = end;
  written = at;
  way.boundary = written;
  // Asked to: the rest of the line converted here, and the conversion
  // stopped behind its LF (the runs would go on past it).
  if (kept != 0 && way.stop_behind_kept) {
    const void* lf = std::memchr(in + pos, '\n', size - pos);
    if (lf != nullptr) {
      const auto line_end = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - in) + 1;
      const conversion_step rest =
          convert_from_utf8(std::string_view(reinterpret_cast<const char*>(in) + pos, line_end - pos),
                            std::span<char>(out + written, room - written), true, false);
      pos += rest.taken;
      written += rest.written;
      way.boundary = written;
      if (pos == line_end) {
        way.stopped = true;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::size_t ascii_prefix_length(const char* block, bool vector)
{
#if defined(__SSE2__)
  if (vector)
    return ascii_prefix_by_vector(block);
#else
  (void)vector;
#endif
  return ascii_prefix_by_words(block);
}

namespace {

template <bool to_end>
[[gnu::always_inline]] inline conversion_step convert_by_utf8_runs(std::string_view source,
                                                                   std::span<char> destination, bool source_ends,
                                                                   bool stop_behind_kept)
{
  general_way way{source_ends, 0, stop_behind_kept};
  conversion_step step = convert_by_runs(source, destination, take_utf8_runs<to_end>,
                                         [&way](const unsigned char* in, std::size_t size, std::size_t& pos,
                                                char* out, std::size_t room, std::size_t& written) {
                                           return take_utf8_character(in, size, pos, out, room, written, way);
                                         });
  step.line_with_kept = way.stopped;
  return step;
}

conversion_step convert_from_utf8(std::string_view source, std::span<char> destination, bool source_ends,
                                  bool stop_behind_kept)
{
  return convert_by_utf8_runs<false>(source, destination, source_ends, stop_behind_kept);
}

}  // namespace

conversion_step utf8_to_sjis(std::string_view source, std::span<char> destination, bool source_ends)
{
  return convert_from_utf8(source, destination, source_ends, false);
}

conversion_step utf8_to_sjis_followed(std::string_view source, std::span<char> destination)
{
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  if (source_ahead_of(in, source.size() + utf8_source_slack, destination.data(), destination.size()) <
      destination.size())
    return convert_from_utf8(source, destination, true, false);  // not apart: the careful way
  return convert_by_utf8_runs<true>(source, destination, true, false);
}

conversion_step utf8_lines_to_sjis(std::string_view source, std::span<char> destination, bool source_ends)
{
  return convert_from_utf8(source, destination, source_ends, true);
}

}  // namespace gridlay
