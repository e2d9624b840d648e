// UTF-8 mode: the conversion tables, taken from iconv and kept for the
// process, and the width of a code point.
//
// iconv converts CP932 slowly, and most of the 65536 code points have no form
// at all, so a whole table would cost more at start-up than a small run
// takes. The tables are therefore filled from iconv in pieces, once each, when
// a converter first meets them: the one-byte codes and code points U+0000 to
// U+00FF at start-up, then a row of 188 pairs per lead byte, a page of 256
// code points per high byte. The converters themselves only look up.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <array>
#include <cstring>
#include <utility>

#include "text/chars.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/utf8.hpp"

namespace gridlay {

// Constant-initialised: its 384 KiB stay untouched (and not resident) in a
// run that never converts.
constinit utf8_tables_record utf8_tables;

namespace {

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
    utf8_form form = iconv_form(utf8_tables.forward, &code, 1);
    if (form.length == 0)
      form = form_of(static_cast<unsigned char>(one_column_replacement));
    utf8_tables.from_sjis[byte] = form;
  }
}

}  // namespace

// Fills the pairs of one lead byte: a pair without a form takes a two-column
// stand-in. Kept out of the converters' loops, which it would slow down.
void fill_row(unsigned lead)
{
  for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
    if (!is_sjis_trail(static_cast<unsigned char>(trail)))
      continue;
    unsigned index = lead << 8 | trail;
    char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    utf8_form form = iconv_form(utf8_tables.forward, code, 2);
    if (form.length == 0) {
      char32_t stand_in = index == 0x86A2   ? stand_in_86a2
                          : index == 0x86A3 ? stand_in_86a3
                          : index == 0x86AB ? stand_in_86ab
                                            : stand_in_unmapped;
      form = form_of(stand_in);
    }
    utf8_tables.from_sjis[index] = form;
  }
}

// Fills the Shift-JIS codes of one page of code points. Kept out of the
// converters' loops, which it would slow down.
void fill_page(char32_t page)
{
  for (char32_t code_point = page * page_size; code_point < (page + 1) * page_size; ++code_point) {
    utf8_tables.to_sjis[code_point] = no_sjis_form;
    if (code_point >= 0xD800 && code_point <= 0xDFFF)
      continue;
    utf8_form form = form_of(code_point);
    char out[8];
    std::size_t written = convert_one(utf8_tables.backward, form.bytes.data(), form.length, out, sizeof out);
    // A form longer than the UTF-8 one would break conversion in place; iconv
    // gives none such, and one would count as no form.
    if (written == 0 || written > 2 || written > form.length)
      continue;
    auto first = static_cast<unsigned char>(out[0]);
    if (written == 1)
      utf8_tables.to_sjis[code_point] = first;
    else if (is_sjis_lead(first))
      utf8_tables.to_sjis[code_point] = static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(out[1]));
  }
  // The stand-ins have no form of their own and convert back to their codes.
  for (auto [stand_in, code] : {std::pair<char32_t, std::uint16_t>{stand_in_86a2, 0x86A2},
                                {stand_in_86a3, 0x86A3}, {stand_in_86ab, 0x86AB}}) {
    if (stand_in / page_size == page && utf8_tables.to_sjis[stand_in] == no_sjis_form)
      utf8_tables.to_sjis[stand_in] = code;
  }
}

bool is_wide_code_point(char32_t code_point)
{
  const code_range* after = std::upper_bound(std::begin(wide_ranges), std::end(wide_ranges), code_point,
                                             [](char32_t value, const code_range& range) { return value < range.first; });
  return after != std::begin(wide_ranges) && code_point <= (after - 1)->last;
}

bool build_utf8_tables()
{
  if (utf8_tables.built)
    return utf8_tables.available;
  utf8_tables.built = true;
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);
  utf8_tables.forward = iconv_open("UTF-8", "CP932");
  utf8_tables.backward = iconv_open("CP932", "UTF-8");
  if (utf8_tables.forward == failed || utf8_tables.backward == failed) {
    if (utf8_tables.forward != failed)
      iconv_close(utf8_tables.forward);
    if (utf8_tables.backward != failed)
      iconv_close(utf8_tables.backward);
    return false;
  }
  utf8_tables.available = true;
  utf8_tables.to_sjis.fill(page_not_filled);
  fill_single_bytes();
  fill_page(0);
  utf8_tables.ascii_as_is = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const utf8_form& form = utf8_tables.from_sjis[byte];
    if (form.length != 1 || static_cast<unsigned char>(form.bytes[0]) != byte || utf8_tables.to_sjis[byte] != byte)
      utf8_tables.ascii_as_is = false;
  }
  return true;
}

}  // namespace gridlay
