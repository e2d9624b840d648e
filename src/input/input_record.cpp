// The record reader and the scanning primitives it shares with the layout-file reader.
#include "input/input.hpp"

namespace gridlay {

record_input_record record_input;
item_buffer* item_bufs = nullptr;

void skip_blanks() {}

void scan_quoted(char* out, i16& len)
{
  (void)out;
  (void)len;
}

i16 read_record(text_file& file, i16 n)
{
  (void)file;
  (void)n;
  return -1;
}

}  // namespace gridlay
