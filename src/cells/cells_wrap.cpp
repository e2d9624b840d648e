// Cell wrapping: lay_out_row and wrap_cell.
#include "cells/cells.hpp"

namespace gridlay {

cell_grid* cell_lines = nullptr;
std::array<i16, field_count_max> cell_line_count{};

i16 lay_out_row() { return 0; }

i16 wrap_cell(char* text, i16 cell_width, bool cut, i16 field)
{
  (void)text;
  (void)cell_width;
  (void)cut;
  (void)field;
  return 1;
}

}  // namespace gridlay
