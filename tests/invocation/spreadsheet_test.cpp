// Spreadsheet files as a run reads them: the word on standard error when the
// layout reads more items a record than the data file's lines hold, and the
// columns chosen by --columns.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "invocation/invocation.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::escaped;
using testing::run_captured;
using testing::sjis;

TEST(spreadsheet_test, a_layout_wider_than_the_first_line_is_named_on_standard_error)
{
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string data;
    std::string errors;  // standard error, whole
  };
  const std::string first = "gridlay: the layout reads 3 items a record, and the data file's first line holds 2";
  const std::string header = "gridlay: the layout reads 3 items a record, and the data file's header line holds 2";
  const std::string classic = "; records therefore take more than one line\n";
  const std::string standard = "; the items a line lacks are empty\n";
  const row rows[] = {
      {"classic", {"d", "2", "2", "2"}, "a,b\nc,d\n", first + classic},
      {"classic, the file ends in the first record", {"d", "2", "2", "2"}, "a,b\n", first + classic},
      {"--csv", {"--csv", "d", "2", "2", "2"}, "a,b\nc,d,e\n", first + standard},
      {"--tsv under --header", {"--tsv", "--header", "d", "2", "2", "2"}, "a\tb\nc\td\te\n", header + standard},
      {"classic under --header", {"--header", "d", "2", "2", "2"}, "a,b\nc,d,e\n", header + classic},
      {"only the first line counts", {"--csv", "d", "2", "2", "2"}, "a,b,c\nd\n", ""},
      {"a quoted line break is no line end", {"--csv", "d", "2", "2", "2"}, "\"a\nb\",c,d\n", ""},
      {"a layout no wider than the line", {"d", "2", "2"}, "a,b,c\n", ""},
      {"an empty file", {"--csv", "d", "2", "2", "2"}, "", ""},
  };
  for (const row& r : rows) {
    std::vector<std::string> args{"gridlay"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    testing::captured_run run = run_captured(args, {{"d", r.data}});
    EXPECT_EQ(run.status, 0) << r.name;
    EXPECT_EQ(run.errors, r.errors) << r.name << ": " << escaped(run.output);
  }
}

TEST(spreadsheet_test, columns_chosen_by_name_or_number)
{
  struct row {
    const char* name;
    std::vector<std::string> args;  // behind "gridlay"; the data file is d
    std::string data;
    std::string table;  // with LF line ends
  };
  const std::string data = "id,name,amount\n1,apple,100\n2,\"pear\nwilliams\",2500\n";
  const row rows[] = {
      {"names of the header line, in the order given", {"--csv", "--header", "--columns=amount,id", "d", "-6", "|", "2"}, data,
       "\n   100|1\n  2500|2\n"},
      {"column numbers from 1, a column twice", {"--csv", "--columns=3,1,3", "d", "-6", "2", "-6"}, data,
       "amountidamount\n   1001    100\n  25002   2500\n"},
      {"a name with the blanks around it dropped, a number under --header", {"--csv", "--header", "--columns= name ,1", "d", "8", "2"},
       data, "\napple   1\npear    2\nwilliams\n"},
      {"a column the line lacks is empty", {"--csv", "--columns=4,1", "d", "2", "2"}, "a,b,c,d\ne\n", "d a\n  e\n"},
      {"the classic reading reads records over lines up to the last column",
       {"--columns=3,1", "d", "2", "2"}, "a,b\nc,d\ne\n", "c a\n"},
  };
  for (const row& r : rows) {
    std::vector<std::string> args{"gridlay"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    testing::captured_run run = run_captured(args, {{"d", r.data}});
    EXPECT_EQ(run.status, 0) << r.name << ": " << run.errors;
    // Behind the headings, where the header gives them.
    EXPECT_TRUE(run.output.ends_with(dos(r.table))) << r.name << ": " << escaped(run.output);
  }
}

// Windows hands the program its arguments in its code page (here
// Shift-JIS) and the system gives them in UTF-8 beside them: under --utf8
// the names of --columns are those of the UTF-8 arguments, as the other
// arguments are.
TEST(spreadsheet_test, columns_named_in_the_utf8_arguments_the_system_gives)
{
  const std::vector<std::string> utf8 = {"gridlay", "--utf8", "--header", "--columns=単価,品名", "d", "-4", "|", "6"};
  std::vector<std::string> code_page = utf8;
  code_page[3] = sjis(code_page[3]);
  std::vector<const char*> argv;
  std::vector<const char*> utf8_argv;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    argv.push_back(code_page[i].c_str());
    utf8_argv.push_back(utf8[i].c_str());
  }
  argv.push_back(nullptr);
  const memory_file files[] = {{"d", "品名,単価\nりんご,120\n"}};
  std::string output;
  std::string errors;
  run_environment environment;
  environment.fixed_date = true;
  environment.output.capture = &output;
  environment.output.error_capture = &errors;
  environment.locale_charset = run_environment::charset::other;
  environment.files = files;
  environment.utf8_arguments = utf8_argv;
  EXPECT_EQ(run_gridlay(static_cast<int>(utf8.size()), argv.data(), environment), 0) << errors;
  EXPECT_TRUE(output.ends_with(dos(" 120|りんご\n"))) << escaped(output);
}

