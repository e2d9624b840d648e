// The encodings a run finds when no option names them: each input file's
// from its first bytes, the output's from the data file's (then the layout
// file's), and the hints that remain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::difference;
using testing::dos;
using testing::named_file;
using testing::run_captured;
using testing::sjis;

TEST(found_encodings_test, files_tell_their_encoding)
{
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::vector<named_file> files;
    std::string output;
    std::string errors;
  };
  const std::string utf8_data = "漢字,12\n";
  const std::string utf16be = std::string("\xFE\xFF\x6F\x22\x5B\x57\0,\0" "1\0" "2\0\n", 14);
  const std::vector<std::string> table = {"gridlay", "d.csv", "6", "-3"};
  const std::vector<std::string> layout_run = {"gridlay", "d.csv", "l.frm"};
  const row rows[] = {
      {"UTF-8 data: UTF-8 out", table, {{"d.csv", utf8_data}}, dos("漢字   12\n"), ""},
      {"UTF-8 data with its mark: the mark is no data", table, {{"d.csv", "\xEF\xBB\xBF" + utf8_data}},
       dos("漢字   12\n"), ""},
      {"Shift-JIS data: the classic bytes", table, {{"d.csv", sjis(utf8_data)}}, dos(sjis("漢字   12\n")), ""},
      {"UTF-16BE data with its mark: UTF-8 out", table, {{"d.csv", utf16be}}, dos("漢字   12\n"), ""},
      {"ASCII data: the UTF-8 layout file decides", layout_run, {{"d.csv", "ab,12\n"}, {"l.frm", "6\n漢\n-3\n"}},
       dos("ab    漢 12\n"), ""},
      {"ASCII data and a Shift-JIS layout file: Shift-JIS", layout_run,
       {{"d.csv", "ab,12\n"}, {"l.frm", sjis("6\n漢\n-3\n")}}, dos(sjis("ab    漢 12\n")), ""},
      {"a UTF-8 layout file and Shift-JIS data: the data decides", layout_run,
       {{"d.csv", sjis(utf8_data)}, {"l.frm", "6\n字\n-3\n"}}, dos(sjis("漢字  字 12\n")), ""},
      {"--input-encoding=sjis wins, and its hint stays", {"gridlay", "--input-encoding=sjis", "d.csv", "6", "-3"},
       {{"d.csv", "漢,12\n"}}, dos("\xE6\xBC\xA2    12\n"),
       "gridlay: the data file looks like UTF-8; try --utf8\n"},
      {"--input-encoding=utf8 alone writes Shift-JIS, as ever",
       {"gridlay", "--input-encoding=utf8", "d.csv", "6", "-3"}, {{"d.csv", utf8_data}}, dos(sjis("漢字   12\n")), ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::captured_run run = run_captured(r.args, r.files);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(difference(run.output, r.output), "");
    EXPECT_EQ(run.errors, r.errors);
  }
}

// A data file whose first 64 KiB are ASCII, UTF-8 after them: ASCII decides
// nothing, the first bytes beyond it do.
TEST(found_encodings_test, utf8_behind_more_ascii_than_the_sample)
{
  const std::string lines = testing::repeated("abcdefgh,1\n", 7000);  // 77,000 bytes of ASCII
  testing::captured_run run = run_captured({"gridlay", "--output-encoding=utf8", "d.csv", "10", ":", "1"},
                                           {{"d.csv", lines + "鈴木一郎,2\nlast,3\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(difference(run.output, dos(testing::repeated("abcdefgh  :1\n", 7000) + "鈴木一郎  :2\nlast      :3\n")), "");
  EXPECT_EQ(run.errors, "");
}

// A data file that begins as UTF-8 and holds bytes further on that are not:
// each piece is "?" as in any UTF-8 file, and the one line that counts them
// names the line of the first.
TEST(found_encodings_test, bytes_that_are_not_utf8_after_the_sample)
{
  const std::string lines = testing::repeated("漢字,1\n", 8000);  // 80,000 bytes, more than the sample
  testing::captured_run run =
      run_captured({"gridlay", "d.csv", "6", "-1"}, {{"d.csv", lines + sjis("漢字,2\n") + "\xFF,3\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(difference(run.output, dos(testing::repeated("漢字  1\n", 8000) + "????  2\n?     3\n")), "");
  EXPECT_EQ(run.errors,
            "gridlay: 5 pieces of invalid UTF-8 were read as ? (the first in line 8001 of the data file, field 1)\n");
}

// Under standard reading a record whose quoted item holds a line break is
// named by the line it begins on.
TEST(found_encodings_test, a_loss_is_placed_at_the_line_its_record_begins_on)
{
  testing::captured_run run = run_captured({"gridlay", "--output-encoding=sjis", "--csv", "d.csv", "4", "4"},
                                           {{"d.csv", "x,y\n\uae40,\"a\nb\nc\"\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.errors.find("(the first in line 2 of the data file, field 1)"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace gridlay
