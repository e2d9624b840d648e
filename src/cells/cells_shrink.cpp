// Character reduction: shrink_text and its tables.
//
// Up to four passes over the text: symbols and small katakana, all katakana,
// Latin letters, digits. The text is tested for fitting only between passes;
// since each pass converts codes of its own, one scan tells how long the text
// is after each of them, and the passes it takes then run in one rewrite.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cells/cells.hpp"

namespace gridlay {

namespace {

constexpr unsigned char stays = 0x30;  // table byte of a code that stays two bytes

// One byte per code from 0x8140 to 0x8197: its one-byte replacement, or
// `stays`.
constexpr unsigned symbol_first = 0x8140;
constexpr unsigned symbol_last = 0x8197;
constexpr std::array<unsigned char, symbol_last - symbol_first + 1> symbol_table = {
    0x20, 0xA4, 0xA1, 0x2C, 0x2E, 0xA5, 0x3A, 0x3B,  // 0x8140 　、。，．・：；
    0x3F, 0x21, 0xDE, 0xDF, 0x27, 0x60, 0x30, 0x5E,  // 0x8148 ？！゛゜´｀¨＾
    0x30, 0x5F, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,  // 0x8150 ￣＿ヽヾゝゞ〃仝
    0x30, 0x30, 0x6F, 0xB0, 0xB0, 0x2D, 0x2F, 0x30,  // 0x8158 々〆〇ー―‐／＼
    0x7E, 0x30, 0x7C, 0x2E, 0x2E, 0x27, 0x27, 0x22,  // 0x8160 ～∥｜…‥‘’“
    0x22, 0x28, 0x29, 0x5B, 0x5D, 0x5B, 0x5D, 0x7B,  // 0x8168 ”（）〔〕［］｛
    0x7D, 0x3C, 0x3E, 0x3C, 0x3E, 0xA2, 0xA3, 0xA2,  // 0x8170 ｝〈〉《》「」『
    0xA3, 0x5B, 0x5D, 0x2B, 0x2D, 0x30, 0x78, 0x30,  // 0x8178 』【】＋－±× (none)
    0x2F, 0x3D, 0x23, 0x3C, 0x3E, 0x30, 0x30, 0x30,  // 0x8180 ÷＝≠＜＞≦≧∞
    0x30, 0x30, 0x30, 0xDF, 0x30, 0x30, 0x30, 0x5C,  // 0x8188 ∴♂♀°′″℃￥
    0x24, 0x30, 0x30, 0x25, 0x23, 0x26, 0x2A, 0x40,  // 0x8190 ＄￠￡％＃＆＊＠
};

// The 12 small katakana that the first pass converts.
constexpr std::array<std::uint16_t, 12> small_kana_table = {
    0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396,
};

// Two bytes per code from 0x8340 to 0x8396: the half-width kana, then its
// voicing mark or `stays` when it has none.
constexpr unsigned kana_first = 0x8340;
constexpr unsigned kana_last = 0x8396;
constexpr std::array<unsigned char, 2 * (kana_last - kana_first + 1)> kana_table = {
    0xA7, 0x30, 0xB1, 0x30, 0xA8, 0x30, 0xB2, 0x30, 0xA9, 0x30, 0xB3, 0x30, 0xAA, 0x30, 0xB4, 0x30,  // 0x8340 ァアィイゥウェエ
    0xAB, 0x30, 0xB5, 0x30, 0xB6, 0x30, 0xB6, 0xDE, 0xB7, 0x30, 0xB7, 0xDE, 0xB8, 0x30, 0xB8, 0xDE,  // 0x8348 ォオカガキギクグ
    0xB9, 0x30, 0xB9, 0xDE, 0xBA, 0x30, 0xBA, 0xDE, 0xBB, 0x30, 0xBB, 0xDE, 0xBC, 0x30, 0xBC, 0xDE,  // 0x8350 ケゲコゴサザシジ
    0xBD, 0x30, 0xBD, 0xDE, 0xBE, 0x30, 0xBE, 0xDE, 0xBF, 0x30, 0xBF, 0xDE, 0xC0, 0x30, 0xC0, 0xDE,  // 0x8358 スズセゼソゾタダ
    0xC1, 0x30, 0xC1, 0xDE, 0xAF, 0x30, 0xC2, 0x30, 0xC2, 0xDE, 0xC3, 0x30, 0xC3, 0xDE, 0xC4, 0x30,  // 0x8360 チヂッツヅテデト
    0xC4, 0xDE, 0xC5, 0x30, 0xC6, 0x30, 0xC7, 0x30, 0xC8, 0x30, 0xC9, 0x30, 0xCA, 0x30, 0xCA, 0xDE,  // 0x8368 ドナニヌネノハバ
    0xCA, 0xDF, 0xCB, 0x30, 0xCB, 0xDE, 0xCB, 0xDF, 0xCC, 0x30, 0xCC, 0xDE, 0xCC, 0xDF, 0xCD, 0x30,  // 0x8370 パヒビピフブプヘ
    0xCD, 0xDE, 0xCD, 0xDF, 0xCE, 0x30, 0xCE, 0xDE, 0xCE, 0xDF, 0xCF, 0x30, 0xD0, 0x30, 0x30, 0x30,  // 0x8378 ベペホボポマミ (none)
    0xD1, 0x30, 0xD2, 0x30, 0xD3, 0x30, 0xAC, 0x30, 0xD4, 0x30, 0xAD, 0x30, 0xD5, 0x30, 0xAE, 0x30,  // 0x8380 ムメモャヤュユョ
    0xD6, 0x30, 0xD7, 0x30, 0xD8, 0x30, 0xD9, 0x30, 0xDA, 0x30, 0xDB, 0x30, 0xDC, 0x30, 0xDC, 0x30,  // 0x8388 ヨラリルレロヮワ
    0xB2, 0x30, 0xB4, 0x30, 0xA6, 0x30, 0xDD, 0x30, 0xB3, 0xDE, 0xB6, 0x30, 0xB9, 0x30,              // 0x8390 ヰヱヲンヴヵヶ
};

constexpr unsigned katakana_scan_last = 0x83D6;  // the first pass looks for small kana up to here
constexpr unsigned upper_first = 0x8260;         // Ａ
constexpr unsigned upper_last = 0x8279;          // Ｚ
constexpr unsigned lower_first = 0x8281;         // ａ
constexpr unsigned lower_last = 0x829A;          // ｚ
constexpr unsigned digit_first = 0x824F;         // ０
constexpr unsigned digit_last = 0x8258;          // ９

enum class pass { symbols, katakana, letters, digits };

// The reduction's own lead-byte rule: 0x80 and 0xFD to 0xFF are one-byte units.
constexpr bool is_reduction_lead(unsigned char b) { return is_sjis_lead(b); }

constexpr bool is_valid_code(unsigned code)
{
  unsigned char trail = static_cast<unsigned char>(code & 0xFF);
  return code >= 0x8140 && code <= 0xEFFC && !(code >= 0x9FFD && code <= 0xE03F) && is_sjis_trail(trail);
}

constexpr bool is_small_kana(unsigned code)
{
  for (std::uint16_t small : small_kana_table)
    if (small == code)
      return true;
  return false;
}

// Writes the replacement of a valid code for the given pass into out and
// returns its bytes (1 or 2); 0 when the pass leaves the code as it is.
constexpr std::size_t convert(pass which, unsigned code, unsigned char* out)
{
  switch (which) {
  case pass::symbols:
    if (code >= symbol_first && code <= symbol_last) {
      unsigned char b = symbol_table[code - symbol_first];
      if (b == stays)
        return 0;
      out[0] = b;
      return 1;
    }
    if (code >= kana_first && code <= katakana_scan_last && is_small_kana(code)) {
      out[0] = kana_table[2 * (code - kana_first)];
      return 1;
    }
    return 0;
  case pass::katakana:
    if (code >= kana_first && code <= kana_last) {
      out[0] = kana_table[2 * (code - kana_first)];
      unsigned char mark = kana_table[2 * (code - kana_first) + 1];
      if (mark == stays)
        return 1;
      out[1] = mark;
      return 2;
    }
    return 0;
  case pass::letters:
    if (code >= upper_first && code <= upper_last) {
      out[0] = static_cast<unsigned char>(code - 0x821F);
      return 1;
    }
    if (code >= lower_first && code <= lower_last) {
      out[0] = static_cast<unsigned char>(code - 0x8220);
      return 1;
    }
    return 0;
  case pass::digits:
    if (code >= digit_first && code <= digit_last) {
      out[0] = static_cast<unsigned char>(code - 0x821F);
      return 1;
    }
    return 0;
  }
  return 0;
}

// What the passes do with each code of the lead bytes 0x81 to 0x83, index
// (lead - 0x81) * 256 + trail: the pass that converts it and the bytes it
// writes. Every code a pass converts has one of these lead bytes. Made from
// the tables above when the program is built.
constexpr unsigned table_lead_first = 0x81;
constexpr unsigned table_lead_last = 0x83;
constexpr std::size_t pass_count = 4;
struct replacement {
  std::array<unsigned char, 2> bytes{};
  unsigned char count = 0;  // bytes in use
  unsigned char pass = 0;   // the pass that converts the code, from 1; 0: the code stays
};
using replacement_table = std::array<replacement, (table_lead_last - table_lead_first + 1) * 256>;

constexpr pass passes[pass_count] = {pass::symbols, pass::katakana, pass::letters, pass::digits};

constexpr replacement_table make_replacements()
{
  replacement_table table{};
  for (unsigned lead = table_lead_first; lead <= table_lead_last; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      unsigned code = lead * 256 + trail;
      replacement& entry = table[(lead - table_lead_first) * 256 + trail];
      // The first pass that converts the code: the later ones see its
      // replacement, no code of theirs (a small katakana is converted by
      // the first pass, and the second never meets it).
      for (std::size_t p = 0; p < pass_count && entry.pass == 0 && is_valid_code(code); ++p) {
        std::array<unsigned char, 2> bytes{};
        std::size_t count = convert(passes[p], code, bytes.data());
        if (count != 0)
          entry = {bytes, static_cast<unsigned char>(count), static_cast<unsigned char>(p + 1)};
      }
    }
  }
  return table;
}

constexpr replacement_table replacements = make_replacements();

// What a code of lead byte 0x81 to 0x83 is written as by the passes up to
// each last pass (index last_pass - 1): the entry's bytes where one of those
// passes converts it, else the code's own two bytes.
struct written_code {
  std::array<unsigned char, 2> bytes{};
  unsigned char count = 0;  // bytes in use
  unsigned char unused = 0;  // four bytes an entry
};
using written_table = std::array<std::array<written_code, replacements.size()>, pass_count>;

constexpr written_table make_written_codes()
{
  written_table table{};
  for (std::size_t last = 1; last <= pass_count; ++last) {
    for (std::size_t i = 0; i < replacements.size(); ++i) {
      const replacement& entry = replacements[i];
      written_code& code = table[last - 1][i];
      if (entry.pass != 0 && entry.pass <= last)
        code = {entry.bytes, entry.count, 0};
      else
        code = {{static_cast<unsigned char>(table_lead_first + i / 256), static_cast<unsigned char>(i % 256)}, 2, 0};
    }
  }
  return table;
}

constexpr written_table written_codes = make_written_codes();

// The bytes a code saves, in the lane of its pass: 16 bits a lane, pass 1
// lowest; 0 for a code that no pass converts. A text of item_room bytes
// saves at most half of them in a lane, so the lanes of a sum stay apart.
constexpr unsigned saving_lane_bits = 16;
static_assert(pass_count * saving_lane_bits <= 64 && item_room / 2 < (1u << saving_lane_bits));

constexpr std::array<std::uint64_t, replacements.size()> make_saving_lanes()
{
  std::array<std::uint64_t, replacements.size()> lanes{};
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const replacement& entry = replacements[i];
    if (entry.pass != 0)
      lanes[i] = std::uint64_t{2u - entry.count} << (saving_lane_bits * (entry.pass - 1u));
  }
  return lanes;
}

