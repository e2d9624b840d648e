// UTF-8 mode: the conversion tables, built once from iconv, and the two
// converters between Shift-JIS (CP932) and UTF-8.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "text/text.hpp"

namespace gridlay {

namespace {

// A character's UTF-8 bytes (at most 3 for the BMP) and their number.
struct utf8_form {
  std::array<char, 3> bytes{};
  unsigned char length = 0;  // bytes of bytes in use: 1 to 3
};

constexpr std::size_t code_count = 0x10000;          // one-byte codes, lead * 256 + trail, BMP code points
constexpr std::uint16_t no_sjis_form = 0xFFFF;        // a code point without a Shift-JIS form
constexpr std::uint16_t geta_mark_code = 0x81AC;      // 〓, for a two-column character without a form
constexpr char one_column_replacement = '?';          // for a one-column character or byte without a form

struct utf8_tables_record {
  bool built = false;      // build_utf8_tables has run
  bool available = false;  // the platform's iconv had a CP932 converter
  // UTF-8 form of every one-byte code (index 0x00-0xFF) and of every two-byte
  // code (index lead * 256 + trail, lead 0x81 and up).
  std::array<utf8_form, code_count> from_sjis{};
  // Shift-JIS code of every BMP code point: below 0x100 one byte, from
  // 0x8140 two bytes (lead, trail), no_sjis_form when it has none.
  std::array<std::uint16_t, code_count> to_sjis{};
};
utf8_tables_record tables;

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

void build_from_sjis(iconv_t forward)
{
  // One-byte codes: a byte without a form is one column, "?".
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    char code = static_cast<char>(byte);
    utf8_form form = iconv_form(forward, &code, 1);
    if (form.length == 0)
      form = form_of(static_cast<unsigned char>(one_column_replacement));
    tables.from_sjis[byte] = form;
  }
  // Two-byte codes: a pair without a form takes a two-column stand-in.
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!is_sjis_lead(static_cast<unsigned char>(lead)))
      continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_sjis_trail(static_cast<unsigned char>(trail)))
        continue;
      unsigned index = lead << 8 | trail;
      char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      utf8_form form = iconv_form(forward, code, 2);
      if (form.length == 0) {
        char32_t stand_in = index == 0x86A2 ? stand_in_86a2
                            : index == 0x86A3 ? stand_in_86a3
                            : index == 0x86AB ? stand_in_86ab
                                              : stand_in_unmapped;
        form = form_of(stand_in);
      }
      tables.from_sjis[index] = form;
    }
  }
}

void build_to_sjis(iconv_t backward)
{
  tables.to_sjis.fill(no_sjis_form);
  for (char32_t code_point = 0; code_point < code_count; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF)
      continue;
    utf8_form form = form_of(code_point);
    char out[8];
    std::size_t written = convert_one(backward, form.bytes.data(), form.length, out, sizeof out);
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
    if (tables.to_sjis[stand_in] == no_sjis_form)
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
  if (code != no_sjis_form)
    return code;
  return is_wide_code_point(code_point) ? geta_mark_code : static_cast<std::uint16_t>(one_column_replacement);
}

}  // namespace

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
  iconv_t forward = iconv_open("UTF-8", "CP932");
  iconv_t backward = iconv_open("CP932", "UTF-8");
  if (forward != failed && backward != failed) {
    build_from_sjis(forward);
    build_to_sjis(backward);
    tables.available = true;
  }
  if (forward != failed)
    iconv_close(forward);
  if (backward != failed)
    iconv_close(backward);
  return tables.available;
}

conversion_step sjis_to_utf8(std::string_view source, std::span<char> destination, bool source_ends)
{
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::size_t size = source.size();
  std::size_t pos = 0;
  std::size_t out = 0;
  while (pos < size) {
    unsigned index = in[pos];
    std::size_t length = 1;
    if (is_sjis_lead(in[pos])) {
      if (pos + 1 == size && !source_ends)
        break;  // its trail byte may come with the next source
      if (pos + 1 < size && is_sjis_trail(in[pos + 1])) {
        index = index << 8 | in[pos + 1];
        length = 2;
      }
    }
    const utf8_form& form = tables.from_sjis[index];
    if (destination.size() - out < form.length)
      break;
    std::memcpy(destination.data() + out, form.bytes.data(), form.length);
    out += form.length;
    pos += length;
  }
  return {pos, out};
}

conversion_step utf8_to_sjis(std::string_view source, std::span<char> destination, bool source_ends)
{
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::size_t size = source.size();
  std::size_t pos = 0;
  std::size_t out = 0;
  while (pos < size) {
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
    // Read before written: in place, out never passes pos.
    if (code < 0x100) {
      if (out == destination.size())
        break;
      destination[out++] = static_cast<char>(code);
    } else {
      if (destination.size() - out < 2)
        break;
      destination[out++] = static_cast<char>(code >> 8);
      destination[out++] = static_cast<char>(code & 0xFF);
    }
    pos += length;
  }
  return {pos, out};
}

}  // namespace gridlay
