// The encoding sample of a file's first bytes.
#include "text/chars.hpp"
#include "text/sample.hpp"

namespace gridlay {

namespace {

// A sample that is valid UTF-8 and reads as strict Shift-JIS too is taken for
// UTF-8 only with a character of three or four bytes (every kana and kanji
// is one; as Shift-JIS it would be a rare level-2 kanji followed by just the
// right bytes), or with this many of two bytes: a few may be half-width
// katakana that happen to form UTF-8 ("ﾃｩ" is "é").
constexpr std::size_t utf8_characters_beyond_doubt = 4;
// A quarter of NUL bytes or more: UTF-16 (its ASCII is half NUL bytes).
constexpr std::size_t nul_share_divisor = 4;
constexpr std::size_t nul_sample_min = 4;  // bytes before the NUL share counts

// The UTF-8 reading: one byte that starts a character.
void utf8_start(encoding_sample& s, unsigned char b)
{
  s.utf8_low = 0x80;
  s.utf8_high = 0xBF;
  s.utf8_length = 1;
  if (b < 0x80)
    return;
  if (b >= 0xC2 && b <= 0xDF) {
    s.utf8_needed = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    s.utf8_needed = 2;
    if (b == 0xE0)
      s.utf8_low = 0xA0;  // no overlong form
    if (b == 0xED)
      s.utf8_high = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    s.utf8_needed = 3;
    if (b == 0xF0)
      s.utf8_low = 0x90;
    if (b == 0xF4)
      s.utf8_high = 0x8F;  // nothing past U+10FFFF
  } else {
    ++s.utf8_invalid;  // a stray continuation byte, 0xC0, 0xC1, 0xF5-0xFF
  }
}

void utf8_byte(encoding_sample& s, unsigned char b)
{
  if (s.utf8_needed == 0) {
    utf8_start(s, b);
    return;
  }
  if (b >= s.utf8_low && b <= s.utf8_high) {
    s.utf8_low = 0x80;
    s.utf8_high = 0xBF;
    ++s.utf8_length;
    if (--s.utf8_needed == 0) {
      ++s.utf8_multibyte;
      if (s.utf8_length >= 3)
        ++s.utf8_long;
    }
    return;
  }
  // The character in hand is cut short: one invalid piece, and the byte
  // starts anew.
  ++s.utf8_invalid;
  s.utf8_needed = 0;
  utf8_start(s, b);
}

void sjis_byte(encoding_sample& s, unsigned char b)
{
  if (s.sjis_lead_pending) {
    s.sjis_lead_pending = false;
    if (is_sjis_trail(b))
      return;
    ++s.sjis_invalid;  // a lead byte without its trail byte; b starts anew
  }
  if (is_sjis_lead(b))
    s.sjis_lead_pending = true;
  else if (b >= 0x80 && !(b >= 0xA1 && b <= 0xDF))
    ++s.sjis_invalid;  // 0x80, 0xA0, 0xFD-0xFF
}

bool starts_with(const encoding_sample& s, std::string_view mark)
{
  if (s.seen < mark.size())
    return false;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (s.head[i] != static_cast<unsigned char>(mark[i]))
      return false;
  }
  return true;
}

}  // namespace

void sample_bytes(encoding_sample& sample, std::string_view bytes)
{
  for (char c : bytes) {
    if (sample_full(sample))
      return;
    const auto b = static_cast<unsigned char>(c);
    if (sample.seen < sample.head.size())
      sample.head[sample.seen] = b;
    ++sample.seen;
    if (b == 0)
      ++sample.nul_bytes;
    utf8_byte(sample, b);
    sjis_byte(sample, b);
  }
}

encoding_hint hint_for(const encoding_sample& sample, bool utf8_run, bool file_ended)
{
  if (starts_with(sample, "\xFF\xFE") || starts_with(sample, "\xFE\xFF") ||
      (sample.seen >= nul_sample_min && sample.nul_bytes * nul_share_divisor >= sample.seen))
    return encoding_hint::looks_like_utf16;
  const std::size_t utf8_invalid = sample.utf8_invalid + (file_ended && sample.utf8_needed > 0 ? 1 : 0);
  const std::size_t sjis_invalid = sample.sjis_invalid + (file_ended && sample.sjis_lead_pending ? 1 : 0);
  if (utf8_run)
    return utf8_invalid > sample.utf8_multibyte ? encoding_hint::looks_like_sjis : encoding_hint::none;
  if (starts_with(sample, "\xEF\xBB\xBF"))
    return encoding_hint::looks_like_utf8;
  if (utf8_invalid == 0 && sample.utf8_multibyte > 0 &&
      (sjis_invalid > 0 || sample.utf8_long > 0 || sample.utf8_multibyte >= utf8_characters_beyond_doubt))
    return encoding_hint::looks_like_utf8;
  return encoding_hint::none;
}

}  // namespace gridlay
