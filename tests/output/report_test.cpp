// The error report's line on standard error: written when standard output
// is no terminal, in the output's encoding, with the system's reason when
// one is given; the report on standard output is the same either way.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "output/report.hpp"
#include "output/output.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::escaped;
using testing::sjis;
using terminal = output_target::terminal;

struct reported {
  std::string output;
  std::string errors;
};

reported report(message m, std::string_view context, int system_error, terminal is_terminal, bool utf8,
                std::string_view hint = {})
{
  reported result;
  output_target target;
  target.capture = &result.output;
  target.error_capture = &result.errors;
  target.is_terminal = is_terminal;
  target.encoding = utf8 ? leaving_encoding::utf8 : leaving_encoding::sjis;
  target.error_encoding = target.encoding;
  open_output(target);
  try {
    fatal(m, context, system_error, hint);
  } catch (const run_end& end) {
    EXPECT_EQ(end.status, 1);
  }
  flush_output();
  return result;
}

TEST(report_test, error_line_on_standard_error)
{
  struct row {
    const char* name;
    message m;
    std::string context;
    int system_error;
    terminal is_terminal;
    bool utf8;
    std::string errors;
  };
  const row rows[] = {
      {"a terminal shows the report already", message::file_missing, "d.csv", ENOENT, terminal::yes, false, ""},
      {"no terminal: the line, with the reason", message::file_missing, "d.csv", ENOENT, terminal::no, false,
       sjis("gridlay: ファイルが存在しない: d.csv: No such file or directory\n")},
      {"in UTF-8 when the output is", message::file_unreadable, sjis("表.csv"), EISDIR, terminal::no, true,
       "gridlay: ファイルが読めない: 表.csv: Is a directory\n"},
      {"a reason the table does not word", message::file_unreadable, "d.csv", 9999, terminal::no, false,
       sjis("gridlay: ファイルが読めない: d.csv: system error 9999\n")},
      {"no context, no reason", message::marks_too_long, "", 0, terminal::no, false, sjis("gridlay: 飾り文字が長すぎ\n")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    reported got = report(r.m, r.context, r.system_error, r.is_terminal, r.utf8);
    EXPECT_EQ(escaped(got.errors), escaped(r.errors));
    std::string classic = testing::error_report(text_of(r.m), r.context);
    if (r.utf8)
      classic = "\a\r\n\r\n\a***エラー: ファイルが読めない :表.csv\a\r\n";
    EXPECT_EQ(escaped(got.output), escaped(classic)) << "the report on standard output stays as it is";
  }
}

// A hint goes where the user looks: behind the line on standard error, or on
// a terminal on a line of its own there, below the report; standard output
// holds the classic report alone either way.
TEST(report_test, hint_beside_the_report)
{
  struct row {
    terminal is_terminal;
    std::string errors;
  };
  const row rows[] = {
      {terminal::no, sjis("gridlay: ＦＲＭファイルが存在しない: 10: No such file or directory; try /N\n")},
      {terminal::yes, "gridlay: try /N\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.is_terminal == terminal::yes ? "terminal" : "no terminal");
    reported got = report(message::frm_missing, "10", ENOENT, r.is_terminal, false, "try /N");
    EXPECT_EQ(escaped(got.errors), escaped(r.errors));
    EXPECT_EQ(escaped(got.output), escaped(testing::error_report(text_of(message::frm_missing), "10")));
  }
}

}  // namespace
}  // namespace gridlay
