// Character reduction: shrink_text and its tables.
#include "cells/cells.hpp"

namespace gridlay {

void shrink_text(char* text, i16 level, i16 width)
{
  (void)text;
  (void)level;
  (void)width;
}

}  // namespace gridlay
