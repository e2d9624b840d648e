#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invocation/make_layout.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::escaped;
using testing::repeated;
using testing::run_captured;
using testing::sjis;

TEST(make_layout_test, what_reads_as_a_number)
{
  struct row {
    const char* item;
    bool number;
  };
  // A sign counts at the front only, so 2024-01-05 and 03-1234 are text. A point needs digits
  // after it but none before it: .5 passes, 1. does not. Blanks may stand around the number, not
  // inside it.
  static const row rows[] = {
      {"0", true},         {"120", true},      {"-35.5", true},   {"+7", true},       {"1,200", true},
      {"12,345,678", true}, {" 42 ", true},     {".5", true},      {"-.5", true},      {"007", true},
      {"", false},         {"-", false},       {"1.", false},     {"1.2.3", false},   {",12", false},
      {"12,", false},      {"1,,2", false},    {"2024-01-05", false}, {"03-1234", false}, {"12%", false},
      {"1 2", false},      {"１２", false},    {"¥100", false},   {"1e5", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(reads_as_number(sjis(r.item)), r.number) << r.item;
}

TEST(make_layout_test, widest_line_of_an_item)
{
  struct row {
    std::string item;
    std::size_t widest;
  };
  const row rows[] = {
      {"", 0},
      {"abc", 3},
      {"ab\ncdef\ng", 4},
      {"abcd\n", 4},
      {"\n\n", 0},
      {sjis("東京\n渋谷区"), 6},
      {"\x82\nab", 2},  // an LF is never a second byte: the lead byte stands alone
  };
  for (const row& r : rows)
    EXPECT_EQ(widest_line(r.item), r.widest) << escaped(r.item);
}

// The data field lines of the layout made for data, and the lines after
// them: everything behind the "/H" line, as the layout file holds it.
std::string field_lines(const std::vector<std::string>& options, const std::string& data)
{
  std::vector<std::string> args{"gridlay"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--make-layout");
  args.push_back("d");
  testing::captured_run run = run_captured(args, {{"d", data}});
  EXPECT_EQ(run.status, 0) << escaped(run.output) << run.errors;
  // The title line is /H with the data file's name, here d. The pattern is 2 + 3 + 2 = 7 bytes
  // long, and that is the 7 skipped below; another file name would change both.
  std::size_t title = run.output.find("\r\n/Hd\r\n");
  EXPECT_NE(title, std::string::npos) << escaped(run.output);
  return title == std::string::npos ? run.output : run.output.substr(title + 7);
}

TEST(make_layout_test, columns_as_the_layout_file_holds_them)
{
  // A separator is a literal field of its own, so n columns give 2n - 1 field lines.
  const std::string separator = sjis("\"|\"\t; 区切り\n");
  struct row {
    const char* name;
    std::vector<std::string> options;
    std::string data;
    std::string lines;  // with LF line ends
  };
  // A width covers the name and the widest item, within limits: 項目1 is 2 + 2 + 1 = 5 bytes and
  // gives 5 over one-byte items, the empty sixth name over q gives 2, and the 63-byte name gives
  // 40. That name is x and 31 two-byte characters, as a 32nd would make 65 bytes. Quotes appear
  // for a leading blank, a semicolon, a tab or an empty name, not for inner blanks or quotes.
  // Empty items do not stop a column from being numeric, which shows as a negative width.
  const row rows[] = {
      {"names that the reader takes unquoted, and those it needs quoted",
       {"--header", "--csv"},
       sjis("a b,\" lead\",\"x;y\",\"say \"\"hi\"\"\",\"t\tab\",\nq,q,q,q,q,q\n"),
       sjis("3 a b\t; 最長 1 バイト\n") + separator + sjis("5 \" lead\"\t; 最長 1 バイト\n") + separator +
           sjis("3 \"x;y\"\t; 最長 1 バイト\n") + separator + sjis("8 say \"hi\"\t; 最長 1 バイト\n") +
           separator + sjis("4 \"t\tab\"\t; 最長 1 バイト\n") + separator + sjis("2 \"\"\t; 最長 1 バイト\n")},
      {"a comma in a name becomes a full-width comma, a line break a blank",
       {"--header", "--csv"},
       sjis("\"yen, net\",\"two\nlines\"\na,b\n"),
       sjis("9 yen， net\t; 最長 1 バイト\n") + separator + sjis("9 two lines\t; 最長 1 バイト\n")},
      {"a long name is cut to 64 bytes of whole characters",
       {"--header"},
       "x" + sjis(repeated("名", 40)) + "\nz\n",
       "40 x" + sjis(repeated("名", 31)) + sjis("\t; 最長 1 バイト\n")},
      {"an empty column and one of numbers with empty items",
       {},
       "a,,1\nb,,\n",
       sjis("5 項目1\t; 最長 1 バイト\n") + separator + sjis("5 項目2\t; 項目はすべて空\n") + separator +
           sjis("-5 項目3\t; 数値: 右寄せ, 最長 1 バイト\n")},
      {"the widest line of an item under --csv",
       {"--csv"},
       "\"abcdef\nabcdefghij\nab\"\n",
       sjis("10 項目1\t; 最長 10 バイト\n")},
      {"the most items of any line make the columns",
       {},
       "a\nb,c,d\ne,f\n",
       sjis("5 項目1\t; 最長 1 バイト\n") + separator + sjis("5 項目2\t; 最長 1 バイト\n") + separator +
           sjis("5 項目3\t; 最長 1 バイト\n")},
      {"an empty file: one column",
       {},
       "",
       sjis("5 項目1\t; 項目はすべて空\n")},
  };
  for (const row& r : rows)
    EXPECT_EQ(escaped(field_lines(r.options, r.data)), escaped(dos(r.lines))) << r.name;
}

TEST(make_layout_test, a_wide_file_fits_one_table)
{
  // 45 columns of 60-byte items: 30 columns made, narrowed alike so that
  // they and 29 separators fit 256 bytes (30 x 7 + 29 = 239), the others
  // named in a comment.
  std::string line;
  for (int i = 0; i < 45; ++i)
    line += (i > 0 ? "," : "") + repeated("w", 60);
  std::string lines = field_lines({}, line + "\n");
  // A 31st column would need 31 + 30 = 61 fields, one over the limit of 60, which leaves 45 - 30 =
  // 15 columns for the closing comment. A width of 8 would give 30 x 8 + 29 = 269 bytes, over 256,
  // so 7 is the widest that fits.
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    if (i > 1)
      expected += sjis("\"|\"\t; 区切り\n");
    expected += "7 " + sjis("項目") + std::to_string(i) + sjis("\t; 最長 60 バイト: 7 バイトで折り返す\n");
  }
  expected += sjis("; ここから先の 15 項目は入らない: 表は 60 フィールドまで\n");
  EXPECT_EQ(escaped(lines), escaped(dos(expected)));

  // The layout runs as it stands.
  testing::captured_run made = run_captured({"gridlay", "--make-layout", "d"}, {{"d", line + "\n"}});
  // The layout made by the first run is handed over as file l, so its 59 fields and 239 bytes have
  // to pass the limits on a table, and its comments have to be accepted by the layout reader.
  testing::captured_run table = run_captured({"gridlay", "d", "l"}, {{"d", line + "\n"}, {"l", made.output}});
  EXPECT_EQ(table.status, 0) << escaped(table.output);
}

TEST(make_layout_test, written_in_the_data_files_encoding)
{
  struct row {
    std::vector<std::string> options;
    std::string data;
    std::string usage;  // the second line of the layout, as written
  };
  // The layout follows the input side alone: the first two rows read UTF-8 and expect a UTF-8
  // comment, the third reads Shift-JIS and expects Shift-JIS although its output encoding is utf8.
  const row rows[] = {
      {{"--utf8"}, "東京,12\n", "; 使い方: gridlay --utf8 d このファイル"},
      {{"--input-encoding=utf8"}, "東京,12\n", "; 使い方: gridlay --input-encoding=utf8 d このファイル"},
      {{"--output-encoding=utf8"}, sjis("東京,12\n"), sjis("; 使い方: gridlay d このファイル")},
  };
  for (const row& r : rows) {
    std::vector<std::string> args{"gridlay"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back("--make-layout");
    args.push_back("d");
    testing::captured_run run = run_captured(args, {{"d", r.data}});
    EXPECT_EQ(run.status, 0) << r.options[0];
    std::size_t second = run.output.find("\r\n") + 2;
    EXPECT_EQ(escaped(run.output.substr(second, run.output.find("\r\n", second) - second)), escaped(r.usage))
        << r.options[0];
  }
}

// The usage comment gives the reading options again, each encoding by the
// side it chose; the output options of the run, which the layout does not
// need but the table does, follow in a second usage comment.
TEST(make_layout_test, usage_comments_repeat_the_runs_options)
{
  struct row {
    std::vector<std::string> options;
    bool utf8_data;
    std::string usage;   // the second line, as written
    std::string third;   // the third line, as written
  };
  // Stands on the third line when no second usage comment is written, so finding it there shows
  // that the comment was left out.
  const std::string rules = sjis("; １レコードごとに罫線を引く");
  // The options come back in one fixed form, not as typed. --utf8 followed by
  // --output-encoding=sjis leaves UTF-8 on the input side only and is written
  // --input-encoding=utf8, while the two sides given separately as utf8 shrink to --utf8. In the
  // second row --header moves ahead of the output options.
  const row rows[] = {
      {{"--output-encoding=utf8"}, false, sjis("; 使い方: gridlay d このファイル"),
       sjis("; 出力の指定も: gridlay --output-encoding=utf8 d このファイル")},
      {{"--output-encoding=utf8", "--ambiguous-narrow", "--header"}, false,
       sjis("; 使い方: gridlay --header d このファイル"),
       sjis("; 出力の指定も: gridlay --header --output-encoding=utf8 --ambiguous-narrow d このファイル")},
      {{"--utf8", "--output-encoding=sjis"}, true, "; 使い方: gridlay --input-encoding=utf8 d このファイル",
       "; １レコードごとに罫線を引く"},
      {{"--input-encoding=utf8", "--output-encoding=utf8"}, true, "; 使い方: gridlay --utf8 d このファイル",
       "; １レコードごとに罫線を引く"},
      {{"--utf8", "--ambiguous-narrow"}, true, "; 使い方: gridlay --utf8 d このファイル",
       "; 出力の指定も: gridlay --utf8 --ambiguous-narrow d このファイル"},
      {{}, false, sjis("; 使い方: gridlay d このファイル"), rules},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.options.empty() ? "no option" : r.options[0] + " and " + std::to_string(r.options.size() - 1));
    std::vector<std::string> args{"gridlay"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back("--make-layout");
    args.push_back("d");
    testing::captured_run run = run_captured(args, {{"d", r.utf8_data ? "名前,点\n東京,12\n" : sjis("名前,点\n東京,12\n")}});
    EXPECT_EQ(run.status, 0);
    std::size_t second = run.output.find("\r\n") + 2;
    // This is the start of the third line, so third - 2 - second is the length of the second line
    // without its CR LF.
    std::size_t third = run.output.find("\r\n", second) + 2;
    EXPECT_EQ(escaped(run.output.substr(second, third - 2 - second)), escaped(r.usage));
    EXPECT_EQ(escaped(run.output.substr(third, run.output.find("\r\n", third) - third)), escaped(r.third));
  }
}

// A lead byte before a line break in the header stands alone: the made
// layout holds no line that the data wrote, and its table, of the same data,
// prints every line break of the data as a line of its own.
TEST(make_layout_test, a_lone_lead_byte_never_takes_a_line_break_with_it)
{
  const std::string data = "\"a\x81\n/K32767\",b\n1,2\n";
  EXPECT_EQ(escaped(field_lines({"--header", "--csv"}, data)),
            escaped(dos("-10 a\x81 /K32767" + sjis("\t; 数値: 右寄せ, 最長 1 バイト\n\"|\"\t; 区切り\n"
                                                      "-2 b\t; 数値: 右寄せ, 最長 1 バイト\n"))));
  testing::captured_run made = run_captured({"gridlay", "--header", "--csv", "--make-layout", "d"}, {{"d", data}});
  testing::captured_run table =
      run_captured({"gridlay", "--header", "--csv", "d", "l"}, {{"d", data}, {"l", made.output}});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.output.find("\r\n         1| 2\r\n"), std::string::npos) << escaped(table.output);
  for (std::size_t lf = table.output.find('\n'); lf != std::string::npos; lf = table.output.find('\n', lf + 1))
    ASSERT_TRUE(lf > 0 && table.output[lf - 1] == '\r') << escaped(table.output);
  EXPECT_LT(table.output.size(), 200u);
}

TEST(make_layout_test, what_the_run_refuses)
{
  struct row {
    std::vector<std::string> args;
    int status;
    std::string output;
    std::string errors;  // a refusal's line; after a report, the report's own line is the stream's concern
  };
  // A wrong command line ends with status 2 and this text on standard error; a failure met in the
  // data file ends with status 1 and its report on standard output.
  const std::string refusal =
      "gridlay: --make-layout takes the data file alone and writes the layout to standard output; gridlay --help "
      "lists the options\n";
  const row rows[] = {
      {{"gridlay", "--make-layout"}, 2, "", refusal},
      {{"gridlay", "--make-layout", "d", "10", "20"}, 2, "", refusal},
      {{"gridlay", "--make-layout", "missing"}, 1, testing::error_report(text_of(message::file_missing), "missing"), ""},
      {{"gridlay", "--csv", "--make-layout", "d"}, 1,
       testing::error_report(text_of(message::quote_left_open), sjis("d 2行目")), ""},
  };
  for (const row& r : rows) {
    testing::captured_run run = run_captured(r.args, {{"d", "a\n\"b\n"}});
    EXPECT_EQ(run.status, r.status) << r.args.size();
    EXPECT_EQ(escaped(run.output), escaped(r.output)) << r.args.size();
    if (r.status == 2) {
      EXPECT_EQ(run.errors, r.errors) << r.args.size();
    }
  }
}

}  // namespace
}  // namespace gridlay
