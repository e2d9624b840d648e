// The run of long options at the start of the arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "invocation/invocation.hpp"
#include "invocation/long_options.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

// A refused run throws before the count is assigned, so taken stays -1 there and cannot be
// confused with 0, which means that no long option was found.
struct taken_run {
  int status = 0;       // 2 when the run was refused
  int taken = -1;       // arguments taken
  std::string errors;   // standard error
};

// Calls take_long_options directly instead of running the program, so that a test can look at the
// count and then at the global long_options, which holds the values of the latest call.
taken_run take(const std::vector<std::string>& args)
{
  std::vector<const char*> argv;
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  // The array ends in a null pointer as main's argv does, but the count passed on is args.size()
  // and leaves it out. The pointers lead into the strings of args, which outlive the call.
  argv.push_back(nullptr);
  taken_run result;
  std::string output;
  output_target target;
  target.capture = &output;
  target.error_capture = &result.errors;
  // The output has to be opened before the options are read, since a refusal writes its message
  // there and the tests compare that text.
  open_output(target);
  try {
    result.taken = take_long_options(static_cast<int>(args.size()), argv.data());
  } catch (const run_end& end) {
    result.status = end.status;
  }
  EXPECT_EQ(output, "") << "the run writes nothing to standard output";
  return result;
}

// Short names for the table below. In this file sjis is an encoding value, not the text function
// of that name in the testing namespace.
constexpr text_encoding sjis = text_encoding::sjis;
constexpr text_encoding utf8 = text_encoding::utf8;

// The count leaves out the program's name but includes values given as separate arguments and a
// closing "--". For "--utf8 -- --utf8 10" it is 2: the second --utf8 lies behind the end mark and
// stays a classic argument. --help is taken only if nothing classic follows, so "--utf8 --help 10"
// gives 1 and leaves help false.
TEST(long_options_test, what_the_run_takes)
{
  struct row {
    const char* name;
    std::vector<std::string> args;
    int taken;
    text_encoding input, output;
    bool help, version;
  };
  const row rows[] = {
      {"no long option", {"gridlay", "d.csv", "10", "20"}, 0, sjis, sjis, false, false},
      {"--utf8: both sides", {"gridlay", "--utf8", "d.csv", "x.frm"}, 1, utf8, utf8, false, false},
      {"input side alone, value after =", {"gridlay", "--input-encoding=utf8", "d.csv"}, 1, utf8, sjis, false, false},
      {"output side alone, value as the next argument",
       {"gridlay", "--output-encoding", "UTF-8", "d.csv"}, 2, sjis, utf8, false, false},
      {"a side named on its own beats --utf8 after it",
       {"gridlay", "--input-encoding=cp932", "--utf8", "d.csv"}, 2, sjis, utf8, false, false},
      {"the last value of an option counts",
       {"gridlay", "--output-encoding=utf8", "--output-encoding=Shift_JIS"}, 2, sjis, sjis, false, false},
      {"\"--\" ends the run and is taken", {"gridlay", "--utf8", "--", "--utf8", "10"}, 2, utf8, utf8, false, false},
      {"a lone \"-\" is a classic argument", {"gridlay", "-", "10", "20"}, 0, sjis, sjis, false, false},
      {"--utf8 not first in the arguments is classic", {"gridlay", "d.csv", "--utf8"}, 0, sjis, sjis, false, false},
      {"--help alone", {"gridlay", "--help"}, 1, sjis, sjis, true, false},
      {"--help among long options only", {"gridlay", "--utf8", "--help", "--"}, 3, utf8, utf8, true, false},
      {"--version alone", {"gridlay", "--version"}, 1, sjis, sjis, false, true},
      {"--help with a classic argument behind: classic, as before",
       {"gridlay", "--utf8", "--help", "10"}, 1, utf8, utf8, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    taken_run run = take(r.args);
    // The remaining checks mean nothing after a refusal, so a failure here leaves the test at once
    // and the later rows are not run.
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.taken, r.taken);
    // The values must start afresh with each call: the row with a lone "-" expects sjis on both
    // sides although the row before it set both to utf8.
    EXPECT_EQ(long_options.input, r.input);
    EXPECT_EQ(long_options.output, r.output);
    EXPECT_EQ(long_options.help, r.help);
    EXPECT_EQ(long_options.version, r.version);
    EXPECT_EQ(run.errors, "");
  }
}

