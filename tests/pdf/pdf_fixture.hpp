// Test fixture of the PDF output: documents drawn from bytes, and what the
// platform's PDF tools (poppler's pdfinfo, pdftotext, pdftoppm) read from
// them: page count and size, the text layer, the pixels of a page.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/pdf.hpp"

namespace gridlay::testing {

// The tests' program is not the one the drawing module is made next to: they
// load the build tree's module by name, before the first test.
#ifdef GRIDLAY_PDF_MODULE_FILE
struct build_tree_module_record : ::testing::Environment {
  void SetUp() override { use_pdf_module(GRIDLAY_PDF_MODULE_FILE); }
};
inline ::testing::Environment* const build_tree_module =
    ::testing::AddGlobalTestEnvironment(new build_tree_module_record);
#endif

// What keeps the PDF tests from running here, or empty: a build without PDF
// output, or a missing tool.
inline std::string pdf_tests_unavailable()
{
  if (!pdf_supported())
    return "PDF tests skipped: this build has no PDF output (cairo and pango were not found)";
  for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"}) {
    std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
      return std::string("PDF tests skipped: ") + tool + " not found (Debian's poppler-utils)";
  }
  return {};
}

#define SKIP_WITHOUT_PDF_TOOLS()                                       \
  do {                                                                 \
    if (std::string why = pdf_tests_unavailable(); !why.empty())       \
      GTEST_SKIP() << why;                                             \
  } while (false)

// What a command writes to standard output.
inline std::string tool_output(const std::string& command)
{
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return output;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    output.append(chunk, got);
  ::pclose(pipe);
  return output;
}

// The files the tests made, removed when the tests end.
struct made_files_record : ::testing::Environment {
  std::vector<std::string> paths;
  void TearDown() override
  {
    for (const std::string& path : paths)
      std::remove(path.c_str());
  }
};
inline made_files_record* const made_files =
    static_cast<made_files_record*>(::testing::AddGlobalTestEnvironment(new made_files_record));

// A file of this test process's own, in the test's temporary folder.
inline std::string test_file(std::string_view name)
{
  std::string path = ::testing::TempDir() + "gridlay_pdf_" + std::to_string(::getpid()) + "_" + std::string(name);
  made_files->paths.push_back(path);
  return path;
}

