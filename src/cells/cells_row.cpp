// Row assembly: fill, trim, count and print the row's lines.
#include "cells/cells.hpp"

namespace gridlay {

i16 assemble_row(i16 row_lines) { return row_lines; }

void print_row(i16 row_lines) { (void)row_lines; }

}  // namespace gridlay
