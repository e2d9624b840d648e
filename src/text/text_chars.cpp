// Character steps and the decimal number reader.
#include "text/chars.hpp"

namespace gridlay {

std::size_t char_count(std::string_view text)
{
  std::size_t count = 0;
  // A lead byte counts together with whatever byte follows it, and a step never passes the end, so
  // pos finishes exactly at text.size().
  for (std::size_t pos = 0; pos < text.size(); pos += char_length(text, pos))
    ++count;
  return count;
}

std::size_t copy_as_one_line(std::string_view text, char* out)
{
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = line_char_length(text, pos);
    if (text[pos] == '\n')
      out[pos] = ' ';
    else
      text.copy(out + pos, length, pos);
    pos += length;
  }
  return text.size();
}

std::size_t group_digits(std::string_view text, char* out)
{
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    ++pos;
  const std::size_t whole = pos;  // the whole part's first digit
  while (pos < text.size() && is_ascii_digit(static_cast<unsigned char>(text[pos])))
    ++pos;
  const std::size_t digits = pos - whole;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t point = pos++;
    while (pos < text.size() && is_ascii_digit(static_cast<unsigned char>(text[pos])))
      ++pos;
    if (pos == point + 1)
      return 0;
  }
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  constexpr std::size_t group = 3;
  if (pos != text.size() || digits <= group)
    return 0;
  // A whole part with a leading zero is a code (a staff or postal number),
  // which nobody reads in groups.
  if (text[whole] == '0')
    return 0;
  std::size_t length = text.copy(out, whole);
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % group == 0)
      out[length++] = ',';
    out[length++] = text[whole + i];
  }
  length += text.copy(out + length, std::string_view::npos, whole + digits);
  return length;
}

i16 read_decimal(std::string_view text)
{
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
    ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Unsigned arithmetic wraps, which keeps exactly the low 16 bits we want.
  std::uint16_t value = 0;
  // The wrap shows in the result: "65535" gives -1 and "40000" gives -25536.
  for (; pos < text.size() && is_ascii_digit(static_cast<unsigned char>(text[pos])); ++pos)
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[pos] - '0'));
  if (negative)
    value = static_cast<std::uint16_t>(0u - value);
  return static_cast<i16>(value);
}

std::size_t format_decimal(long value, char* out)
{
  char digits[decimal_text_size];
  std::size_t count = 0;
  // Negated as unsigned because the lowest long has no positive counterpart in long.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // The body runs once even for 0, which is written as "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0)
    out[length++] = '-';
  // The digits were stored lowest first, 120 as '0', '2', '1', so they are taken from the back.
  while (count > 0)
    out[length++] = digits[--count];
  return length;
}

}  // namespace gridlay
