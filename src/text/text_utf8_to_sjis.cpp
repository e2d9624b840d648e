// UTF-8 mode: the conversion tables, taken from iconv, and the two converters
// between Shift-JIS (CP932) and UTF-8.
//
// iconv converts CP932 slowly, and most of the 65536 code points have no form
// at all, so a whole table would cost more at start-up than a small run
// takes. The tables are therefore filled from iconv in pieces, once each, when
// a converter first meets them: the one-byte codes and code points U+0000 to
// U+00FF at start-up, then a row of 188 pairs per lead byte, a page of 256
// code points per high byte. The converters themselves only look up.
#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "text/chars.hpp"
#include "text/utf8.hpp"

namespace gridlay {

namespace {

// A character's UTF-8 bytes (at most 3 for the BMP) and their number. The
// converter copies all four bytes at once where the room allows.
struct utf8_form {
  std::array<char, 3> bytes{};
  unsigned char length = 0;  // bytes of bytes in use: 1 to 3
};
static_assert(sizeof(utf8_form) == 4);

constexpr std::uint64_t high_bits = 0x8080808080808080u;  // the top bit of each byte of a word

constexpr std::size_t code_count = 0x10000;          // one-byte codes, lead * 256 + trail, BMP code points
constexpr char32_t page_size = 0x100;                 // code points filled from iconv at once
constexpr std::uint16_t no_sjis_form = 0xFFFF;        // a code point without a Shift-JIS form
constexpr std::uint16_t page_not_filled = 0xFFFE;     // a code point whose page iconv has not been asked about
constexpr std::uint16_t geta_mark_code = 0x81AC;      // 〓, for a two-column character without a form
constexpr char one_column_replacement = '?';          // for a one-column character or byte without a form

struct utf8_tables_record {
  bool built = false;      // build_utf8_tables has run
  bool available = false;  // the platform's iconv had a CP932 converter
  bool ascii_as_is = false;  // iconv keeps 0x00-0x7F as they are, both ways: runs are copied
  // The two iconv converters, open for the life of the process.
  iconv_t forward = nullptr;   // CP932 to UTF-8, open once built
  iconv_t backward = nullptr;  // UTF-8 to CP932, open once built
  // UTF-8 form of every one-byte code (index 0x00-0xFF) and of every two-byte
  // code (index lead * 256 + trail, lead 0x81 and up); length 0 while the
  // lead byte's row is not filled.
  std::array<utf8_form, code_count> from_sjis{};
  // Shift-JIS code of every BMP code point: below 0x100 one byte, from
  // 0x8140 two bytes (lead, trail), no_sjis_form when it has none,
  // page_not_filled while its page is not filled.
  std::array<std::uint16_t, code_count> to_sjis{};
};
// Constant-initialised: its 384 KiB stay untouched (and not resident) in a
// run that never converts.
constinit utf8_tables_record tables;

// Code points of East Asian Width W or F (Unicode 14.0, with the CJK blocks
// whose unassigned code points default to W), as closed ranges in order.
struct code_range {
  char32_t first;
  char32_t last;
};
constexpr code_range wide_ranges[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x2E99},
    {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5}, {0x2FF0, 0x2FFB}, {0x3000, 0x303E}, {0x3041, 0x3096}, {0x3099, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x3190, 0x31E3}, {0x31F0, 0x321E}, {0x3220, 0x3247}, {0x3250, 0x4DBF},
    {0x4E00, 0xA48C}, {0xA490, 0xA4C6}, {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE52}, {0xFE54, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6},
    {0x16FE0, 0x16FE4}, {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5}, {0x18D00, 0x18D08},
    {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B150, 0x1B152},
    {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251},
    {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567},
    {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DD, 0x1F6DF}, {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA74}, {0x1FA78, 0x1FA7C}, {0x1FA80, 0x1FA86}, {0x1FA90, 0x1FAAC},
    {0x1FAB0, 0x1FABA}, {0x1FAC0, 0x1FAC5}, {0x1FAD0, 0x1FAD9}, {0x1FAE0, 0x1FAE7}, {0x1FAF0, 0x1FAF6},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The UTF-8 form of a BMP code point.
utf8_form form_of(char32_t code_point)
{
  utf8_form form;
  if (code_point < 0x80) {
    form.bytes[0] = static_cast<char>(code_point);
    form.length = 1;
  } else if (code_point < 0x800) {
    form.bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    form.bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    form.length = 2;
  } else {
    form.bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    form.bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    form.bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    form.length = 3;
  }
  return form;
}

// One conversion by iconv from its initial state: the bytes written to out,
// or 0 when the whole input has no form.
std::size_t convert_one(iconv_t converter, const char* input, std::size_t input_length, char* out, std::size_t out_size)
{
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in_ptr = const_cast<char*>(input);
  std::size_t in_left = input_length;
  char* out_ptr = out;
  std::size_t out_left = out_size;
  if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
    return 0;
  return out_size - out_left;
}

// The UTF-8 form iconv gives one Shift-JIS code of length bytes, or a form of
// length 0 when it has none.
utf8_form iconv_form(iconv_t forward, const char* code, std::size_t length)
{
  char out[8];
  std::size_t written = convert_one(forward, code, length, out, sizeof out);
  utf8_form form;
  if (written == 0 || written > form.bytes.size())
    return form;
  std::memcpy(form.bytes.data(), out, written);
  form.length = static_cast<unsigned char>(written);
  return form;
}

// Fills the one-byte codes: a byte without a form is one column, "?".
void fill_single_bytes()
{
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    char code = static_cast<char>(byte);
    utf8_form form = iconv_form(tables.forward, &code, 1);
    if (form.length == 0)
      form = form_of(static_cast<unsigned char>(one_column_replacement));
    tables.from_sjis[byte] = form;
  }
}

// Fills the pairs of one lead byte: a pair without a form takes a two-column
// stand-in. Kept out of the converters' loops, which it would slow down.
[[gnu::noinline, gnu::cold]] void fill_row(unsigned lead)
{
  for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
    if (!is_sjis_trail(static_cast<unsigned char>(trail)))
      continue;
    unsigned index = lead << 8 | trail;
    char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    utf8_form form = iconv_form(tables.forward, code, 2);
    if (form.length == 0) {
      char32_t stand_in = index == 0x86A2   ? stand_in_86a2
                          : index == 0x86A3 ? stand_in_86a3
                          : index == 0x86AB ? stand_in_86ab
                                            : stand_in_unmapped;
      form = form_of(stand_in);
    }
    tables.from_sjis[index] = form;
  }
}

