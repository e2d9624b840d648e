#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "support/expect_report.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::escaped;
using testing::repeated;
using testing::sjis;

// The argument pass and the table build of one run, over args (program name
// first), with debug_level 0. The arguments must outlive the checks: the
// table holds views of them.
void build_from(const std::vector<std::string>& args)
{
  // reset_settings keeps the debug level, so it is set apart. Settings and field table are global,
  // and each build has to clear what the one before it left.
  set_debug_level(0);
  reset_settings();
  reset_fields();
  std::vector<const char*> argv;
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  apply_arguments(static_cast<int>(argv.size()), argv.data());
}

// One field as expected, rendered as text so that a whole table compares at once.
struct expected_field {
  bool literal;
  i16 width;
  unsigned char kind_letter;
  i16 reduction_level;
  std::string text;  // literal: its text; data: its heading
};
// A right-aligned field has a negative width, and kind 0 stands for no letter.
expected_field data(i16 width, unsigned char kind = 0, i16 level = 0, std::string heading = "")
{
  return {false, width, kind, level, std::move(heading)};
}
expected_field literal(i16 width, std::string text) { return {true, width, 0, 0, std::move(text)}; }

std::string render(const expected_field& f)
{
  if (f.literal)
    return "literal " + std::to_string(f.width) + " '" + escaped(f.text) + "'";
  std::string kind = f.kind_letter == 0 ? "none" : escaped(std::string(1, static_cast<char>(f.kind_letter)));
  return "data " + std::to_string(f.width) + " " + kind + " " + std::to_string(f.reduction_level) + " '" +
         escaped(f.text) + "'";
}

// Turns the real field into an expected_field first, so that both sides pass through one formatter
// and differ only where the contents do.
std::string render(const field& f)
{
  if (f.is_literal) {
    EXPECT_EQ(f.heading, "") << "a literal has no heading";
    return render(literal(f.width, std::string(f.literal_text)));
  }
  return render(data(f.width, f.kind_letter, f.reduction_level, std::string(f.heading)));
}

