// The reports: the error report that ends a run and the debug lines, both
// written through the output stream.
#include <array>

#include "output/report.hpp"
#include "output/output.hpp"

namespace gridlay {

report_record reports;

void reset_reports() { reports = report_record{}; }

namespace {

// The report as one line on standard error, where a terminal shows it when
// standard output goes to a file or a printer.
void report_on_standard_error(message m, std::string_view context, int system_error, std::string_view hint)
{
  const std::string_view none;
  std::string_view reason = texts::unknown_system_reason;
  std::array<char, decimal_text_size> number{};
  std::string_view number_text;
  for (const texts::system_reason& known : texts::system_reasons) {
    if (known.error_number == system_error)
      reason = known.text;
  }
  if (reason == texts::unknown_system_reason)
    number_text = std::string_view(number.data(), format_decimal(system_error, number.data()));
  const std::string_view parts[] = {
      texts::error_line_open,
      text_of(m),
      context.empty() ? none : texts::error_line_separator,
      context,
      system_error == 0 ? none : texts::error_line_separator,
      system_error == 0 ? none : reason,
      system_error == 0 ? none : number_text,
      hint.empty() ? none : texts::error_line_hint_separator,
      hint,
  };
  put_error_line(parts, true);
}

}  // namespace

[[noreturn]] void fatal(message m, std::string_view context, int system_error, std::string_view hint)
{
  put_bytes(texts::error_open);
  put_bytes(text_of(m));
  put_bytes(texts::error_middle);
  put_bytes(context);
  put_bytes(texts::error_close);
  if (!output_is_terminal()) {
    report_on_standard_error(m, context, system_error, hint);
  } else if (!hint.empty()) {
    // Below the report on the same screen.
    flush_output();
    const std::string_view parts[] = {texts::error_line_open, hint};
    put_error_line(parts, true);
  }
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