// Fills the Shift-JIS codes of one page of code points. Kept out of the
// converters' loops, which it would slow down.
[[gnu::noinline, gnu::cold]] void fill_page(char32_t page)
{
  for (char32_t code_point = page * page_size; code_point < (page + 1) * page_size; ++code_point) {
    tables.to_sjis[code_point] = no_sjis_form;
    if (code_point >= 0xD800 && code_point <= 0xDFFF)
      continue;
    utf8_form form = form_of(code_point);
    char out[8];
    std::size_t written = convert_one(tables.backward, form.bytes.data(), form.length, out, sizeof out);
    // A form longer than the UTF-8 one would break conversion in place; iconv
    // gives none such, and one would count as no form.
    if (written == 0 || written > 2 || written > form.length)
      continue;
    auto first = static_cast<unsigned char>(out[0]);
    if (written == 1)
      tables.to_sjis[code_point] = first;
    else if (is_sjis_lead(first))
      tables.to_sjis[code_point] = static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(out[1]));
  }
  // The stand-ins have no form of their own and convert back to their codes.
  for (auto [stand_in, code] : {std::pair<char32_t, std::uint16_t>{stand_in_86a2, 0x86A2},
                                {stand_in_86a3, 0x86A3}, {stand_in_86ab, 0x86AB}}) {
    if (stand_in / page_size == page && tables.to_sjis[stand_in] == no_sjis_form)
      tables.to_sjis[stand_in] = code;
  }
}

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

// The Shift-JIS code a code point is written as.
std::uint16_t sjis_code_of(char32_t code_point)
{
  std::uint16_t code = code_point < code_count ? tables.to_sjis[code_point] : no_sjis_form;
  if (code == page_not_filled) {
    fill_page(code_point / page_size);
    code = tables.to_sjis[code_point];
  }
  if (code != no_sjis_form)
    return code;
  return is_wide_code_point(code_point) ? geta_mark_code : static_cast<std::uint16_t>(one_column_replacement);
}

