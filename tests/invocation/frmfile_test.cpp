/*
 * Drives the program in-process on layout files held in memory and checks which arguments each
 * layout turns into. Most cases go through run_layout, whose run stops on a missing data file, so
 * that the debug lines listing the built arguments can be cut out by list_lines and compared with
 * what expected_lines composes. Other cases check the error reports at the limits and the debug
 * level argument. The last one prints a real table from a layout and from the equivalent command
 * line and wants the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invocation/invocation.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::captured_run;
using testing::dos;
using testing::error_report;
using testing::escaped;
using testing::repeated;
using testing::run_captured;
using testing::sjis;

using arguments = std::vector<std::string>;

// Lines with the first tag show the list built from the layout. The second tag serves only as the
// end mark: the first line that carries it closes the stretch list_lines cuts out.
constexpr std::string_view args_for_tag = "**debug-print**args for gridlaym :#";
constexpr std::string_view args_of_tag = "**debug-print**args of gridlaym :#";

// Runs layout-file mode on a layout file with the debug level 1 and a data
// file that does not exist: the run ends right after the argument pass, and
// the "args for gridlaym" lines show the list built from the layout file.
captured_run run_layout(const std::string& layout, const std::string& data_name = "nodata.csv")
{
  // Only l.frm is put among the memory files, so whatever data_name says is not found. The "+1"
  // has to stand between the data file's name and the layout file's name.
  return run_captured({"gridlay", data_name, "+1", "l.frm"}, {{"l.frm", layout}});
}

// The "args for gridlaym" lines of a run, as the output has them.
std::string list_lines(const std::string& output)
{
  std::size_t from = output.find(args_for_tag);
  std::size_t to = output.find(args_of_tag);
  // Without this check, a missing first tag would make substr throw, and tags in the wrong order
  // would wrap the length to a huge number. The text returned instead equals no expected list, so
  // the comparison fails and shows the whole output.
  if (from == std::string::npos || to == std::string::npos || to < from)
    return "(no list in: " + escaped(output) + ")";
  return output.substr(from, to - from);
}

// The lines that a list of generated arguments gives.
std::string expected_lines(const arguments& generated, const std::string& data_name = "nodata.csv")
{
  // The program's name and the data file's name hold numbers 0 and 1, so generated arguments count
  // from 2: for {"/K"} the last line is number 2 with '/K'.
  arguments list{"gridlay", data_name};
  list.insert(list.end(), generated.begin(), generated.end());
  std::string lines;
  for (std::size_t j = 0; j < list.size(); ++j)
    lines += std::string(args_for_tag) + std::to_string(j) + "# '" + list[j] + "'\n";
  return dos(lines);
}

// Repeats the whole part in order, count times; a count of 0 gives an empty list.
arguments repeated_list(const arguments& part, std::size_t count)
{
  arguments out;
  for (std::size_t i = 0; i < count; ++i)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Widths, literals and options come out in line order, while the names are held back and joined
// into one /T at the end. A data field without a name leaves an empty place, as in "/Ta,,c"; when
// no field has a name there is no /T. The number after /G is that of the next data field, and
// literals do not count: after 10, " " and 20 the marker gives /G3.
TEST(frmfile_test, what_a_line_becomes)
{
  struct row {
    const char* name;
    std::string layout;
    arguments generated;
  };
  // Some rows turn on a single byte. In "10Name" the N is taken as the kind letter, which leaves
  // "ame" as the name. In "1-2 z" the digits stop at the minus sign, so "-2 z" becomes the name of
  // the second field. The 300-byte line comes back as two literals of 255 and 45 bytes, because
  // the rest of an overlong line is treated as a line of its own.
  const row rows[] = {
      {"blank lines, blanks and comments give nothing", "\n  \n\t\n" + sjis(u8"　\n; comment\n \t;x\n"), {}},
      {"an option line", "/K\n", {"/K"}},
      {"an option line keeps its blanks", "  /H  title  \n", {"/H  title  "}},
      {"a width and an unquoted name", sjis(u8"10 氏名\n"), {"10", sjis(u8"/T氏名")}},
      {"a width and a quoted name", sjis(u8"10 \"氏名\"\n"), {"10", sjis(u8"/T氏名")}},
      {"a quoted name, then an option", sjis(u8"10 \"氏名\"/H 表題\n"), {"10", sjis(u8"/H 表題"), sjis(u8"/T氏名")}},
      {"the kind letter keeps its case", "10c2 a\n-8N1 b\n12C c\n", {"10c2", "-8N1", "12C", "/Ta,b,c"}},
      {"a name right after the width", "10Name\n", {"10N", "/Tame"}},
      {"a letter other than C or N starts the name", "12x3 y\n", {"12", "/Tx3 y"}},
      {"only digits follow the first byte", "-\n1-2 z\n", {"-", "1", "/T,-2 z"}},
      {"an unquoted name keeps blanks before a comment", "10 Name ;comment\n", {"10", "/TName "}},
      {"an unquoted name ends at a TAB", "10 Name\tignored /K\n", {"10", "/TName"}},
      {"an unquoted name takes a slash", "10 a/K\n", {"10", "/Ta/K"}},
      {"a full-width space before the name", sjis(u8"\t10　姓 名\n"), {"10", sjis(u8"/T姓 名")}},
      {"a quoted name with a quote and a semicolon", "10 \"a\"\"b;c\"\n", {"10", "/Ta\"b;c"}},
      {"an empty quoted name is no name", "10 \"\"\n20 \"\"\"x\"\n", {"10", "20"}},
      {"names for the first and third field only", "10 a\n20\n30 c\n", {"10", "20", "30", "/Ta,,c"}},
      {"a name for the second field only", "10\n20 b\n", {"10", "20", "/T,b"}},
      {"an unquoted literal takes the whole rest", sjis(u8"： ;no comment \n"), {sjis(u8"： ;no comment ")}},
      {"a quoted literal stops at its quote", "\"|\" rest /K\n", {"|"}},
      {"a quoted literal, then an option", "\"|\"/K\n", {"|", "/K"}},
      {"a quoted literal beginning with a digit", "\"12\"\n\"/N\"\n", {"12", "/N"}},
      {"an unterminated quoted literal", "\"ab\n", {"ab"}},
      {"a group marker before the third data field", "10 a\n\" \"\n20 b\n* 30 c\n",
       {"10", " ", "20", "/G3", "30", "/Ta,b,c"}},
      {"a group marker alone gives an empty literal", "*\n", {"/G1", ""}},
      {"a group marker before a comment gives it as a literal", "10\n* ;note\n", {"10", "/G2", ";note"}},
      {"a group marker before a quoted literal and an option", "*\"-\"/K\n", {"/G1", "-", "/K"}},
      {"CR LF line ends", dos("/K\n10 a\n\"|\"\n20 b\n"), {"/K", "10", "|", "20", "/Ta,b"}},
      {"a last line without LF", "10 a\n20 b", {"10", "20", "/Ta,b"}},
      {"a lead byte last before the LF stands alone", "ab\x82\ncd\x82", {"ab\x82", "cd\x82"}},
      {"a line over 255 bytes is read in pieces", repeated("x", 300) + "\n", {repeated("x", 255), repeated("x", 45)}},
      {"a literal of 255 bytes is kept whole", repeated("L", 255), {repeated("L", 255)}},
      {"an option line over 99 bytes is kept whole", "/H" + repeated("t", 200) + "\n", {"/H" + repeated("t", 200)}},
      {"a digit run over 99 bytes is kept whole", repeated("1", 120) + "\n", {repeated("1", 120)}},
      {"joined names over 255 bytes are kept whole",
       "10 " + repeated("a", 200) + "\n10 " + repeated("b", 200) + "\n10 \"" + repeated("c", 200) + "\"\n",
       {"10", "10", "10", "/T" + repeated("a", 200) + "," + repeated("b", 200) + "," + repeated("c", 200)}},
      {"more than 58 generated arguments", repeated("*10 n\n", 30),
       [] {
         // Each of the 30 lines gives two arguments, /G with the field's number and the width,
         // which makes 60; the joined names add one more, 61 in all. The name list is 29 times
         // "n," and a last "n", so no comma trails.
         arguments list;
         for (int k = 1; k <= 30; ++k) {
           list.push_back("/G" + std::to_string(k));
           list.push_back("10");
         }
         list.push_back("/T" + repeated("n,", 29) + "n");
         return list;
       }()},
      {"59 data fields", repeated("1\n", 59), repeated_list({"1"}, 59)},
      {"66 arguments after a field line", repeated("!\n", 66), repeated_list({"!"}, 66)},
      {"256 arguments from option lines", repeated("/N\n", 256), repeated_list({"/N"}, 256)},
  };
  for (const row& r : rows) {
    // The status is not checked here, since the missing data file makes every one of these runs
    // fail after the list has been shown.
    captured_run run = run_layout(r.layout);
    EXPECT_EQ(escaped(list_lines(run.output)), escaped(expected_lines(r.generated))) << r.name;
  }
}

// The limit rows stand one step past the largest accepted cases of what_a_line_becomes: 60 data
// fields against 59, 67 arguments after a field line against 66, and 257 from option lines against
// 256. A change to a limit has to move both rows. With "*1" each line adds two arguments, so 33
// lines reach 66 and the 34th makes 68, while the 34 fields are still well below their own limit.
TEST(frmfile_test, errors)
{
  struct row {
    const char* name;
    arguments args;  // after the program's name
    std::string layout;
    std::string output;
  };
  const std::string layout = "10\n";
  const row rows[] = {
      {"a missing layout file", {"data.csv", "none.frm"}, layout,
       error_report(text_of(message::frm_missing), "none.frm")},
      {"a missing layout file after a debug level", {"data.csv", "+0", "none.frm"}, layout,
       error_report(text_of(message::frm_missing), "none.frm")},
      {"a debug level as the last argument", {"data.csv", "+1"}, layout,
       error_report(text_of(message::frm_missing), "")},
      {"an empty layout file name", {"data.csv", ""}, layout, error_report(text_of(message::frm_missing), "")},
      {"a 60th data field", {"data.csv", "l.frm"}, repeated("1\n", 60),
       error_report(text_of(message::too_many_frm_fields), "l.frm")},
      {"67 arguments after a field line", {"data.csv", "l.frm"}, repeated("!\n", 67),
       error_report(text_of(message::too_many_frm_fields), "l.frm")},
      {"a group marker taking the count over 66", {"data.csv", "l.frm"}, repeated("*1\n", 34),
       error_report(text_of(message::too_many_frm_fields), "l.frm")},
      {"257 arguments from option lines", {"data.csv", "l.frm"}, repeated("/N\n", 257),
       error_report(text_of(message::too_many_frm_fields), "l.frm")},
  };
  for (const row& r : rows) {
    arguments args{"gridlay"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    // An empty data.csv is supplied so that no report can come from a missing data file. l.frm is
    // there in every row, and the rows about a missing layout simply name something else.
    captured_run run = run_captured(args, {{"l.frm", r.layout}, {"data.csv", ""}});
    EXPECT_EQ(run.status, 1) << r.name;
    // The whole output is compared, so these runs must print the report and nothing before it,
    // even where "+1" asks for debug lines.
    EXPECT_EQ(escaped(run.output), escaped(r.output)) << r.name;
  }
}

// The number behind the plus sign may have a blank or zeros before it and other text after it: "+
// 2" and "+01x" both switch the lines on. No number, zero and a negative number leave them off.
TEST(frmfile_test, debug_level_argument)
{
  struct row {
    const char* argument;
    bool lines;  // whether the layout's debug lines appear
  };
  static const row rows[] = {
      {"+1", true}, {"+ 2", true}, {"+01x", true}, {"+", false}, {"+0", false}, {"+-1", false}, {"+65537", true},
  };
  for (const row& r : rows) {
    captured_run run = run_captured({"gridlay", "nodata.csv", r.argument, "l.frm"}, {{"l.frm", "10\n"}});
    EXPECT_EQ(run.status, 1) << r.argument;
    // The comparison with 0 requires the debug line to open the output. The layout line is shown
    // with its own line end inside the quotes, which is why CR LF appears twice.
    bool has_lines = run.output.find("**debug-print**frmfile :#1# '10\r\n'\r\n") == 0;
    EXPECT_EQ(has_lines, r.lines) << r.argument << ": " << escaped(run.output);
    std::string report = error_report(text_of(message::file_missing), "nodata.csv");
    // Whether or not debug lines came first, the run goes on to look for the data file, so the
    // report has to be the end of the output.
    EXPECT_TRUE(run.output.ends_with(report)) << r.argument << ": " << escaped(run.output);
  }
}

// "/K" would be an option anywhere later in the arguments, but as argument 1 it keeps its place in
// the list and is not moved or dropped.
TEST(frmfile_test, argument_one_is_taken_whatever_it_looks_like)
{
  captured_run run = run_layout("10 a\n", "/K");
  EXPECT_EQ(escaped(list_lines(run.output)), escaped(expected_lines({"10", "/Ta"}, "/K")));
}

TEST(frmfile_test, layout_file_and_command_line_give_the_same_table)
{
  const std::string layout = sjis(
      u8"; 社員名簿\n"
      u8"/H 社員名簿\n"
      u8"/K\n"
      u8"*10 部署\n"
      u8"10 \"氏名\"\n"
      u8"\" | \"\n"
      u8"-6 内線  ; 右寄せ\n");
  const std::string data = dos(sjis(
      u8"営業部,鈴木一郎,1201\n"
      u8"営業部,佐藤花子,1202\n"
      u8"総務部,田中太郎,3001\n"));
  captured_run from_file = run_captured({"gridlay", "staff.csv", "staff.frm"}, {{"staff.frm", dos(layout)}, {"staff.csv", data}});
  // This is the layout written out by hand. The comment line gives nothing, "*10" becomes /G1 and
  // 10, and the three names are joined at the end. The last name keeps the two blanks that stand
  // before the semicolon in the layout, so /T ends in two blanks as well.
  captured_run from_line = run_captured(
      {"gridlay", "staff.csv", sjis(u8"/H 社員名簿"), "/K", "/G1", "10", "10", " | ", "-6", sjis(u8"/T部署,氏名,内線  ")},
      {{"staff.csv", data}});
  EXPECT_EQ(from_file.status, 0);
  EXPECT_EQ(from_line.status, 0);
  EXPECT_EQ(escaped(from_file.output), escaped(from_line.output));
  // Equal outputs alone would also be satisfied by two empty ones; a name from the data shows that
  // rows were really printed.
  EXPECT_NE(from_file.output.find(sjis(u8"鈴木一郎")), std::string::npos) << "the table was printed";
}

}  // namespace
}  // namespace gridlay
