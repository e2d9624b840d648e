// The drawing module as the program loads it: a module it cannot use ends
// the run that asked for a PDF with one line saying what was missing, and
// writes nothing; the run after it loads the right module again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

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

TEST(pdf_module, a_module_that_cannot_be_used_ends_the_run)
{
  SKIP_WITHOUT_PDF_TOOLS();
  module_named_back named_back;
  const std::string missing = test_file("missing-module.so");
  const std::string not_a_module = write_test_file("not-a-module.so", "this is no shared object\n");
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
      {"no shared object", not_a_module, "gridlay: no PDF output: cannot load " + not_a_module + ": ", false},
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

#endif

}  // namespace
}  // namespace gridlay::testing
