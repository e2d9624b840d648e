// The drawing module as the program loads it: a module it cannot use ends
// the run that asked for a PDF with one line saying what was missing, and
// writes nothing; the run after it loads the right module again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/pdf_drawing.hpp"
#include "pdf/pdf_fixture.hpp"
#include "support/run_capture.hpp"

namespace gridlay::testing {
namespace {

#ifdef GRIDLAY_PDF_MODULE_FILE

// Puts the build tree's module back when a test ends.
struct module_named_back {
  ~module_named_back() { use_pdf_module(GRIDLAY_PDF_MODULE_FILE); }
};

bool file_exists(const std::string& path)
{
  struct stat facts;
  return ::stat(path.c_str(), &facts) == 0;
}

std::string file_bytes(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(pdf_module, a_module_that_cannot_be_used_ends_the_run)
{
  SKIP_WITHOUT_PDF_TOOLS();
  module_named_back named_back;
  const std::string missing = test_file("missing-module.so");
  const std::string not_a_module = write_test_file("not-a-module.so", "this is no shared object\n");
  // A damaged installation: the module cut short (the loader would map it
  // and die of SIGBUS), and a FIFO in its place (the loader would wait).
  const std::string cut_short = write_test_file("cut-short.so", file_bytes(GRIDLAY_PDF_MODULE_FILE).substr(0, 4096));
  const std::string fifo = test_file("fifo.so");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string other_version = GRIDLAY_PDF_OTHER_VERSION_MODULE;
  const std::string without_table = GRIDLAY_PDF_TABLELESS_MODULE;
  struct failure_case {
    const char* name;
    std::string module;
    std::string errors;  // the start of the line on standard error: the rest is the loader's own words
    bool whole;          // errors is the whole line
  };
  const failure_case cases[] = {
      {"no file", missing,
       "gridlay: no PDF output: the module that draws PDFs is not installed (looked for " + missing + ")\n", true},
      {"no shared object", not_a_module,
       "gridlay: no PDF output: cannot load " + not_a_module + ": it is no shared object of this machine; install it again\n",
       true},
      {"cut short", cut_short,
       "gridlay: no PDF output: cannot load " + cut_short + ": it is cut short (4096 bytes); install it again\n", true},
      {"a FIFO", fifo, "gridlay: no PDF output: cannot load " + fifo + ": it is no regular file\n", true},
      {"no drawing table", without_table,
       "gridlay: no PDF output: cannot load " + without_table + ": undefined symbol: gridlay_pdf_drawing\n", true},
      {"another interface version", other_version,
       "gridlay: no PDF output: " + other_version + " is the module of another gridlay (its drawing interface is version " +
           std::to_string(pdf_drawing::drawing_version + 1) + ", this program's is " +
           std::to_string(pdf_drawing::drawing_version) + ")\n",
       true},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    use_pdf_module(c.module);
    const std::string pdf = test_file("refused.pdf");
    captured_run run = run_captured({"gridlay", "--pdf", pdf, "data.csv", "10", "/N"}, {{"data.csv", "abc\r\n"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    if (c.whole)
      EXPECT_EQ(run.errors, c.errors);
    else
      EXPECT_TRUE(run.errors.starts_with(c.errors) && run.errors.ends_with("\n") &&
                  run.errors.size() > c.errors.size() + 1)
          << run.errors;
    EXPECT_FALSE(file_exists(pdf));
    EXPECT_FALSE(pdf_open());

    // The right module, named again, draws the next run's PDF.
    use_pdf_module(GRIDLAY_PDF_MODULE_FILE);
    captured_run again = run_captured({"gridlay", "--pdf", "-", "data.csv", "10", "/N"}, {{"data.csv", "abc\r\n"}});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.errors, "");
    EXPECT_TRUE(again.output.starts_with("%PDF-"));
  }
}

// A run that fails, and one whose PDF cannot be written whole, leave the
// file that was there as it was and nothing beside it; a run that ends well
// replaces it and keeps its mode.
TEST(pdf_module, a_failed_run_leaves_the_file_as_it_was)
{
  SKIP_WITHOUT_PDF_TOOLS();
  const std::string earlier = "%PDF-1.5 an earlier list\n";
  const std::string folder = test_file("folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string pdf = folder + "/list.pdf";
  struct failed_case {
    const char* name;
    std::vector<std::string> args;
  };
  const failed_case cases[] = {
      {"no data file", {"gridlay", "--pdf", pdf, "nosuch.csv", "10", "16"}},
      {"an item too long", {"gridlay", "--pdf", pdf, "data.csv", "10", "/N"}},
  };
  for (const failed_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(pdf, std::ios::binary) << earlier;
    ASSERT_EQ(::chmod(pdf.c_str(), 0640), 0);
    captured_run run = run_captured(c.args, {{"data.csv", "abc\r\n" + std::string(3000, 'x') + "\r\n"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(file_bytes(pdf), earlier);
    EXPECT_EQ(tool_output("ls -A '" + folder + "'"), "list.pdf\n");
  }
  captured_run good = run_captured({"gridlay", "--pdf", pdf, "data.csv", "10", "/N"}, {{"data.csv", "abc\r\n"}});
  EXPECT_EQ(good.status, 0);
  EXPECT_TRUE(file_bytes(pdf).starts_with("%PDF-"));
  EXPECT_NE(file_bytes(pdf), earlier);
  EXPECT_EQ(tool_output("ls -A '" + folder + "'"), "list.pdf\n");
  struct stat facts {};
  ASSERT_EQ(::stat(pdf.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0640u);
  std::remove(pdf.c_str());
  ::rmdir(folder.c_str());
}

#endif

}  // namespace
}  // namespace gridlay::testing
