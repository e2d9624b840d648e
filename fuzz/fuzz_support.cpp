// Framing, memory files, output capture and the findings check.
#include "fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages/pages.hpp"
#include "text/text.hpp"

namespace gridlay::fuzz {

void split_sections(std::string_view text, std::span<std::string_view> parts)
{
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t end = i + 1 < parts.size() ? text.find(section_separator) : std::string_view::npos;
    // Without a separator this part takes the whole rest and text becomes empty, so the parts
    // after it come out empty: "a", 0x1C, "b" split in three gives "a", "b" and "".
    if (end == std::string_view::npos) {
      parts[i] = text;
      text = {};
    } else {
      parts[i] = text.substr(0, end);
      text.remove_prefix(end + 1);
    }
  }
}

namespace {

void add_argument(argument_list& list, std::string_view text)
{
  auto index = static_cast<std::size_t>(list.count);
  // Index 0 is the program's name, so index argument_count_max is still a valid slot; pointers has
  // one entry more for the null pointer written behind it.
  if (index > argument_count_max)
    return;
  if (text.size() > argument_max)
    text = text.substr(0, argument_max);
  std::memcpy(list.texts[index].data(), text.data(), text.size());
  list.texts[index][text.size()] = '\0';
  // The pointer leads into list itself, so a copy of the list would still point at the texts of
  // the first one.
  list.pointers[index] = list.texts[index].data();
  list.pointers[index + 1] = nullptr;
  ++list.count;
}

}  // namespace

void split_arguments(std::string_view section, argument_list& list)
{
  list.count = 0;
  add_argument(list, "gridlay");
  char split_at = section.find('\0') != std::string_view::npos ? '\0' : '\n';
  while (!section.empty()) {
    std::size_t end = section.find(split_at);
    if (end == std::string_view::npos) {
      add_argument(list, section);
      break;
    }
    // An empty piece before a separator does count: "a", LF, LF, "b" gives "a", "" and "b".
    add_argument(list, section.substr(0, end));
    section.remove_prefix(end + 1);
  }
}

std::size_t store_item(std::string_view text, item_buffer& buffer)
{
  std::size_t length = 0;
  for (char c : text) {
    // Only kept bytes count toward the limit, and stopping here leaves room for the terminator.
    if (length == item_max)
      break;
    if (c == '\0' || c == '\r' || c == '\n' || c == '\x1A')
      continue;
    buffer[length++] = c;
  }
  buffer[length] = '\0';
  return length;
}

void capture_output(std::string& capture)
{
  capture.clear();
  open_output({-1, &capture});
}

bool is_terminated_within(const char* bytes, std::size_t max)
{
  // The zero byte may stand at index max itself, hence max + 1 bytes are searched.
  return std::memchr(bytes, '\0', max + 1) != nullptr;
}

bool ends_with_error_report(std::string_view output)
{
  // "***エラー: " as written, in Shift-JIS or, in UTF-8 mode, in UTF-8.
  static constexpr std::string_view utf8_open = "***\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC: ";
  std::string_view open = texts::error_open.substr(4);
  return output.ends_with("\a\r\n") && (output.find(open) != std::string_view::npos ||
                                         output.find(utf8_open) != std::string_view::npos);
}

std::int16_t read_i16(std::string_view text, std::size_t pos)
{
  // Going through unsigned char keeps a byte from 0x80 up from being sign-extended into the high
  // half: FE FF gives 0xFFFE, which is -2.
  unsigned low = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0u;
  unsigned high = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : 0u;
  return static_cast<std::int16_t>(low | high << 8);
}

void require(bool holds, const char* promise)
{
  if (holds)
    return;
  std::fprintf(stderr, "gridlay fuzz finding: broken promise: %s\n", promise);
  // The abort signal is what libFuzzer reports as a crash, keeping the input.
  std::abort();
}

}  // namespace gridlay::fuzz