constexpr std::array<std::uint64_t, replacements.size()> saving_lanes = make_saving_lanes();

// The replacement of the code at text[in] (a lead byte and the byte after
// it), or null when no pass converts it.
const replacement* replacement_of(const unsigned char* text, std::size_t in)
{
  unsigned char lead = text[in];
  if (lead > table_lead_last)
    return nullptr;
  const replacement& entry = replacements[(lead - table_lead_first) * 256u + text[in + 1]];
  return entry.pass != 0 ? &entry : nullptr;
}

// Runs passes 1 to last over the zero-terminated text at once, in place;
// returns the new length. Every code written is one byte or a half-width
// kana with its mark, no lead byte, so each pass finds the codes of the text
// as it was at the start but those an earlier pass converted: running them
// together gives what running them one after the other gives. start is a
// unit's start at or before the first code that the passes convert: the
// text before it stays as it is.
std::size_t run_passes(unsigned char* text, std::size_t last, std::size_t start)
{
  std::size_t in = start;
  std::size_t out = start;
  while (text[in] != 0) {
    unsigned char b = text[in];
    if (!is_reduction_lead(b) || text[in + 1] == 0) {
      text[out++] = text[in++];
      continue;
    }
    const replacement* entry = replacement_of(text, in);
    if (entry != nullptr && entry->pass <= last) {
      // Written over the bytes read, which lie at or after it.
      text[out] = entry->bytes[0];
      text[out + 1] = entry->bytes[1];
      out += entry->count;
    } else {
      text[out] = b;
      text[out + 1] = text[in + 1];
      out += 2;
    }
    in += 2;
  }
  text[out] = 0;
  return out;
}