inline std::string write_test_file(std::string_view name, std::string_view bytes)
{
  std::string path = test_file(name);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// ---- Documents drawn from bytes ----

struct drawn_pdf {
  std::string path;   // the document, written to a test file
  pdf_result result;
};

// The bytes drawn as a PDF of their own; table_width and page_length as the
// page output would describe the table (0: not described).
inline drawn_pdf draw_bytes(std::string_view name, std::string_view bytes, pdf_options options = {},
                            long table_width = 0, long page_length = 0)
{
  std::string document;
  drawn_pdf drawn;
  EXPECT_EQ(open_pdf(options, pdf_sink{{}, -1, &document}), pdf_status::ok);
  if (table_width > 0 || page_length != 0)
    describe_pdf_table(table_width, page_length);
  EXPECT_TRUE(put_pdf_bytes(bytes));
  drawn.result = close_pdf();
  drawn.path = write_test_file(std::string(name) + ".pdf", document);
  return drawn;
}

// ---- What the tools read ----

struct page_facts {
  long pages = 0;
  double width = 0.0;   // the first page's, points
  double height = 0.0;
};

inline page_facts pdf_pages(const std::string& path)
{
  page_facts facts;
  std::istringstream info(tool_output("pdfinfo '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("Pages:", 0) == 0)
      facts.pages = std::stol(line.substr(6));
    if (line.rfind("Page size:", 0) == 0)
      std::sscanf(line.c_str() + 10, "%lf x %lf", &facts.width, &facts.height);
  }
  return facts;
}

// The text layer as pdftotext -layout reads it; page 0: every page.
inline std::string pdf_text(const std::string& path, long page = 0)
{
  std::string pages = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return tool_output("pdftotext -layout -enc UTF-8" + pages + " '" + path + "' - 2>/dev/null");
}

// The lines of a text with the blanks at their ends and the empty lines
// left out, every run of blanks inside as one blank.
inline std::vector<std::string> text_lines(std::string_view text)
{
  std::vector<std::string> lines;
  std::string line;
  auto finish = [&] {
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    if (!line.empty())
      lines.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\f') {
      finish();
    } else if (c == '\r') {
    } else if (c == ' ' || c == '\t') {
      if (!line.empty() && line.back() != ' ')
        line.push_back(' ');
    } else if (text.substr(i, 3) == "\xE3\x80\x80") {  // an ideographic space
      if (!line.empty() && line.back() != ' ')
        line.push_back(' ');
      i += 2;
    } else {
      line.push_back(c);
    }
  }
  finish();
  return lines;
}

// One page in shades of grey, 0 black to 255 white.
struct gray_page {
  long width = 0;
  long height = 0;
  std::vector<unsigned char> pixels;
  int at(long x, long y) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return 255;
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

inline constexpr int dark_below = 128;  // a pixel this dark or darker is ink

// One page as pdftoppm draws it at dpi into the file prefix.pgm (gray: one
// byte a pixel) or prefix.ppm (red, green and blue: three), read into an
// image of width, height and pixels; an empty image if pdftoppm fails.
template <typename image_type>
image_type drawn_page(const std::string& path, long page, int dpi, const std::string& prefix, bool gray)
{
  const std::string file = prefix + (gray ? ".pgm" : ".ppm");
  made_files->paths.push_back(file);
  const std::string command = std::string("pdftoppm") + (gray ? " -gray" : "") + " -r " + std::to_string(dpi) +
                              " -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" +
                              path + "' '" + prefix + "' 2>/dev/null";
  image_type image;
  if (std::system(command.c_str()) != 0)
    return image;
  std::ifstream netpbm(file, std::ios::binary);
  std::string magic;
  int depth = 0;
  netpbm >> magic >> image.width >> image.height >> depth;
  netpbm.get();
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height * (gray ? 1 : 3)));
  netpbm.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

inline gray_page render_page(const std::string& path, long page, int dpi)
{
  return drawn_page<gray_page>(path, page, dpi, path + "_page" + std::to_string(page), true);
}

// The runs of ink among the pixels from to to, each as its first and last
// place; ink(place) tells whether a place is ink.
template <typename ink_test>
std::vector<std::pair<long, long>> ink_runs(long from, long to, ink_test ink)
{
  std::vector<std::pair<long, long>> runs;
  for (long place = from; place < to; ++place) {
    if (!ink(place))
      continue;
    if (!runs.empty() && runs.back().second == place - 1)
      runs.back().second = place;
    else
      runs.push_back({place, place});
  }
  return runs;
}

// The runs of ink along a row of pixels, each as its first and last x.
inline std::vector<std::pair<long, long>> ink_runs_in_row(const gray_page& image, long y, long from = 0,
                                                          long to = -1)
{
  return ink_runs(from, to < 0 ? image.width : to, [&](long x) { return image.at(x, y) < dark_below; });
}

// The runs of ink down a column of pixels, each as its first and last y.
inline std::vector<std::pair<long, long>> ink_runs_in_column(const gray_page& image, long x, long from, long to)
{
  return ink_runs(from, to, [&](long y) { return image.at(x, y) < dark_below; });
}

// The leftmost ink in a band of rows from x on, or -1.
inline long first_ink_from(const gray_page& image, long x, long top, long bottom)
{
  for (long column = x; column < image.width; ++column) {
    for (long y = top; y < bottom; ++y) {
      if (image.at(column, y) < dark_below)
        return column;
    }
  }
  return -1;
}

// ---- The grid of a sheet, as the PDF output lays it ----

struct sheet_geometry {
  double left = 0.0;   // points from the sheet's left: the first cell
  double top = 0.0;    // points from the sheet's top: the first line
  double cell = 0.0;   // a cell's width, points
  double pitch = 0.0;  // a line's height, points
};

// The grid of a sheet of the given width (points) for a table of width
// cells at the run's type size: 10 mm margins, the table centred across.
inline sheet_geometry sheet_grid_of(const pdf_result& result, double sheet_width, long width)
{
  sheet_geometry grid;
  grid.cell = result.type.size * cell_pitch;
  grid.pitch = result.type.size * line_pitch;
  const double frame = sheet_width - 2 * sheet_margin;
  grid.left = sheet_margin + std::max(0.0, (frame - static_cast<double>(width) * grid.cell) / 2);
  grid.top = sheet_margin;
  return grid;
}

inline long to_pixels(double points, int dpi) { return std::lround(points * dpi / 72.0); }

}  // namespace gridlay::testing
