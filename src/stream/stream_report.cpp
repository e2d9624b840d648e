// The reports: the error report that ends a run and the debug lines, both
// written through the output stream.
#include "stream/report.hpp"
#include "stream/stream.hpp"

namespace gridlay {

report_record reports;

void reset_reports() { reports = report_record{}; }

[[noreturn]] void fatal(message m, std::string_view context)
{
  put_bytes(texts::error_open);
  put_bytes(text_of(m));
  put_bytes(texts::error_middle);
  put_bytes(context);
  put_bytes(texts::error_close);
  throw run_end{1};
}

void debug_print(i16 level, std::string_view tag, i16 index, std::string_view text)
{
  if (level > debug_level())
    return;
  put_bytes(texts::debug_open);
  put_bytes(tag);
  put_bytes(texts::debug_after_tag);
  put_decimal(index);
  put_bytes(texts::debug_after_index);
  put_bytes(text);
  put_bytes(texts::debug_close);
}

}  // namespace gridlay
