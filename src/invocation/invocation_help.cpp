// --help: the long options and the invocation forms, after the classic help
// screen; and the locale's character set that the help screen follows.
#include <algorithm>
#include <array>

#include "invocation/long_options.hpp"
#include "output/output.hpp"
#include "text/texts.hpp"

namespace gridlay {

namespace {

// The column where an option's help line begins.
constexpr std::size_t help_column = 26;
constexpr std::size_t help_line_max = 160;  // room for one option's line

// One line; false when it could not be written.
bool put_line(std::string_view text)
{
  const std::string_view parts[] = {text};
  return put_error_line(parts, true);
}

// One option's line: "  --name=VALUE", blanks to help_column, its help.
bool put_option_line(const long_option_entry& entry)
{
  std::array<char, help_line_max> line{};
  std::size_t used = 0;
  auto add = [&](std::string_view text) {
    std::size_t count = std::min(text.size(), line.size() - used);
    std::copy_n(text.data(), count, line.data() + used);
    used += count;
  };
  add(texts::option_line_open);
  add(entry.name);
  if (entry.value != nullptr) {
    add(texts::option_value_open);
    add(entry.value_name);
  }
  do
    add(" ");
  while (used < help_column && used < line.size());
  add(entry.help);
  return put_line(std::string_view(line.data(), used));
}

// The character set of a locale name such as ja_JP.UTF-8 or C.utf8: the
// part after the dot, before an "@" modifier.
bool charset_is_utf8(std::string_view locale)
{
  std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos)
    return false;
  std::string_view charset = locale.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));
  text_encoding encoding = text_encoding::sjis;
  return read_encoding_name(charset, encoding) && encoding == text_encoding::utf8;
}

}  // namespace

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang)
{
  // The first of them that is set and not empty decides, as for the C library.
  for (const char* name : {lc_all, lc_ctype, lang}) {
    if (name != nullptr && name[0] != '\0')
      return charset_is_utf8(name);
  }
  return false;
}

bool show_long_option_help()
{
  bool written = put_line(texts::long_options_heading);
  for (const long_option_entry& entry : long_option_table)
    written = put_option_line(entry) && written;
  for (std::string_view line : texts::invocation_forms)
    written = put_line(line) && written;
  return written;
}

}  // namespace gridlay
