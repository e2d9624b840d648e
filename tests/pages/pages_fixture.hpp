// Test fixture of the page output: settings, fields and the page state set
// directly, and the output captured in a string.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "layout/layout.hpp"
#include "pages/pages.hpp"
#include "support/output_capture.hpp"
#include "support/run_capture.hpp"

namespace gridlay::testing {

template <std::size_t N>
void set_text(bounded_text<N>& text, std::string_view bytes)
{
  ASSERT_LE(bytes.size(), N);
  text = bounded_text<N>{};
  bytes.copy(text.bytes.data(), bytes.size());
  text.length = bytes.size();
}

// The rule and mark codes of the defaults, as bytes.
inline constexpr std::string_view plain_rule = "\x86\xA2";
inline constexpr std::string_view division_rule = "\x86\xA3";
inline constexpr std::string_view group_mark = "\x86\xAB";

// settings with the defaults of a run, fields and page state empty.
inline void start_defaults()
{
  reset_settings();
  field_table = field_table_record{};
  reset_page_state();
}

// What /U does to the settings.
inline void use_underline_mode()
{
  set_text(settings.rule_text, "_");
  set_text(settings.division_rule_text, "_");
  set_text(settings.rule_lead, "\r");
  settings.rule_extra_lines = 0;
  settings.rules_on = true;
}

struct field_spec {
  i16 width;
  std::string heading;  // Shift-JIS; empty for a literal
  bool literal = false;
};

// Fills the field table; headings are kept alive until the next call.
inline void use_fields(std::initializer_list<field_spec> specs)
{
  static std::deque<std::string> headings;
  headings.clear();
  field_table = field_table_record{};
  for (const field_spec& spec : specs) {
    field& f = field_table.fields[static_cast<std::size_t>(field_table.field_count++)];
    f.width = spec.width;
    f.is_literal = spec.literal;
    headings.push_back(spec.heading);
    f.heading = headings.back();
    if (!spec.literal)
      ++field_table.data_count;
    field_table.total_width = static_cast<i16>(field_table.total_width + (spec.width < 0 ? -spec.width : spec.width));
  }
}

// Readable Shift-JIS: UTF-8 with "·" for a blank.
inline std::string spaced(std::u8string_view utf8)
{
  std::u8string text(utf8);
  for (std::size_t at = text.find(u8"·"); at != std::u8string::npos; at = text.find(u8"·", at))
    text.replace(at, std::u8string_view(u8"·").size(), u8" ");
  return sjis(text);
}

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace gridlay::testing
