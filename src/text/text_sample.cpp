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
// The finding of a file's encoding asks more than the hint: a UTF-8 text
// that reads as Shift-JIS too is taken for UTF-8 only with two characters
// of three or four bytes (one may be a level-2 kanji followed by just the
// right bytes: a word of rare kanji alone), or with four of two bytes that
// are not all half-width katakana bytes (a word in half-width katakana may
// read as UTF-8 throughout: "ﾃｩ" is "é").
constexpr std::size_t utf8_long_beyond_doubt = 2;
// A quarter of NUL bytes or more: UTF-16 (its ASCII is half NUL bytes).
constexpr std::size_t nul_share_divisor = 4;
constexpr std::size_t nul_sample_min = 4;  // bytes before the NUL share counts

// What a byte from 0x80 up that starts a UTF-8 character asks of the bytes
// behind it: how many continuation bytes, and the range of the first (no
// overlong form, no surrogate, nothing past U+10FFFF). needed is 0 for a
// byte that starts none: a stray continuation byte, 0xC0, 0xC1, 0xF5-0xFF.
utf8_check utf8_lead(unsigned char b)
{
  utf8_check lead;
  if (b >= 0xC2 && b <= 0xDF) {
    lead.needed = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.needed = 2;
    if (b == 0xE0)
      lead.low = 0xA0;
    if (b == 0xED)
      lead.high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.needed = 3;
    if (b == 0xF0)
      lead.low = 0x90;
    if (b == 0xF4)
      lead.high = 0x8F;
  }
  return lead;
}

// The UTF-8 reading: one byte that starts a character.
void utf8_start(encoding_sample& s, unsigned char b)
{
  s.utf8_low = 0x80;
  s.utf8_high = 0xBF;
  s.utf8_length = 1;
  if (b < 0x80)
    return;
  const utf8_check lead = utf8_lead(b);
  if (lead.needed == 0) {
    ++s.utf8_invalid;
    return;
  }
  s.utf8_needed = lead.needed;
  s.utf8_low = lead.low;
  s.utf8_high = lead.high;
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
    if (b >= 0x80)
      ++sample.high_bytes;
    if (b >= 0xA1 && b <= 0xDF)
      ++sample.kana_bytes;
    utf8_byte(sample, b);
    sjis_byte(sample, b);
  }
}

namespace {

// The invalid pieces of each reading, a character cut off by the end of the
// file counting as one.
std::size_t utf8_invalid_of(const encoding_sample& sample, bool file_ended)
{
  return sample.utf8_invalid + (file_ended && sample.utf8_needed > 0 ? 1 : 0);
}

std::size_t sjis_invalid_of(const encoding_sample& sample, bool file_ended)
{
  return sample.sjis_invalid + (file_ended && sample.sjis_lead_pending ? 1 : 0);
}

// Valid UTF-8 that is no plausible Shift-JIS.
bool utf8_beyond_doubt(const encoding_sample& sample, bool file_ended)
{
  return utf8_invalid_of(sample, file_ended) == 0 && sample.utf8_multibyte > 0 &&
         (sjis_invalid_of(sample, file_ended) > 0 || sample.utf8_long > 0 ||
          sample.utf8_multibyte >= utf8_characters_beyond_doubt);
}

}  // namespace

encoding_hint hint_for(const encoding_sample& sample, bool utf8_run, bool file_ended)
{
  if (starts_with(sample, "\xFF\xFE") || starts_with(sample, "\xFE\xFF") ||
      (sample.seen >= nul_sample_min && sample.nul_bytes * nul_share_divisor >= sample.seen))
    return encoding_hint::looks_like_utf16;
  if (utf8_run)
    return utf8_invalid_of(sample, file_ended) > sample.utf8_multibyte ? encoding_hint::looks_like_sjis
                                                                      : encoding_hint::none;
  if (starts_with(sample, "\xEF\xBB\xBF") || utf8_beyond_doubt(sample, file_ended))
    return encoding_hint::looks_like_utf8;
  return encoding_hint::none;
}

found_encoding encoding_found(const encoding_sample& sample, bool file_ended)
{
  if (starts_with(sample, "\xEF\xBB\xBF"))
    return found_encoding::utf8;
  if (starts_with(sample, "\xFF\xFE"))
    return found_encoding::utf16le;
  if (starts_with(sample, "\xFE\xFF"))
    return found_encoding::utf16be;
  if (sample.high_bytes == 0)
    return found_encoding::ascii;
  if (utf8_invalid_of(sample, file_ended) > 0 || sample.utf8_multibyte == 0)
    return found_encoding::sjis;
  // Valid UTF-8: a reading as Shift-JIS too must be beyond belief.
  if (sjis_invalid_of(sample, file_ended) > 0 || sample.utf8_long >= utf8_long_beyond_doubt)
    return found_encoding::utf8;
  if (sample.utf8_multibyte >= utf8_characters_beyond_doubt && sample.kana_bytes < sample.high_bytes)
    return found_encoding::utf8;
  return found_encoding::sjis;
}

std::size_t first_invalid_utf8(utf8_check& check, std::string_view bytes)
{
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    if (check.needed > 0) {
      if (b < check.low || b > check.high)
        return at;
      check.low = 0x80;
      check.high = 0xBF;
      --check.needed;
      ++at;
      continue;
    }
    if (b < 0x80) {
      // A run of ASCII, a block at a time.
      while (at + ascii_block_size <= bytes.size()) {
        const std::size_t run = ascii_prefix_length(bytes.data() + at, true);
        at += run;
        if (run < ascii_block_size)
          break;
      }
      if (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
        ++at;
      continue;
    }
    check = utf8_lead(b);
    if (check.needed == 0)
      return at;
    ++at;
  }
  return bytes.size();
}

bool is_valid_utf8(std::string_view text)
{
  utf8_check check;
  return first_invalid_utf8(check, text) == text.size() && check.needed == 0;
}

namespace {

constexpr char32_t replacement_character = 0xFFFD;
constexpr std::size_t utf8_bytes_max = 4;

std::size_t put_utf8(char32_t code_point, char* out)
{
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

char32_t unit_at(std::string_view source, std::size_t at, bool big_endian)
{
  const auto first = static_cast<unsigned char>(source[at]);
  const auto second = static_cast<unsigned char>(source[at + 1]);
  return big_endian ? static_cast<char32_t>(first << 8 | second) : static_cast<char32_t>(second << 8 | first);
}

}  // namespace

conversion_step utf16_to_utf8(std::string_view source, bool big_endian, std::span<char> destination,
                              bool source_ends)
{
  conversion_step step;
  while (destination.size() - step.written >= utf8_bytes_max) {
    const std::size_t left = source.size() - step.taken;
    if (left < 2) {
      if (left == 1 && source_ends) {  // a byte alone at the end
        step.written += put_utf8(replacement_character, destination.data() + step.written);
        step.taken += 1;
      }
      break;
    }
    char32_t unit = unit_at(source, step.taken, big_endian);
    std::size_t length = 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (left < 4 && !source_ends)
        break;  // its pair may come with the next bytes
      const char32_t low = left >= 4 ? unit_at(source, step.taken + 2, big_endian) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        length = 4;
      } else {
        unit = replacement_character;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      unit = replacement_character;
    }
    step.written += put_utf8(unit, destination.data() + step.written);
    step.taken += length;
  }
  return step;
}

}  // namespace gridlay
