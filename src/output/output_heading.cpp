// Heading lines: title line, spaced headings, division rule, group heading.
#include "output/output.hpp"

namespace gridlay {

void print_heading(i16 count, const std::string_view* texts, const i16* widths, bool group_mode)
{
  (void)count;
  (void)texts;
  (void)widths;
  (void)group_mode;
}

}  // namespace gridlay
