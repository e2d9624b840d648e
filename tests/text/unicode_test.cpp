// UTF-8 mode's Unicode data against Unicode's own files of the same version:
// the grapheme cluster test cases one by one, the wide code points of the
// East Asian Width data, and the columns of the clusters the mode meets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/text.hpp"

namespace gridlay {
namespace {

// Debian's unicode-data.
const std::string unicode_dir = "/usr/share/unicode/";

// The lines of a file of the database, or a reason to skip: the file is not
// there, or it is of another version than the tables.
bool read_database_file(const std::string& name, std::vector<std::string>& lines, std::string& why)
{
  std::ifstream file(unicode_dir + name);
  if (!file) {
    why = "no " + unicode_dir + name + " (Debian's unicode-data): the tables are not checked against it";
    return false;
  }
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  const std::string version = "-" + std::string(unicode_version()) + ".txt";
  if (lines.empty() || lines[0].find(version) == std::string::npos) {
    why = unicode_dir + name + " is not of Unicode " + std::string(unicode_version()) + ": " +
          (lines.empty() ? std::string("empty") : lines[0]);
    return false;
  }
  return true;
}

TEST(unicode_test, every_grapheme_break_test_case_passes)
{
  std::vector<std::string> lines;
  std::string why;
  if (!read_database_file("auxiliary/GraphemeBreakTest.txt", lines, why))
    GTEST_SKIP() << why;
  std::size_t cases = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string data = lines[n].substr(0, lines[n].find('#'));
    std::istringstream words(data);
    std::vector<char32_t> points;
    std::vector<bool> joined;  // before each code point from the second: × (true) or ÷
    std::string expected;      // the case as the file writes it
    for (std::string word; words >> word;) {
      if (word == "\xC3\xB7" || word == "\xC3\x97") {  // ÷ or ×
        if (!points.empty())
          joined.push_back(word == "\xC3\x97");
        continue;
      }
      points.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
    }
    if (points.empty())
      continue;
    ++cases;
    joined.resize(points.size() - 1);
    cluster_walk walk;
    begin_cluster(walk, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
      bool join = joins(walk, points[i]);
      if (!join)
        begin_cluster(walk, points[i]);
      EXPECT_EQ(join, joined[i - 1]) << "GraphemeBreakTest.txt line " << n + 1 << ", before code point " << i + 1
                                     << ": " << lines[n];
    }
  }
  EXPECT_GT(cases, 600u);
}

TEST(unicode_test, wide_code_points_are_those_of_east_asian_width_w_and_f)
{
  std::vector<std::string> lines;
  std::string why;
  if (!read_database_file("EastAsianWidth.txt", lines, why))
    GTEST_SKIP() << why;
  std::vector<bool> wide(0x110000, false);
  for (const std::string& line : lines) {
    const std::string data = line.substr(0, line.find('#'));
    const std::size_t semicolon = data.find(';');
    if (semicolon == std::string::npos)
      continue;
    const std::string codes = data.substr(0, semicolon);
    std::string value = data.substr(semicolon + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    const std::size_t dots = codes.find("..");
    const auto first = static_cast<char32_t>(std::stoul(codes, nullptr, 16));
    const auto last = dots == std::string::npos ? first : static_cast<char32_t>(std::stoul(codes.substr(dots + 2), nullptr, 16));
    for (char32_t c = first; c <= last; ++c)
      wide[c] = value == "W" || value == "F";
  }
  std::size_t differing = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (class_of(c).wide != wide[c] && ++differing <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": wide in the tables " << class_of(c).wide;
  }
  EXPECT_EQ(differing, 0u);
}

// The columns of one cluster given as code points (each joining the one
// before it).
std::size_t columns_of(std::u32string_view points)
{
  cluster_walk walk;
  begin_cluster(walk, points[0]);
  for (char32_t c : points.substr(1))
    EXPECT_TRUE(joins(walk, c)) << "U+" << std::hex << static_cast<unsigned>(c) << " starts a cluster of its own";
  return cluster_columns(walk);
}

TEST(unicode_test, columns_of_clusters)
{
  struct row {
    const char* what;
    std::u32string points;
    std::size_t columns;
  };
  const row rows[] = {
      {"e with a combining acute", U"e\u0301", 1},
      {"a precomposed e acute", U"\u00E9", 1},
      {"Hangul syllable", U"\uC544", 2},
      {"Hangul of jamo", U"\u1100\u1161\u11A8", 2},
      {"ka with the combining voiced mark", U"\u304B\u3099", 2},
      {"kanji beyond CP932 (U+20BB7)", U"\U00020BB7", 2},
      {"ideographic variation sequence", U"\u845B\U000E0100", 2},
      {"thumbs up with a skin tone", U"\U0001F44D\U0001F3FD", 2},
      {"family joined by ZWJ", U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
      {"flag of Japan", U"\U0001F1EF\U0001F1F5", 2},
      {"heart with the emoji selector", U"\u2764\uFE0F", 2},
      {"heart alone (text presentation)", U"\u2764", 1},
      {"keycap one", U"1\uFE0F\u20E3", 2},
      {"a lone regional indicator", U"\U0001F1EF", 1},
      {"a lone combining mark", U"\u0301", 1},
      {"ambiguous en dash", U"\u2013", 1},
  };
  for (const row& r : rows)
    EXPECT_EQ(columns_of(r.points), r.columns) << r.what;
}

}  // namespace
}  // namespace gridlay