TEST(spreadsheet_test, columns_with_a_layout_file_and_the_header_names_as_headings)
{
  const std::string data = sjis("品名,単価,数量\nりんご,120,3\n");
  testing::captured_run run =
      run_captured({"gridlay", "--csv", "--header", sjis("--columns=数量,品名"), "d", "l"}, {{"d", data}, {"l", "-4\n\"|\"\n6\n/N\n"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(run.output.starts_with(sjis("数量"))) << escaped(run.output);
  EXPECT_NE(run.output.find(sjis("   3|りんご")), std::string::npos) << escaped(run.output);
}

TEST(spreadsheet_test, columns_that_name_no_column_end_the_run_before_anything_is_written)
{
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
  };
  const std::string pointer = "; gridlay --help lists the options\n";
  const row rows[] = {
      {"an unknown name lists the header's names", {"--csv", "--header", "--columns=id,amout", "d", "5", "5"},
       "gridlay: no column 'amout' in the header line; its names: id, name, amount" + pointer},
      {"a name without --header", {"--csv", "--columns=id", "d", "5", "5"},
       "gridlay: no column 'id': without --header, --columns takes column numbers from 1" + pointer},
      {"column 0", {"--columns=0", "d", "5", "5"}, "gridlay: no column '0': columns are numbered from 1 to 99999" + pointer},
      {"an empty entry", {"--columns=1,,2", "d", "5", "5"},
       "gridlay: no column '': without --header, --columns takes column numbers from 1" + pointer},
      {"with --make-layout", {"--header", "--columns=x", "--make-layout", "d"},
       "gridlay: no column 'x' in the header line; its names: id, name, amount" + pointer},
  };
  for (const row& r : rows) {
    std::vector<std::string> args{"gridlay"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    testing::captured_run run = run_captured(args, {{"d", "id,name,amount\n1,a,2\n"}});
    EXPECT_EQ(run.status, 2) << r.name;
    EXPECT_EQ(run.output, "") << r.name;
    EXPECT_EQ(run.errors, r.errors) << r.name;
  }
}

TEST(spreadsheet_test, a_layout_made_of_columns_chosen)
{
  testing::captured_run run = run_captured({"gridlay", "--csv", "--header", "--columns=amount,name", "--make-layout", "d"},
                                           {{"d", "id,name,amount\n1,apple,100\n2,pear,2500\n"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find(sjis("; 使い方: gridlay --header --csv --columns=amount,name d このファイル\r\n")),
            std::string::npos)
      << escaped(run.output);
  EXPECT_NE(run.output.find(sjis("\r\n-6 amount\t; 数値: 右寄せ, 最長 4 バイト\r\n\"|\"\t; 区切り\r\n5 name\t; 最長 5 バイト\r\n")),
            std::string::npos)
      << escaped(run.output);
}

// Without a header line, a column chosen by number keeps the number it has
// in the file in its default name (and so in the headings of the data
// file alone, which is laid out by the same layout).
TEST(spreadsheet_test, columns_chosen_by_number_keep_their_numbers_in_the_default_names)
{
  testing::captured_run run =
      run_captured({"gridlay", "--csv", "--columns=3,1", "--make-layout", "d"}, {{"d", "1,apple,100\n2,pear,2500\n"}});
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::size_t third = run.output.find(sjis(" 項目3\t"));
  const std::size_t first = run.output.find(sjis(" 項目1\t"));
  EXPECT_NE(third, std::string::npos) << escaped(run.output);
  EXPECT_LT(third, first) << escaped(run.output);
  EXPECT_EQ(run.output.find(sjis("項目2")), std::string::npos) << escaped(run.output);
}

// The data file alone: the table that the layout --make-layout makes gives,
// in one run, and a line on standard error that says how to get the layout.
TEST(spreadsheet_test, the_data_file_alone_is_laid_out_as_make_layout_would)
{
  struct row {
    const char* name;
    std::vector<std::string> options;  // before the data file's name
    std::string data;
    std::string reading;  // the reading options the made layout is used with
  };
  const std::string invoice = sjis("品名,単価,数量,備考\nりんご,120,3,\"赤い\n甘い\"\n梨,98,12,\"大玉, 二箱\"\n");
  const row rows[] = {
      {"a spreadsheet's CSV is read as --csv reads it", {}, invoice, "--csv"},
      {"with --header the header names the columns", {"--header"}, invoice, "--header --csv"},
      {"TABs and no comma on the first line: --tsv", {"--header"}, "a\tb\n1\t2,5\n", "--header --tsv"},
      {"TABs and a comma on the first line: --csv", {}, "a\tb,c\n1,2\n", "--csv"},
      {"a reading option given is kept", {"--tsv"}, "a,b\tc\n", "--tsv"},
      {"columns chosen", {"--header", sjis("--columns=数量,品名")}, invoice, "--header --csv"},
      {"an empty file", {}, "", "--csv"},
  };
  for (const row& r : rows) {
    for (const std::string name : {"d", "-"}) {
      SCOPED_TRACE(std::string(r.name) + " (" + name + ")");
      std::vector<std::string> automatic{"gridlay"};
      automatic.insert(automatic.end(), r.options.begin(), r.options.end());
      automatic.push_back(name);
      // The layout made as the line on standard error says, and used as its
      // usage comment says.
      std::vector<std::string> with_layout{"gridlay"};
      std::string columns;
      for (std::size_t from = 0, blank; from < r.reading.size(); from = blank + 1) {
        blank = std::min(r.reading.find(' ', from), r.reading.size());
        with_layout.push_back(r.reading.substr(from, blank - from));
      }
      for (const std::string& option : r.options) {
        if (option.starts_with("--columns")) {
          with_layout.push_back(option);
          columns = option + " ";
        }
      }
      std::vector<std::string> make = with_layout;
      make.push_back("--make-layout");
      make.push_back(name);
      const testing::captured_run made = run_captured(make, {{name, r.data}});
      ASSERT_EQ(made.status, 0) << made.errors;
      with_layout.push_back(name);
      with_layout.push_back("l");
      const testing::captured_run want = run_captured(with_layout, {{name, r.data}, {"l", made.output}});
      const testing::captured_run got = run_captured(automatic, {{name, r.data}});
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(escaped(got.output), escaped(want.output));
      EXPECT_EQ(got.errors, "gridlay: laid out as --make-layout would; the layout to edit: gridlay --make-layout " +
                                r.reading + " " + columns + name + " > layout.frm\n");
    }
  }
}

// --make-layout writes none of the lines it measures: a line with more
// different characters beyond Shift-JIS than a run has codes for at once
// (a thousand Hangul syllables) loses nothing that is written, so no loss
// is reported.
TEST(spreadsheet_test, a_made_layout_reports_no_loss_in_lines_it_does_not_write)
{
  std::string line;
  for (char32_t c = 0xAC00; c < 0xAC00 + 1000; ++c)
    line += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))};
  const testing::captured_run made =
      run_captured({"gridlay", "--header", "--csv", "--make-layout", "d"}, {{"d", "name\n" + line + "\n"}});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.errors.find("without a Shift-JIS form"), std::string::npos) << made.errors;
}

// The command on standard error is pasted into a shell: a name the shell
// would part or read otherwise is quoted.
TEST(spreadsheet_test, the_command_to_edit_the_layout_quotes_the_name_for_the_shell)
{
  struct row {
    std::string name;
    std::string word;  // as the line writes it
  };
#if defined(_WIN32)
  const row rows[] = {{"sales.csv", "sales.csv"}, {"Sales 2024.csv", "\"Sales 2024.csv\""}, {"it's.csv", "\"it's.csv\""}};
#else
  const row rows[] = {{"sales.csv", "sales.csv"}, {"Sales 2024.csv", "'Sales 2024.csv'"}, {"it's.csv", "'it'\\''s.csv'"}};
#endif
  for (const row& r : rows) {
    const testing::captured_run run = run_captured({"gridlay", r.name}, {{r.name, "a,b\n"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "gridlay: laid out as --make-layout would; the layout to edit: gridlay --make-layout --csv " +
                              r.word + " > layout.frm\n");
  }
}

#if !defined(_WIN32)
// A pipe named as the data file (a shell's <(command)) cannot be read again
// by its name: it is read twice through a copy, as standard input is.
TEST(spreadsheet_test, a_pipe_named_as_the_data_file_is_read_twice_through_a_copy)
{
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string data = "a,b\nc,d\n";
  ASSERT_EQ(::write(ends[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(ends[1]);
  const std::vector<std::string> args = {"gridlay", "--csv", "/dev/fd/" + std::to_string(ends[0])};
  std::vector<const char*> argv;
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::string output;
  std::string errors;
  run_environment environment;  // no memory files: the file system's
  environment.fixed_date = true;
  environment.output.capture = &output;
  environment.output.error_capture = &errors;
  environment.locale_charset = run_environment::charset::other;
  EXPECT_EQ(run_gridlay(static_cast<int>(args.size()), argv.data(), environment), 0) << errors;
  ::close(ends[0]);
  // Each column as wide as its name, 項目1.
  EXPECT_NE(output.find("a    |b\r\n"), std::string::npos) << escaped(output);
  EXPECT_NE(output.find("c    |d\r\n"), std::string::npos) << escaped(output);
}
#endif

TEST(spreadsheet_test, digits_grouped_in_right_aligned_fields)
{
  const std::string data = "a,9600,9600\nb,-1234567.5,12\nc,\"1,234\",x12345\n";
  testing::captured_run run = run_captured({"gridlay", "--csv", "--group-digits", "d", "2", "-12", "|", "6"}, {{"d", data}});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(escaped(run.output), escaped(dos("a        9,600|9600\nb -1,234,567.5|12\nc        1,234|x12345\n")));

  // A made layout leaves room for the commas, and its usage comment asks
  // for them again; so does the automatic layout.
  testing::captured_run made =
      run_captured({"gridlay", "--csv", "--group-digits", "--make-layout", "d"}, {{"d", "1234567\n12\n"}});
  EXPECT_NE(made.output.find(sjis("\r\n-9 項目1\t; 数値: 右寄せ, 最長 9 バイト\r\n")), std::string::npos)
      << escaped(made.output);
  EXPECT_NE(made.output.find(sjis("; 出力の指定も: gridlay --csv --group-digits d このファイル")), std::string::npos)
      << escaped(made.output);
  testing::captured_run automatic = run_captured({"gridlay", "--csv", "--group-digits", "d"}, {{"d", "1234567\n12\n"}});
  EXPECT_NE(automatic.output.find("\r\n1,234,567\r\n"), std::string::npos) << escaped(automatic.output);
  EXPECT_NE(automatic.errors.find("gridlay --make-layout --csv --group-digits d > layout.frm"), std::string::npos)
      << automatic.errors;
}

}  // namespace
}  // namespace gridlay