// What the reduction makes of a text of n bytes, written to scratch in one
// rewrite when it is short: the rewrite that runs every pass the level
// allows, which is the one the text takes unless it fits before the last of
// them.
constexpr std::size_t scratch_max = item_room;
std::array<unsigned char, scratch_max + 1> scratch{};

// The bytes each pass saves on text[0 .. n), by pass (saved[0] counts the
// codes that no pass converts, and is not read).
using savings = std::array<std::size_t, pass_count + 1>;

// Counts the savings of a text of n bytes.
void count_savings(const unsigned char* text, std::size_t n, savings& saved)
{
  std::size_t in = 0;
  while (in < n) {
    if (!is_reduction_lead(text[in]) || in + 1 == n) {
      ++in;
      continue;
    }
    const replacement* entry = replacement_of(text, in);
    if (entry != nullptr)
      saved[entry->pass] += 2u - entry->count;
    in += 2;
  }
}

// Counts the savings of a text of n bytes (n at most scratch_max) and writes
// the text with the passes up to last_pass (1 to pass_count) into scratch;
// returns the bytes written. A code of lead byte 0x81 to 0x83 is written
// as written_codes says for last_pass, and its saving added in the lanes
// of one sum.
std::size_t rewrite_to_scratch(const unsigned char* text, std::size_t n, std::size_t last_pass, savings& saved)
{
  const auto& written = written_codes[std::clamp<std::size_t>(last_pass, 1, pass_count) - 1];
  std::uint64_t lanes = 0;
  const unsigned char* in = text;
  const unsigned char* const last = text + n - 1;  // a unit that starts here is its last byte alone
  unsigned char* out = scratch.data();
  while (in < last) {
    const unsigned b = in[0];
    if (b - table_lead_first <= table_lead_last - table_lead_first) {
      const std::size_t code = (b - table_lead_first) * 256u + in[1];
      lanes += saving_lanes[code];
      std::memcpy(out, written[code].bytes.data(), 2);
      out += written[code].count;
      in += 2;
    } else {
      // Any other code, or one byte; a lead byte's second byte is copied
      // along and stepped over.
      const std::size_t step = is_reduction_lead(static_cast<unsigned char>(b)) ? 2 : 1;
      std::memcpy(out, in, 2);
      out += step;
      in += step;
    }
  }
  if (in == last)
    *out++ = *in;  // the last byte, a unit by itself
  for (std::size_t p = 1; p <= pass_count; ++p)
    saved[p] = (lanes >> (saving_lane_bits * (p - 1))) & ((std::uint64_t{1} << saving_lane_bits) - 1);
  return static_cast<std::size_t>(out - scratch.data());
}

}  // namespace