// The place in memory order of the first byte of a word with its top bit set
// (marks not 0).
std::size_t first_marked_byte(std::uint64_t marks)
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
std::size_t source_ahead_of(const unsigned char* in, std::size_t size, const char* out, std::size_t room)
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

// The eight bytes at text as a number, the first byte lowest.
inline std::uint64_t load_low_first(const unsigned char* text)
{
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big)
    word = __builtin_bswap64(word);
  return word;
}

// Stores value at out, its highest byte first.
inline void store_high_first(char* out, std::uint32_t value)
{
  if constexpr (std::endian::native == std::endian::little)
    value = __builtin_bswap32(value);
  std::memcpy(out, &value, sizeof value);
}

// The code point of the three-byte character whose bytes are the low 24
// bits of bytes, the first lowest (1110xxxx 10xxxxxx 10xxxxxx, tested).
inline std::uint32_t three_byte_code_point(std::uint64_t bytes)
{
  return static_cast<std::uint32_t>((bytes & 0x0F) << 12 | (bytes >> 2 & 0xFC0) | (bytes >> 16 & 0x3F));
}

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
      std::uint64_t bytes = load_low_first(in + pos);
      if ((bytes & two_forms_mask) == two_forms) {
        std::uint32_t first_point = three_byte_code_point(bytes);
        std::uint32_t second_point = three_byte_code_point(bytes >> 24);
        // Both from U+0800 (not overlong); a surrogate has no form.
        if (first_point >= 0x800 && second_point >= 0x800) {
          std::uint16_t first_code = tables.to_sjis[first_point];
          std::uint16_t second_code = tables.to_sjis[second_point];
          // Both pairs: from 0x100, below page_not_filled and no_sjis_form.
          constexpr unsigned pair_span = page_not_filled - 0x100;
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
    if ((bytes & 0xC0C0F0) != 0x8080E0)
      break;
    std::uint32_t code_point = three_byte_code_point(bytes);
    if (code_point < 0x800)
      break;  // an overlong form: the general way sees to it
    std::uint16_t code = tables.to_sjis[code_point];
    if (code >= page_not_filled)
      break;  // no form, or not filled yet: the general way sees to it
    // One byte (half-width katakana) or two, without a branch: both bytes
    // are stored, and the second is written over next when there is one.
    bool two = code >= 0x100;
    out[written] = static_cast<char>(two ? code >> 8 : code);
    out[written + 1] = static_cast<char>(code & 0xFF);
    written += two ? 2 : 1;
    pos += 3;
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
// be in itself, as in the two runs. For ASCII as is only.
[[gnu::always_inline]] inline void convert_mixed_run(const unsigned char* in, std::size_t size, std::size_t& pos_io,
                                                      char* out, std::size_t room, std::size_t& written_io,
                                                      std::size_t source_ahead)
{
  constexpr std::uint64_t two_forms_mask = 0xC0C0F0C0C0F0;  // the fixed bits of two three-byte characters
  constexpr std::uint64_t two_forms = 0x8080E08080E0;       // their values
  std::size_t pos = pos_io;  // in locals while the run lasts, as in copy_ascii_run
  std::size_t written = written_io;
  if (size - pos < ascii_block_size || room - written < ascii_block_size)
    return;
  // No step writes more bytes than it takes, so while pos stays up to here
  // 16 more bytes are in the source and 16 fit the room.
  const std::size_t last_pos = std::min(size - ascii_block_size, pos + (room - written) - ascii_block_size);
  while (pos <= last_pos) {
    // Kanji first, the usual case, four or two at a time; ASCII fails
    // their test.
    std::uint64_t bytes = load_low_first(in + pos);
    if ((bytes & two_forms_mask) == two_forms) {
      std::uint64_t points = two_code_points(bytes);
      std::uint64_t more = load_low_first(in + pos + 6);  // within the 16 bytes
      if ((more & two_forms_mask) == two_forms) {
        std::uint64_t more_points = two_code_points(more);
        if (((points + not_overlong_offset) & (more_points + not_overlong_offset) & not_overlong_bits) ==
            not_overlong_bits) {
          std::uint16_t code_1 = tables.to_sjis[points & 0xFFFF];
          std::uint16_t code_2 = tables.to_sjis[points >> 24 & 0xFFFF];
          std::uint16_t code_3 = tables.to_sjis[more_points & 0xFFFF];
          std::uint16_t code_4 = tables.to_sjis[more_points >> 24 & 0xFFFF];
          // All pairs (from 0x8140 to 0xFCFC), in one test: 0x101 more has
          // its bit 15 set for them alone, not for single bytes, not for
          // page_not_filled and no_sjis_form.
          if (((code_1 + 0x101u) & (code_2 + 0x101u) & (code_3 + 0x101u) & (code_4 + 0x101u) & 0x8000u) != 0) {
            store_high_first(out + written, static_cast<std::uint32_t>(code_1) << 16 | code_2);
            store_high_first(out + written + 4, static_cast<std::uint32_t>(code_3) << 16 | code_4);
            written += 8;
            pos += 12;
            continue;
          }
        }
      }
      if (((points + not_overlong_offset) & not_overlong_bits) == not_overlong_bits) {
        std::uint16_t first_code = tables.to_sjis[points & 0xFFFF];
        std::uint16_t second_code = tables.to_sjis[points >> 24 & 0xFFFF];
        if (((first_code + 0x101u) & (second_code + 0x101u) & 0x8000u) != 0) {
          store_high_first(out + written, static_cast<std::uint32_t>(first_code) << 16 | second_code);
          written += 4;
          pos += 6;
          continue;
        }
      }
    }
    if (in[pos] < 0x80) {
      std::size_t ascii = ascii_prefix_length(reinterpret_cast<const char*>(in + pos), true);
      if (ascii == ascii_block_size || written + ascii_block_size <= pos + ascii + source_ahead) {
        copy_block(out + written, in + pos);
      } else {
        for (std::size_t i = 0; i < ascii; ++i)
          out[written + i] = static_cast<char>(in[pos + i]);
      }
      pos += ascii;
      written += ascii;
      continue;
    }
    if ((bytes & 0xC0C0F0) != 0x8080E0)
      break;
    std::uint32_t code_point = three_byte_code_point(bytes);
    if (code_point < 0x800)
      break;  // an overlong form
    std::uint16_t code = tables.to_sjis[code_point];
    if (code >= page_not_filled)
      break;  // no form, or not filled yet
    bool two = code >= 0x100;
    out[written] = static_cast<char>(two ? code >> 8 : code);
    out[written + 1] = static_cast<char>(code & 0xFF);
    written += two ? 2 : 1;
    pos += 3;
  }
  pos_io = pos;
  written_io = written;
}

// Converts the run of characters from 0x80 up at in[pos] (pairs whose rows
// are filled, and single bytes that are no lead byte: half-width katakana)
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
    // Of the rows from 0x80 up only those of lead bytes are filled, and in
    // them only the columns of trail bytes: a form of length 0 is a byte
    // that is no lead byte, a lead byte without a trail byte, or a row not
    // filled yet. The first is one character whatever follows; the general
    // way sees to the others.
    const utf8_form* form = &tables.from_sjis[static_cast<unsigned>(first) << 8 | in[pos + 1]];
    std::size_t length = 2;
    if (form->length == 0) {
      if (is_sjis_lead(first))
        break;
      form = &tables.from_sjis[first];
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

// Converts Shift-JIS at in[pos] while it is ASCII (when ascii_as_is), pairs
// whose rows are filled, and single bytes that are no lead byte, as long as
// 16 more bytes are in the source and 16 fit the room: the mix of a printed
// line (blanks, digits, kanji, rules) without going back to the caller at
// every change. ASCII goes a block at a time as in copy_ascii_run,
// half-width katakana up to four at a time. Four pairs whose forms are all
// three bytes long go at once, and when they are one pair four times (a
// rule) the same eight bytes after them go by their forms just made; else a
// pair is written and, when the next two bytes are a pair as well, that one
// too. Moves pos and written past what it converted; stops at the first
// character it does not take.
template <bool room_for_all>
[[gnu::always_inline]] inline void convert_mixed_sjis_run(const unsigned char* in, std::size_t size,
                                                           std::size_t& pos_io, char* out, std::size_t room,
                                                           std::size_t& written_io, std::size_t source_ahead,
                                                           bool ascii_as_is)
{
  std::size_t pos = pos_io;  // in locals while the run lasts, as in copy_ascii_run
  std::size_t written = written_io;
  while (size - pos >= ascii_block_size && (room_for_all || room - written >= ascii_block_size)) {
    unsigned char first = in[pos];
    if (first < 0x80) {
      if (!ascii_as_is)
        break;
      std::size_t ascii = ascii_prefix_length(reinterpret_cast<const char*>(in + pos), true);
      if (ascii == ascii_block_size || written + ascii_block_size <= pos + ascii + source_ahead) {
        copy_block(out + written, in + pos);
      } else {
        for (std::size_t i = 0; i < ascii; ++i)
          out[written + i] = static_cast<char>(in[pos + i]);
      }
      pos += ascii;
      written += ascii;
      continue;
    }
    // Half-width katakana, a byte each (from 0xA1 to 0xDF, no lead byte):
    // up to four in a step, whose forms of at most 3 bytes and the one byte
    // more that each copy writes stay within the 16 bytes of room.
    if (static_cast<unsigned char>(first - 0xA1) <= 0xDF - 0xA1) {
      std::size_t end = pos + 4;
      do {
        const utf8_form& form = tables.from_sjis[in[pos]];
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
      const utf8_form& form_1 = tables.from_sjis[eight >> 48];
      const utf8_form& form_2 = tables.from_sjis[eight >> 32 & 0xFFFF];
      const utf8_form& form_3 = tables.from_sjis[eight >> 16 & 0xFFFF];
      const utf8_form& form_4 = tables.from_sjis[eight & 0xFFFF];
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
    const utf8_form* form = &tables.from_sjis[bytes >> 16];
    if (form->length == 0) {
      if (is_sjis_lead(first))
        break;
      form = &tables.from_sjis[first];
      std::memcpy(out + written, form, sizeof *form);
      written += form->length;
      pos += 1;
      continue;
    }
    std::memcpy(out + written, form, sizeof *form);  // the length byte is written over next
    written += form->length;
    // The next two bytes: a pair when its first byte is from 0x80 up and its
    // form has a length (rows below 0x80 but the first are not filled, and
    // the first is kept out by the test of the top bit).
    const utf8_form& next = tables.from_sjis[bytes & 0xFFFF];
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

}  // namespace

std::size_t ascii_prefix_length(const char* block, bool vector)
{
#if defined(__SSE2__)
  if (vector) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    return static_cast<std::size_t>(__builtin_ctz(high | 1u << ascii_block_size));
  }
#else
  (void)vector;
#endif
  std::uint64_t first;
  std::uint64_t second;
  std::memcpy(&first, block, sizeof first);
  std::memcpy(&second, block + sizeof first, sizeof second);
  if ((first & high_bits) != 0)
    return first_marked_byte(first & high_bits);
  if ((second & high_bits) != 0)
    return sizeof first + first_marked_byte(second & high_bits);
  return ascii_block_size;
}

bool is_wide_code_point(char32_t code_point)
{
  const code_range* after = std::upper_bound(std::begin(wide_ranges), std::end(wide_ranges), code_point,
                                             [](char32_t value, const code_range& range) { return value < range.first; });
  return after != std::begin(wide_ranges) && code_point <= (after - 1)->last;
}

bool build_utf8_tables()
{
  if (tables.built)
    return tables.available;
  tables.built = true;
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);
  tables.forward = iconv_open("UTF-8", "CP932");
  tables.backward = iconv_open("CP932", "UTF-8");
  if (tables.forward == failed || tables.backward == failed) {
    if (tables.forward != failed)
      iconv_close(tables.forward);
    if (tables.backward != failed)
      iconv_close(tables.backward);
    return false;
  }
  tables.available = true;
  tables.to_sjis.fill(page_not_filled);
  fill_single_bytes();
  fill_page(0);
  tables.ascii_as_is = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const utf8_form& form = tables.from_sjis[byte];
    if (form.length != 1 || static_cast<unsigned char>(form.bytes[0]) != byte || tables.to_sjis[byte] != byte)
      tables.ascii_as_is = false;
  }
  return true;
}

conversion_step sjis_to_utf8(std::string_view source, std::span<char> destination, bool source_ends)
{
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::size_t size = source.size();
  char* out = destination.data();
  std::size_t room = destination.size();
  std::size_t pos = 0;
  std::size_t written = 0;
  const bool ascii_as_is = tables.ascii_as_is;  // read once: the bytes written could be taken for it
  const std::size_t source_ahead = source_ahead_of(in, size, out, room);
  while (pos < size) {
    // The runs of the usual characters first; the general way below takes
    // one character that neither run took.
    const std::size_t run_start = pos;
    // No step writes more than 3 bytes a byte it takes, nor stores more
    // than 16 past what it has written: with room for 3 bytes a byte left
    // (as the output stream gives) the run need not test the room.
    if ((room - written) / utf8_bytes_per_sjis_byte >= size - pos)
      convert_mixed_sjis_run<true>(in, size, pos, out, room, written, source_ahead, ascii_as_is);
    else
      convert_mixed_sjis_run<false>(in, size, pos, out, room, written, source_ahead, ascii_as_is);
    if (pos != run_start)
      continue;
    if (in[pos] < 0x80 && ascii_as_is)
      copy_ascii_run(in, size, pos, out, room, written, source_ahead);
    else if (in[pos] >= 0x80)
      convert_pair_run(in, size, pos, out, room, written);
    if (pos != run_start)
      continue;
    unsigned first = in[pos];
    bool lead = is_sjis_lead(static_cast<unsigned char>(first));
    if (lead && pos + 1 == size && !source_ends)
      break;  // its trail byte may come with the next source
    // A pair when a trail byte follows the lead byte; worked out without
    // branches, as text mixes pairs and single bytes at random.
    unsigned next = pos + 1 < size ? in[pos + 1] : 0;
    bool pair = lead && is_sjis_trail(static_cast<unsigned char>(next));
    unsigned index = pair ? first << 8 | next : first;
    std::size_t length = pair ? 2 : 1;
    if (tables.from_sjis[index].length == 0)
      fill_row(first);  // only a pair's row can be unfilled
    const utf8_form& form = tables.from_sjis[index];
    if (room - written >= sizeof form)
      std::memcpy(out + written, &form, sizeof form);  // the length byte is written over next
    else if (room - written >= form.length)
      std::memcpy(out + written, form.bytes.data(), form.length);
    else
      break;
    written += form.length;
    pos += length;
  }
  return {pos, written};
}

conversion_step utf8_to_sjis(std::string_view source, std::span<char> destination, bool source_ends)
{
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::size_t size = source.size();
  char* out = destination.data();
  std::size_t room = destination.size();
  std::size_t pos = 0;
  std::size_t written = 0;
  const bool ascii_as_is = tables.ascii_as_is;  // read once: the bytes written could be taken for it
  const std::size_t source_ahead = source_ahead_of(in, size, out, room);
  while (pos < size) {
    // The runs of the usual characters first; the general way below takes
    // one character that neither run took.
    const std::size_t run_start = pos;
    unsigned char first = in[pos];
    if (ascii_as_is)
      convert_mixed_run(in, size, pos, out, room, written, source_ahead);
    if (pos != run_start)
      continue;
    if (first < 0x80 && ascii_as_is)
      copy_ascii_run(in, size, pos, out, room, written, source_ahead);
    else if (first >= 0xE0)
      convert_three_byte_run(in, size, pos, out, room, written);
    if (pos != run_start)
      continue;
    char32_t code_point = 0;
    std::size_t length = 0;
    utf8_piece piece = read_utf8_piece(in + pos, size - pos, code_point, length);
    if (piece == utf8_piece::cut) {
      if (!source_ends)
        break;  // the rest of the character may come with the next source
      length = size - pos;
    }
    std::uint16_t code = piece == utf8_piece::character ? sjis_code_of(code_point)
                                                        : static_cast<std::uint16_t>(one_column_replacement);
    // Read before written: in place, written never passes pos.
    if (code < 0x100) {
      if (written == room)
        break;
      out[written++] = static_cast<char>(code);
    } else {
      if (room - written < 2)
        break;
      out[written++] = static_cast<char>(code >> 8);
      out[written++] = static_cast<char>(code & 0xFF);
    }
    pos += length;
  }
  return {pos, written};
}

}  // namespace gridlay
