// The header line (--header): the first line of the data file gives the
// item names of the data fields.
#include <algorithm>

#include "invocation/header_line.hpp"

namespace gridlay {

header_names_record header_names;

void reset_header_names()
{
  header_names.names = {};
  header_names.count = 0;
  header_names.items = -1;
}

void take_header_line(text_file& file, i16 capacity)
{
  reset_header_names();
  long count = read_line_items(file, capacity);
  header_names.items = count;
  if (count < 0)
    return;
  header_names.count = std::min(static_cast<std::size_t>(count), static_cast<std::size_t>(capacity));
  for (std::size_t i = 0; i < header_names.count; ++i) {
    std::string_view item = item_text(i);
    char* text = header_names.texts[i].data();
    header_names.names[i] = std::string_view(text, copy_as_one_line(item, text));
  }
}

std::span<const std::string_view> header_line_names()
{
  return std::span(header_names.names.data(), header_names.count);
}

}  // namespace gridlay
