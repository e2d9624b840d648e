// What the files of the cell layout share and no other subsystem sees: the
// small helpers that every row loop inlines, each written once here.
// Included by src/cells/ alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "cells/cells.hpp"

namespace gridlay {

// Sixteen blanks: fills and alignment are written a chunk at a time.
constexpr std::array<char, copy_chunk_size> chunk_of_spaces = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                                ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The fill of a cell of a field of the given width: its magnitude, at most
// a cell line.
[[gnu::always_inline]] inline std::size_t fill_of(i16 width)
{
  return std::min(static_cast<std::size_t>(width < 0 ? -width : width), cell_line_max);
}

}  // namespace gridlay