std::size_t shrink_item_text(char* text, std::size_t n, i16 level, i16 width)
{
  if (text == nullptr || level == 0 || width < 0)
    return n;
  const std::size_t fit = static_cast<std::size_t>(width);
  if (n <= fit)
    return n;
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  const std::size_t last_pass = level >= 1 && level <= 3 ? static_cast<std::size_t>(level) : pass_count;
  // One run over the text: the bytes each pass saves, and (for a text short
  // enough) the rewrite with all the passes up to last_pass.
  const bool rewritten = n <= scratch_max;
  savings saved{};
  std::size_t out = 0;
  if (rewritten)
    out = rewrite_to_scratch(bytes, n, last_pass, saved);
  else
    count_savings(bytes, n, saved);
  // The passes the text takes: up to the first after which it fits, or all
  // that the level allows.
  std::size_t length = n - saved[1];
  std::size_t last = 1;
  while (length > fit && last < last_pass)
    length -= saved[++last];
  if (rewritten && last == last_pass) {
    std::memcpy(bytes, scratch.data(), out);
    bytes[out] = 0;
    return out;
  }
  return run_passes(bytes, last, 0);
}

void shrink_text(char* text, i16 level, i16 width)
{
  if (text == nullptr)
    return;
  shrink_item_text(text, std::strlen(text), level, width);
}

}  // namespace gridlay
