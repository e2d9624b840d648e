// The PDF output's choice of type size and orientation, and the names of the
// papers.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/pdf.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/utf8.hpp"

namespace gridlay {
namespace {

struct type_case {
  const char* name;
  pdf_paper paper;
  pdf_orientation orientation;
  long width;  // bytes
  long lines;  // of a page; 0 without page breaks
  bool landscape;
  bool below_minimum;
};

// Whether width cells and lines lines fit the sheet's frame at the size.
void expect_fits(const type_case& c, const type_choice& type)
{
  const paper_size& paper = paper_sizes[static_cast<std::size_t>(c.paper)];
  const double frame_width = (type.landscape ? paper.long_side : paper.short_side) - 2 * sheet_margin;
  const double frame_height = (type.landscape ? paper.short_side : paper.long_side) - 2 * sheet_margin;
  EXPECT_LE(static_cast<double>(c.width) * type.size * cell_pitch, frame_width + 1e-9) << c.name;
  EXPECT_LE(static_cast<double>(c.lines) * type.size * line_pitch, frame_height + 1e-9) << c.name;
}

TEST(type_choice_test, size_and_orientation)
{
  using enum pdf_orientation;
  const type_case cases[] = {
      // The widest table turns an A4 sheet and still fits it, with or
      // without page breaks.
      {"256 bytes, /L60", pdf_paper::a4, automatic, 256, 60, true, false},
      {"256 bytes, no page breaks", pdf_paper::a4, automatic, 256, 0, true, false},
      // 80 lines of 80 bytes stand upright on one sheet.
      {"/L80 of 80 bytes", pdf_paper::a4, automatic, 80, 80, false, false},
      // A small table: upright, never above the largest type.
      {"tiny", pdf_paper::a4, automatic, 20, 5, false, false},
      // Wide enough to print small upright, larger turned.
      {"150 bytes, /L40", pdf_paper::a4, automatic, 150, 40, true, false},
      // Wide, but readable upright: stays upright.
      {"110 bytes, no page breaks", pdf_paper::a4, automatic, 110, 0, false, false},
      // The user's orientation is kept, even where the other would be larger.
      {"256 bytes, portrait asked", pdf_paper::a4, portrait, 256, 60, false, true},
      {"tiny, landscape asked", pdf_paper::a4, landscape, 20, 5, true, false},
      // A3 holds what A4 cannot.
      {"300 bytes on A3", pdf_paper::a3, automatic, 300, 0, true, false},
      {"300 bytes on A4", pdf_paper::a4, automatic, 300, 0, true, true},
      // A page too long for any type is printed at the smallest.
      {"/L200 on letter", pdf_paper::letter, automatic, 60, 200, false, true},
  };
  for (const type_case& c : cases) {
    type_choice type = choose_type(c.paper, c.orientation, c.width, c.lines);
    EXPECT_EQ(type.landscape, c.landscape) << c.name;
    EXPECT_EQ(type.below_minimum, c.below_minimum) << c.name;
    EXPECT_GE(type.size, type_size_min) << c.name;
    EXPECT_LE(type.size, type_size_max) << c.name;
    if (c.below_minimum) {
      EXPECT_EQ(type.size, type_size_min) << c.name;
      EXPECT_LT(type.needed_size, type_size_min) << c.name;
    } else {
      expect_fits(c, type);
    }
  }
}

TEST(type_choice_test, largest_type_that_fits)
{
  // The size is the largest that fits: a little larger no longer does.
  const paper_size& a4 = paper_sizes[0];
  type_choice wide = fit_type(a4, true, 256, 0);
  EXPECT_GT(static_cast<double>(256) * (wide.size + 0.01) * cell_pitch, a4.long_side - 2 * sheet_margin);
  type_choice tall = fit_type(a4, false, 80, 80);
  EXPECT_GT(80 * (tall.size + 0.01) * line_pitch, a4.long_side - 2 * sheet_margin);
  EXPECT_EQ(fit_type(a4, false, 10, 3).size, type_size_max);
  // The lines a sheet holds at a size are the lines that fit its frame.
  const double pitch = tall.size * line_pitch;
  const double frame = a4.long_side - 2 * sheet_margin;
  const long lines = sheet_lines(a4, false, tall.size);
  EXPECT_GE(lines, 80);
  EXPECT_LE(static_cast<double>(lines) * pitch, frame);
  EXPECT_GT(static_cast<double>(lines + 1) * pitch, frame);
}

TEST(type_choice_test, paper_names)
{
  const std::pair<const char*, pdf_paper> known[] = {
      {"A4", pdf_paper::a4}, {"a3", pdf_paper::a3},         {"B4", pdf_paper::b4},
      {"b5", pdf_paper::b5}, {"letter", pdf_paper::letter}, {"LETTER", pdf_paper::letter},
  };
  for (auto [name, paper] : known) {
    pdf_paper read = pdf_paper::a3;
    EXPECT_TRUE(read_paper_name(name, read)) << name;
    EXPECT_EQ(read, paper) << name;
  }
  for (const char* name : {"", "A5", "A44", "legal", "A"}) {
    pdf_paper read = pdf_paper::a4;
    EXPECT_FALSE(read_paper_name(name, read)) << name;
  }
}

// The arms of a box-drawing character as Unicode's name gives them
// ("BOX DRAWINGS VERTICAL LIGHT AND RIGHT HEAVY"): every part between "AND"
// names directions (VERTICAL, HORIZONTAL: both ways) with its own weight
// (LIGHT or SINGLE, HEAVY, DOUBLE), or the weight the name begins with; an
// arc is its corner, a dashed line ("TRIPLE DASH") a line; a diagonal has
// none.
drawn_arms arms_of_name(std::string name)
{
  name = name.substr(std::string("BOX DRAWINGS ").size());
  std::vector<std::string> words;
  std::istringstream split(name);
  for (std::string word; split >> word;) {
    if (word == "DASH")
      words.pop_back();  // DOUBLE, TRIPLE, QUADRUPLE DASH: the kind of dashes
    else if (word != "ARC")
      words.push_back(word);
  }
  auto weight_of = [](const std::string& word) {
    if (word == "LIGHT" || word == "SINGLE")
      return line_arms::light;
    if (word == "HEAVY")
      return line_arms::heavy;
    return word == "DOUBLE" ? line_arms::double_ : line_arms::none;
  };
  std::vector<std::vector<std::string>> parts{{}};
  for (const std::string& word : words) {
    if (word == "DIAGONAL")
      return {};
    if (word == "AND")
      parts.emplace_back();
    else
      parts.back().push_back(word);
  }
  line_arms whole = line_arms::none;
  if (!parts[0].empty() && weight_of(parts[0][0]) != line_arms::none) {
    whole = weight_of(parts[0][0]);
    parts[0].erase(parts[0].begin());
  }
  drawn_arms arms;
  for (const auto& part : parts) {
    line_arms weight = whole;
    for (const std::string& word : part) {
      if (weight_of(word) != line_arms::none)
        weight = weight_of(word);
    }
    for (const std::string& word : part) {
      if (word == "UP" || word == "VERTICAL")
        arms.up = weight;
      if (word == "DOWN" || word == "VERTICAL")
        arms.down = weight;
      if (word == "LEFT" || word == "HORIZONTAL")
        arms.left = weight;
      if (word == "RIGHT" || word == "HORIZONTAL")
        arms.right = weight;
    }
  }
  return arms;
}

bool same_arms(const drawn_arms& a, const drawn_arms& b)
{
  return a.up == b.up && a.down == b.down && a.left == b.left && a.right == b.right;
}

TEST(pdf_lines, box_drawing_arms_as_unicode_names_them)
{
  std::ifstream data("/usr/share/unicode/UnicodeData.txt");
  if (!data)
    GTEST_SKIP() << "no /usr/share/unicode/UnicodeData.txt (Debian's unicode-data)";
  std::array<std::string, 0x80> names;  // U+2500 to U+257F
  for (std::string line; std::getline(data, line);) {
    const unsigned long code = std::stoul(line.substr(0, line.find(';')), nullptr, 16);
    if (code >= 0x2500 && code < 0x2580)
      names[code - 0x2500] = line.substr(line.find(';') + 1, line.find(';', line.find(';') + 1) - line.find(';') - 1);
  }
  // Each of the 32 box-drawing codes of the character set: the arms its
  // Unicode character's name gives.
  for (unsigned code = 0x849F; code <= 0x84BE; ++code) {
    const std::array<char, 2> sjis{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::array<char, 2 * utf8_bytes_per_sjis_byte> utf8{};
    const conversion_step step = sjis_to_utf8(std::string_view(sjis.data(), sjis.size()), utf8, true);
    ASSERT_EQ(step.written, 3u) << std::hex << code;
    const unsigned unicode = (static_cast<unsigned char>(utf8[0]) & 0x0Fu) << 12 |
                             (static_cast<unsigned char>(utf8[1]) & 0x3Fu) << 6 | (static_cast<unsigned char>(utf8[2]) & 0x3Fu);
    ASSERT_GE(unicode, 0x2500u) << std::hex << code;
    ASSERT_LT(unicode, 0x2580u) << std::hex << code;
    const std::string& name = names[unicode - 0x2500];
    EXPECT_TRUE(same_arms(line_arms_of(code), arms_of_name(name))) << std::hex << code << " " << name;
  }
  // In UTF-8 mode every character of the block comes as a kept cluster
  // (one column here): each draws the arms its name gives.
  for (unsigned point = 0x2500; point < 0x2580; ++point) {
    reset_kept_clusters(true);
    const std::array<char, 3> utf8{static_cast<char>(0xE2), static_cast<char>(0x80 | (point >> 6 & 0x3F)),
                                   static_cast<char>(0x80 | (point & 0x3F))};
    const unsigned code = keep_cluster(std::string_view(utf8.data(), utf8.size()), 1);
    ASSERT_NE(code, 0u) << std::hex << point;
    const std::string& name = names[point - 0x2500];
    EXPECT_TRUE(same_arms(line_arms_of(code), arms_of_name(name))) << std::hex << point << " " << name;
  }
  reset_kept_clusters();
  // The bars are light vertical lines; other characters draw no arms.
  const drawn_arms vertical = arms_of_name(names[0x02]);
  EXPECT_TRUE(same_arms(line_arms_of('|'), vertical));
  EXPECT_TRUE(same_arms(line_arms_of(0x8162), vertical));  // ｜
  for (unsigned code : {0x41u, 0x8140u, 0x86A2u, 0x849Eu, 0x84BFu})
    EXPECT_FALSE(line_arms_of(code).drawn()) << std::hex << code;
}

}  // namespace
}  // namespace gridlay