TEST(long_options_test, mistakes_end_the_run_with_status_2)
{
  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string tail = "; gridlay --help lists the options\n";
  const row rows[] = {
      {{"gridlay", "--width=10", "f.csv", "10"}, "gridlay: unknown option '--width=10'" + tail},
      {{"gridlay", "--utf8", "--printer", "f.csv"}, "gridlay: unknown option '--printer'" + tail},
      {{"gridlay", "--UTF8", "f.csv"}, "gridlay: unknown option '--UTF8'" + tail},
      {{"gridlay", "--utf", "f.csv"}, "gridlay: unknown option '--utf'" + tail},
      {{"gridlay", "--utf8=yes", "f.csv"}, "gridlay: option '--utf8=yes' takes no value" + tail},
      {{"gridlay", "--input-encoding"}, "gridlay: option '--input-encoding' needs a value" + tail},
      {{"gridlay", "--output-encoding=latin1", "f.csv"},
       "gridlay: unknown encoding 'latin1' for --output-encoding (sjis or utf8)" + tail},
      {{"gridlay", "--input-encoding=latin1", "--input-encoding=sjis", "d.txt", "4", "4"},
       "gridlay: unknown encoding 'latin1' for --input-encoding (sjis or utf8)" + tail},
      {{"gridlay", "--paper=A5", "--paper=A4", "--pdf=t.pdf", "f.csv"},
       "gridlay: unknown paper 'A5' for --paper (A4, A3, B4, B5 or letter)" + tail},
      {{"gridlay", "--input-encoding=", "f.csv"}, "gridlay: option '--input-encoding=' needs a value" + tail},
      {{"gridlay", "--font=", "--pdf=t.pdf", "f.csv"}, "gridlay: option '--font=' needs a value" + tail},
      {{"gridlay", "--pdf", "", "f.csv"}, "gridlay: option '--pdf' needs a value" + tail},
      {{"gridlay", "--\x83\x65", "f.csv"}, "gridlay: unknown option '--\x83\x65'" + tail},
      {{"gridlay", "--pdf=t.pdf", "--make-layout", "f.csv"},
       "gridlay: options '--make-layout' and '--pdf' exclude each other" + tail},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[1]);
    taken_run run = take(r.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(testing::escaped(run.errors), testing::escaped(r.message));
  }
}

// --pdf FILE writes over FILE: a file that holds bytes and does not begin as
// a PDF does is someone's data (the data file, when the PDF's name was
// forgotten), and the run is refused before anything is opened.
TEST(long_options_test, pdf_file_that_holds_other_data_is_refused)
{
  struct row {
    const char* name;
    std::string file;     // the file --pdf names, in the test's folder
    const char* content;  // written there first; nullptr: no such file
    bool refused;
  };
  const row rows[] = {
      {"the data file, its PDF name forgotten", "staff.csv", "Sato,31\n", true},
      {"a file that is almost a PDF", "short.pdf", "%PDF", true},
      {"a file that names itself PDF only later", "late.pdf", " %PDF-1.7", true},
      {"a PDF written earlier is written again", "earlier.pdf", "%PDF-1.7\n%%EOF\n", false},
      {"an empty file", "empty.pdf", "", false},
      {"a new file", "new.pdf", nullptr, false},
      {"a folder is left to the PDF's writer", "folder", nullptr, false},
      {"standard output, though a file of that name holds data", "-", "Sato,31\n", false},
  };
  // The rows use bare file names, so the test moves into a folder of its own. The current folder
  // belongs to the whole process, and the old one is kept here to be restored for the tests that
  // follow.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gridlay-pdf-file-test";
  // Clears what an earlier, broken-off run may have left; otherwise "new.pdf" might already exist
  // and its row would test something else.
  std::filesystem::remove_all(folder);
  // Creates the test's folder and, inside it, the one that the "folder" row names as its PDF.
  std::filesystem::create_directories(folder / "folder");
  std::filesystem::current_path(folder);
  const std::string tail = "; gridlay --help lists the options\n";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // An empty string still creates a file of no bytes, whereas nullptr creates none. The stream
    // is a temporary that closes at the end of the statement, so the content is on disk before the
    // options are read.
    if (r.content != nullptr)
      std::ofstream(r.file, std::ios::binary) << r.content;
    taken_run run = take({"gridlay", "--utf8", "--pdf", r.file, "staff.csv", "10"});
    EXPECT_EQ(run.status, r.refused ? 2 : 0);
    EXPECT_EQ(run.errors, r.refused ? "gridlay: --pdf would write over '" + r.file +
                                          "', which is no PDF; name the PDF first (--pdf=FILE)" + tail
                                    : "");
    // Accepted files are read back too: taking the options must not empty or change a file, even
    // one that a later step may write over.
    if (r.content != nullptr) {
      std::ifstream kept(r.file, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), r.content) << "the file is left as it was";
    }
  }
  // The old folder is restored before the removal, because some systems refuse to delete a folder
  // that is in use as the current one.
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

