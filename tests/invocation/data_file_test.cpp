// Which argument names the data file, and where it is read from: a path
// that begins with "/", and "-" for standard input. An in-process run finds
// its files, and whether they exist, among its memory files; the one named
// "-" stands for standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::escaped;
using testing::named_file;
using testing::run_captured;

TEST(data_file_test, which_argument_is_the_data_file)
{
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::vector<named_file> files;
    int status;
    std::string output;
  };
  const named_file pay{"pay.csv", "ab,12\n"};
  const named_file absolute{"/home/me/pay.csv", "cd,34\n"};
  const named_file layout{"l.frm", "4\n-3\n"};
  const row rows[] = {
      {"an absolute path that exists is the data file", {"gridlay", "/home/me/pay.csv", "4", "-3"}, {absolute}, 0,
       dos("cd   34\n")},
      {"options around it stay options", {"gridlay", "/K", "/L60", "/home/me/pay.csv", "4", "-3", "/-="}, {absolute}, 0,
       dos("cd   34\n=======\n")},
      {"in layout-file mode too", {"gridlay", "/home/me/pay.csv", "l.frm"}, {absolute, layout}, 0, dos("cd   34\n")},
      {"a path that does not exist is an option, as before",
       {"gridlay", "/home/me/none.csv", "4", "-3"}, {absolute}, 1, testing::error_report(testing::sjis("ファイルが存在しない"), "4")},
      {"behind the data file's name a path is an option", {"gridlay", "pay.csv", "/home/me/pay.csv", "4", "-3"},
       {pay, absolute}, 0, dos("ab   12\n")},
      {"\"-\" is standard input", {"gridlay", "-", "4", "-3"}, {{"-", "ef,56\n"}}, 0, dos("ef   56\n")},
      {"\"-\" in layout-file mode", {"gridlay", "-", "l.frm"}, {{"-", "ef,56\n"}, layout}, 0, dos("ef   56\n")},
      {"a layout file named \"-\" is a file of that name", {"gridlay", "pay.csv", "-"}, {pay, {"-", "4\n-3\n"}}, 0,
       dos("ab   12\n")},
      {"UTF-8 mode: the path found by its UTF-8 name", {"gridlay", "--utf8", "/データ.csv", "4", "-3"},
       {{"/データ.csv", "表,12\n"}}, 0, dos("表   12\n")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::captured_run run = run_captured(r.args, r.files);
    EXPECT_EQ(run.status, r.status);
    EXPECT_EQ(escaped(run.output), escaped(r.output));
  }
}

}  // namespace
}  // namespace gridlay