TEST(layout_fields_test, field_specifications)
{
  struct row {
    std::string name;
    std::vector<std::string> args;  // after the program name and the data file name
    std::vector<expected_field> fields;
    i16 data_count;
    i16 total_width;
  };
  static const std::string box = sjis(u8"━━");
  static const std::string long_literal = repeated("L", 150);
  // The total adds magnitudes: 10 + 1 + 12 = 23 in the first row, 5 x 12 + 8 + 3 = 71 in the
  // second. A leading ! is dropped from a literal's text but counted in its width, so !10 is 3
  // wide with the text 10. 65546 keeps its low 16 bits, 65546 - 65536 = 10. Headings skip literals
  // and go to the data fields in order, and /Tx,y also names fields given before it.
  static const row rows[] = {
      {"data, literal, right-aligned cut data",
       {"10", "|", "-12C"},
       {data(10), literal(1, "|"), data(-12, 'C')},
       2,
       23},
      {"the forms of the help screen",
       {"12", "12C", "12c", "12N2", "12C3", "-8C1", "ABC"},
       {data(12), data(12, 'C'), data(12, 'C'), data(12, 'N', 2), data(12, 'C', 3), data(-8, 'C', 1),
        literal(3, "ABC")},
       6,
       71},
      {"any kind letter takes a level", {"12x3", "12n2", "12N"}, {data(12, 'X', 3), data(12, 'N', 2), data(12, 'N')}, 3, 36},
      {"a minus inside the leading run", {"12-3"}, {data(12)}, 1, 12},
      {"a minus alone is a data field of width 0", {"/Tname", "-", "5"}, {data(0, 0, 0, "name"), data(5)}, 2, 5},
      {"a minus and a letter", {"-x5"}, {data(0, 'X', 5)}, 1, 0},
      {"a width in its low 16 bits", {"65546"}, {data(10)}, 1, 10},
      {"literals",
       {"!", "!10", "+5", "", box, "\xB1", long_literal},
       {literal(1, ""), literal(3, "10"), literal(2, "+5"), literal(0, ""), literal(4, box), literal(1, "\xB1"),
        literal(150, long_literal)},
       0,
       161},
      {"a full-width digit is no digit", {sjis(u8"１２")}, {literal(4, sjis(u8"１２"))}, 0, 4},
      {"headings of the data fields only",
       {"/Ta,b", "10", "|", "20", "30"},
       {data(10, 0, 0, "a"), literal(1, "|"), data(20, 0, 0, "b"), data(30)},
       3,
       61},
      {"names given after the fields", {"10", "20", "/Tx,y"}, {data(10, 0, 0, "x"), data(20, 0, 0, "y")}, 2, 30},
      {"names beyond the data fields are unused", {"/Ta,b,c", "10"}, {data(10, 0, 0, "a")}, 1, 10},
      {"options between the fields", {"10", "/N", "20"}, {data(10), data(20)}, 2, 30},
      {"no field", {}, {}, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Built for each row and kept until its checks are done, as build_from requires.
    std::vector<std::string> args = {"gridlay", "data.csv"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    build_from(args);
    std::vector<std::string> actual, expected;
    for (i16 f = 0; f < field_table.field_count; ++f)
      actual.push_back(render(field_table.fields[static_cast<std::size_t>(f)]));
    for (const expected_field& f : r.fields)
      expected.push_back(render(f));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(field_table.data_count, r.data_count);
    EXPECT_EQ(field_table.total_width, r.total_width);
    EXPECT_EQ(data_file_name(), "data.csv");
  }
}

TEST(layout_fields_test, positional_arguments)
{
  static const std::string long_name = repeated("f", 150) + ".csv";
  // The program name alone: no data file name, no field.
  const std::vector<std::string> name_alone = {"gridlay", "/N"};
  // /N is an option and takes no positional place, so nothing is left to name the data file.
  build_from(name_alone);
  EXPECT_EQ(data_file_name(), "");
  EXPECT_EQ(field_table.field_count, 0);
  // A data file name longer than an entry's 99 bytes is kept whole.
  const std::vector<std::string> long_file = {"gridlay", "/N", long_name, "10"};
  build_from(long_file);
  EXPECT_EQ(data_file_name(), long_name);
  EXPECT_EQ(field_table.field_count, 1);
  // The empty argument is a positional argument too.
  const std::vector<std::string> empty_name = {"gridlay", "", "5"};
  build_from(empty_name);
  EXPECT_EQ(data_file_name(), "");
  EXPECT_EQ(field_table.field_count, 1);
  // The program name, the empty argument and 5 make three entries; dropping the empty one would
  // turn 5 into the data file name.
  EXPECT_EQ(argvv.count, 3u);
}

TEST(layout_fields_test, debug_lines_of_the_positional_arguments)
{
  // The /B option sets the level; only positional arguments after it get a line.
  testing::captured_run run = testing::run_captured({"gridlay", "data.csv", "10", "/B1", "|"}, {{"data.csv", ""}});
  EXPECT_EQ(run.status, 0);
  // The two lines number the same argument differently. In argv the | is index 4, after gridlay,
  // data.csv, 10 and /B1; argvv leaves the option out, which makes it index 3. The empty data file
  // adds no rows, so these lines are the whole output.
  std::string expected = dos("**debug-print**i & argv :#4# '|'\n"
                             "**debug-print**c & argvv :#3# '|'\n");
  EXPECT_EQ(escaped(run.output), escaped(expected));
}

TEST(layout_fields_test, field_errors_and_limits)
{
  struct row {
    std::string name;
    std::vector<std::string> args;  // after the program name
    std::string message;            // empty: accepted
    std::string context;
  };
  static const std::string too_many = sjis(u8"フィールドが多すぎる");
  static const std::string too_wide = sjis(u8"フィールド全長が長すぎる");
  static const std::string long_name = repeated("f", 150) + ".csv";
  auto fields = [](std::size_t count, std::string field_arg) { return std::vector<std::string>(count, field_arg); };
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  static const row rows[] = {
      {"60 fields", with({"data.csv"}, fields(60, "1")), "", ""},
      {"61 fields", with({"data.csv"}, fields(61, "1")), too_many, "data.csv"},
      {"61 fields of which a part are literals", with({"data.csv"}, with(fields(31, "2"), fields(30, "|"))), too_many,
       "data.csv"},
      {"an option error comes first", with(with({"data.csv"}, fields(61, "1")), {"/Wabc"}), sjis(u8"飾り文字が長すぎ"),
       ""},
      {"the options after the fields are applied first",
       with(with({"data.csv"}, fields(61, "1")), {"/V" + repeated("v", 21)}),
       sjis(u8"オプションパラメタが長すぎる"),
       ""},
      {"widths of 256", {"data.csv", "100", "100", "56"}, "", ""},
      {"widths of 257", {"data.csv", "100", "100", "57"}, too_wide, "data.csv"},
      {"a right-aligned width counts its magnitude", {"data.csv", "-100", "100", "57"}, too_wide, "data.csv"},
      {"a literal counts its bytes", {"data.csv", "100", "100", repeated("=", 57)}, too_wide, "data.csv"},
      {"a single field of 256", {"data.csv", "-256C", "!"}, too_wide, "data.csv"},
      {"the narrowest width", {"data.csv", "-32768", "1"}, too_wide, "data.csv"},
      {"a literal beyond the 16-bit range", {"data.csv", "1", repeated("=", 65537)}, too_wide, "data.csv"},
      {"a long data file name", {long_name, "200", "57"}, too_wide, long_name},
      {"too many fields before too wide", with({"data.csv"}, fields(61, "100")), too_many, "data.csv"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> args = {"gridlay"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    testing::expect_report(testing::run_captured(args, {{"data.csv", ""}}), r.message, r.context);
  }
}

}  // namespace
}  // namespace gridlay