// --help: the classic screen alone on standard output (as the screen of no
// argument, in the locale's encoding unless one is named), then every long
// option of the table and the invocation forms on standard error.
TEST(long_options_test, help_lists_every_long_option)
{
  testing::captured_run classic = testing::run_captured({"gridlay"});
  testing::captured_run help = testing::run_captured({"gridlay", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output, classic.output);
  EXPECT_EQ(classic.errors, "");
  for (const long_option_entry& entry : long_option_table) {
    std::string line = "\n  --" + std::string(entry.name) + (entry.value != nullptr ? "=" : " ");
    EXPECT_NE(help.errors.find(line), std::string::npos) << entry.name;
  }
  EXPECT_NE(help.errors.find("\nInvocation forms:\n"), std::string::npos);
  // The data file alone is a form of its own, the first a spreadsheet's
  // file is given.
  EXPECT_NE(help.errors.find("\n  gridlay [--option ...] <file-name>\n"), std::string::npos);
}

// The help lines that name characters beyond ASCII show them in the help's
// encoding: the marks of --ambiguous-narrow are read on the terminal that
// asked, in either encoding.
TEST(long_options_test, help_lines_in_the_help_encoding)
{
  struct row {
    const char* encoding_option;
    std::string marks;
  };
  // The marks are written as raw bytes, so the expected text does not depend on the encoding of
  // the source.
  const row rows[] = {
      {"--output-encoding=utf8", "\xE2\x80\xBB \xE2\x97\x8B \xE2\x91\xA0 \xCE\x91 \xE2\x94\x80"},
      {"--output-encoding=sjis", "\x81\xA6 \x81\x9B \x87\x40 \x83\x9F \x84\x9F"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.encoding_option);
    testing::captured_run help = testing::run_captured({"gridlay", r.encoding_option, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.errors.find("a blank after each of " + r.marks + " and the like"), std::string::npos)
        << testing::escaped(help.errors);
  }
}

// The first of the three that is neither null nor empty decides alone: "C" in the first place
// gives false although both others name UTF-8, while two empty strings let the third one count.
// The character set is recognised as "UTF-8" or "utf8", and a modifier such as "@euro" behind it
// does not matter.
TEST(long_options_test, locale_character_set)
{
  struct row {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  };
  const row rows[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "ja_JP.eucJP", false},
      {nullptr, nullptr, "ja_JP", false},
      {nullptr, "C.UTF-8", "ja_JP.SJIS", true},
      {"C", "C.UTF-8", "ja_JP.UTF-8", false},
      {"", "", "en_US.UTF-8", true},
  };
  for (const row& r : rows) {
    // Null entries are shown as "-", since a std::string must not be built from a null pointer.
    SCOPED_TRACE(std::string(r.lc_all ? r.lc_all : "-") + " " + (r.lc_ctype ? r.lc_ctype : "-") + " " +
                 (r.lang ? r.lang : "-"));
    EXPECT_EQ(locale_is_utf8(r.lc_all, r.lc_ctype, r.lang), r.utf8);
  }
}

}  // namespace
}  // namespace gridlay
