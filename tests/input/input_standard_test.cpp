#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/reader_fixture.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::error_report;
using testing::escaped;
using testing::repeated;

constexpr reading_record with_commas{reading_mode::standard, ','};
constexpr reading_record with_tabs{reading_mode::standard, '\t'};

// The report expected for a quote that is never closed. The context is the file's name and the
// number of the line where the quote opened, turned into Shift-JIS as the program writes it.
std::string open_quote(const char* context)
{
  return error_report(text_of(message::quote_left_open), testing::sjis(context));
}

TEST(input_standard_test, records_from_lines)
{
  struct row {
    const char* name;
    std::string data;
    i16 n;
    std::vector<record> records;
    reading_record how = with_commas;
  };
  const std::string a2048 = repeated("a", 2048);
  const row rows[] = {
      // What standard reading adds.
      {"a quoted line break belongs to the item", "\"A\nB\",C\nD,E\n", 2, {{"A\nB", "C"}, {"D", "E"}}},
      {"a quoted CR LF is an LF", "\"A\r\nB\",C\r\nD,E\r\n", 2, {{"A\nB", "C"}, {"D", "E"}}},
      {"line breaks in the first, middle and last items", "\"1\n2\",b,c\na,\"1\n2\",c\na,b,\"1\n\n2\"\n", 3,
       {{"1\n2", "b", "c"}, {"a", "1\n2", "c"}, {"a", "b", "1\n\n2"}}},
      {"a doubled quote beside a line break", "\"a\"\"\n\"\"b\",c\n", 2, {{"a\"\n\"b", "c"}}},
      {"text behind the closing quote is kept", "\"ab\"cd,e\n", 2, {{"abcd", "e"}}},
      {"a quote behind the closing quote is a byte", "\"ab\"c\"d,e\n", 2, {{"abc\"d", "e"}}},
      {"the rest of a line passed over with its quoted line breaks", "A,\"x\ny,z\",w\nB\n", 1, {{"A"}, {"B"}}},
      {"an unquoted item across the 4095-byte piece is one item", a2048 + "," + repeated("b", 2048) + "\n", 2,
       {{a2048, repeated("b", 2048)}}},
      {"a quoted item across the piece", a2048 + ",\"" + repeated("b", 2047) + "\"\n", 2, {{a2048, repeated("b", 2047)}}},
      {"a lead byte last in a piece takes the next piece's first byte",
       a2048 + "," + repeated("c", 2045) + "\x82" + ",b,c\n", 3, {{a2048, repeated("c", 2045) + "\x82,b", "c"}}},
      {"a quote last in a piece and one first in the next stand for one",
       a2048 + ",\"" + repeated("b", 2044) + "\"\"x\"\n", 2, {{a2048, repeated("b", 2044) + "\"x"}}},
      {"a quote last in a piece closes the item", a2048 + ",\"" + repeated("b", 2044) + "\"cd,e\n", 3,
       {{a2048, repeated("b", 2044) + "cd", "e"}}},
      {"the rest of a long line is passed over", a2048 + ",b," + repeated("c", 2048) + ",d\nE,F\n", 2,
       {{a2048, "b"}, {"E", "F"}}},
      {"an item of 2048 bytes over two lines", "\"" + repeated("a", 1000) + "\n" + repeated("b", 1047) + "\"\n", 1,
       {{repeated("a", 1000) + "\n" + repeated("b", 1047)}}},
      {"TAB separates the items, a comma is a byte", "a,b\t\"c\td\ne\"\tf\n", 3, {{"a,b", "c\td\ne", "f"}}, with_tabs},
      // One record a line.
      {"a line of fewer items gives empty items for the rest, never the next line", "X,Y,Z\nA,\"B\nb\"\n", 4,
       {{"X", "Y", "Z", ""}, {"A", "B\nb", "", ""}}},
      {"an empty line is a record of empty items", "X\n\nY\n\n", 2, {{"X", ""}, {"", ""}, {"Y", ""}, {"", ""}}},
      {"a last line cut short by the end is a record", "A,B\nX,", 2, {{"A", "B"}, {"X", ""}}},
      {"a CR alone is dropped, on a line behind the first too", "a\rb,c\nd\re,f\n", 2, {{"ab", "c"}, {"de", "f"}}},
      {"0x1A ends the data and its line", std::string("A,B\nC\x1a,D\nE,F\n"), 2, {{"A", "B"}, {"C", ""}}},
      // What stays as with the classic reader.
      {"items beyond the last field are lost", "X,Y,Z\nA,B\n", 2, {{"X", "Y"}, {"A", "B"}}},
      {"a trailing comma gives an empty last item", "X,Y,\n", 3, {{"X", "Y", ""}}},
      {"a last line without LF completes its record", "A,B\nC,\"D\"", 2, {{"A", "B"}, {"C", "D"}}},
      {"two quotes stand for one", "\"say\"\"hi\"\"\"\n", 1, {{"say\"hi\""}}},
      {"an empty quoted item", "\"\",Z\n", 2, {{"", "Z"}}},
      {"a blank before the quote makes it unquoted", " \"X,Y\",Z\n", 2, {{" \"X", "Y\""}}},
      {"a lead byte takes a comma as its second byte", "\x82,X,Y\n", 2, {{"\x82,X", "Y"}}},
      {"a lead byte takes a quote in a quoted item", "\"\x82\"X\",Y\n", 2, {{"\x82\"X", "Y"}}},
      {"a lead byte before the line's LF stands alone", "A\x82\nB\n", 2, {{"A\x82", ""}, {"B", ""}}},
      {"a lead byte before a quoted line break stands alone", "\"A\x82\nB\",C\n", 2, {{"A\x82\nB", "C"}}},
      {"a lead byte last in a piece before the LF stands alone", a2048 + "," + repeated("c", 2045) + "\x82\nD,E\n",
       2, {{a2048, repeated("c", 2045) + "\x82"}, {"D", "E"}}},
  };
  for (const row& r : rows) {
    reader_fixture reader(r.data, 0, r.how);
    EXPECT_EQ(shown(reader.records(r.n)), shown(r.records)) << r.name;
  }
}

// Lines whose rest, passed over behind the items read, holds a quoted line
// break now and then, among lines without quotes and lines with quotes in
// their first item only, over several blocks of the file, LF and CR LF:
// each line gives one record, the quoted line breaks none.
TEST(input_standard_test, quotes_in_the_rest_of_lines_over_blocks)
{
  std::string data;
  std::vector<record> want;
  for (int k = 0; k < 3000; ++k) {
    const std::string first = "K" + std::to_string(k);
    const std::string end = k % 3 == 0 ? "\r\n" : "\n";
    if (k % 37 == 5)
      data += first + ",b,\"x" + end + first + "y\",z" + end;
    else if (k % 11 == 0)
      data += "\"" + first + "\"," + repeated("c", static_cast<std::size_t>(k % 97)) + end;
    else
      data += first + "," + repeated("p", static_cast<std::size_t>(40 + k % 61)) + ",q" + end;
    want.push_back({first});
  }
  ASSERT_GT(data.size(), 3 * input_block_size);
  reader_fixture reader(data, 0, with_commas);
  std::vector<record> got;
  while (got.size() <= want.size() && reader.next_record(1) == 0)
    got.push_back({item_bufs[0].data()});
  EXPECT_EQ(shown(got), shown(want));
}

// A line read in the block, its rest passed over; then a record read in
// pieces (its first line longer than a piece, a quoted item over many
// lines) that ends in the next block just where that line ended in the
// first; then a line whose rest holds a quoted line break. What was found
// of the first block's quotes says nothing of the second's.
TEST(input_standard_test, a_quote_in_the_rest_of_a_line_in_the_next_block)
{
  const std::string before = "S\nA," + repeated("b", 97) + "\n";  // the second line ends at 102
  std::string long_record = "Y," + repeated("y", 5000) + ",\"";
  while (long_record.size() + 80 + 4 <= input_block_size)
    long_record += repeated("z", 79) + "\n";
  long_record += repeated("z", input_block_size - 4 - long_record.size()) + "\",w\n";
  const std::string data = before + long_record + "K,\"a\nb\",c\nE\n";
  ASSERT_EQ(data.find("K,"), input_block_size + before.size());
  reader_fixture reader(data, 0, with_commas);
  EXPECT_EQ(shown(reader.records(1)), shown({{"S"}, {"A"}, {"Y"}, {"K"}, {"E"}}));
}

// Each row reads records until run_end is thrown, then checks three things: the status, the
// records handed out before it, and the report.
TEST(input_standard_test, what_ends_the_run)
{
  struct row {
    const char* name;
    std::string data;
    i16 n;
    std::string report;  // after the records read before it
    std::vector<record> records;
  };
  const row rows[] = {
      {"a quote open at the end names its line", "A,B\n\"C\nD\n", 2, open_quote("data 2行目"),
       {{"A", "B"}}},
      {"a quote open in the rest of a line passed over", "A,\"x\n", 1, open_quote("data 1行目"),
       {}},
      {"a long line counts as one line", repeated("x", 2000) + "," + repeated("y", 2000) + "," + repeated("z", 500) + "\n\"open",
       3, open_quote("data 2行目"), {{repeated("x", 2000), repeated("y", 2000), repeated("z", 500)}}},
      {"a quoted item over 2048 bytes across lines", "\"" + repeated("a", 2000) + "\n" + repeated("b", 49) + "\"\n", 1,
       error_report(text_of(message::item_too_long), repeated("a", 2000) + "\n" + repeated("b", 49)), {}},
      {"an item of 2049 bytes", repeated("a", 2049) + "\n", 1, error_report(text_of(message::item_too_long), repeated("a", 2049)),
       {}},
  };
  for (const row& r : rows) {
    reader_fixture reader(r.data, 0, with_commas);
    std::vector<record> read;
    int status = -1;
    try {
      // next_record returns 0 for a complete record. Should the data end without run_end, the loop
      // stops with status still -1 and the check below fails.
      while (reader.next_record(r.n) == 0) {
        record items;
        // The items are copied out at once, since the next record is read into the same buffers.
        for (i16 i = 0; i < r.n; ++i)
          items.emplace_back(item_bufs[i].data());
        read.push_back(items);
      }
    } catch (const run_end& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 1) << r.name;
    EXPECT_EQ(shown(read), shown(r.records)) << r.name;
    EXPECT_EQ(escaped(reader.written()), escaped(r.report)) << r.name;
  }
}

TEST(input_standard_test, one_line_as_one_record)
{
  struct row {
    const char* name;
    std::string data;
    i16 capacity;
    std::vector<record> lines;  // the count of items on the line, then the items kept
    reading_record how = with_commas;
  };
  // The count covers every item on the line, also those beyond the capacity, so with capacity 2
  // the line a,b,c gives 3, a, b. In the last row 2048 a's, the comma and 2046 a's fill a piece of
  // 4095 bytes; the classic reading takes the b behind it as a line of its own with one item.
  const row rows[] = {
      {"items beyond the capacity are counted and passed over", "a,b,c\nd\n", 2, {{"3", "a", "b"}, {"1", "d"}}},
      {"a quoted line break does not end the line", "\"a\nb\",c\nd\n", 3, {{"2", "a\nb", "c"}, {"1", "d"}}},
      {"a trailing comma at the end of the file", "a,b,", 3, {{"3", "a", "b", ""}}},
      {"no capacity: the line is passed over", "a,\"b\nc\"\nd\n", 0, {{"2"}, {"1"}}},
      {"classic: a quote ends with its line", "\"a\nb\",c\n", 3, {{"1", "a"}, {"2", "b\"", "c"}}, reading_record{}},
      {"classic: text behind the closing quote is lost", "\"a\"b,c\n", 3, {{"2", "a", "c"}}, reading_record{}},
      {"classic: a line longer than a piece is two", repeated("a", 2048) + "," + repeated("a", 2046) + "b\n", 1,
       {{"2", repeated("a", 2048)}, {"1", "b"}}, reading_record{}},
  };
  for (const row& r : rows) {
    reader_fixture reader(r.data, 0, r.how);
    std::vector<record> got;
    // Caught here so that an unexpected end fails its own row, with the report shown, and the rows
    // after it still run.
    try {
      got = reader.lines(r.capacity);
    } catch (const run_end&) {
      ADD_FAILURE() << r.name << ": " << escaped(reader.written());
    }
    EXPECT_EQ(shown(got), shown(r.lines)) << r.name;
  }
}

TEST(input_standard_test, buffer_debug_lines_count_the_items_taken)
{
  // Both lines show #0#: the quoted item is still open when the second line comes, so no item has
  // been taken yet.
  reader_fixture reader("\"a\nb\",c\n", 2, with_commas);
  ASSERT_EQ(reader.next_record(2), 0);
  EXPECT_EQ(escaped(reader.written()), escaped(testing::dos("**debug-print**buffer :#0# '\"a\n'\n"
                                                             "**debug-print**buffer :#0# 'b\",c\n'\n")));
}

// Random records of valid Shift-JIS written as spreadsheets write CSV (an
// item quoted when it holds a comma or a quote, at times when it need not
// be; its quotes doubled), without a line break in any item, each line with
// at least as many items as the table has data fields: read with --csv they
// print exactly what the classic reading prints, whatever the table.
// A run of lead bytes right before a separator: an odd number of them
// takes the separator as a second byte, an even number leaves it the
// item's end; before the LF the run stands alone. The run ends at every
// position of the first 64 bytes of the line (the stretch whose separators
// are found at once) and behind them, with the comma and with the TAB; on
// the file's first line (read as a piece) and on a line behind it (read
// where it lies in the block).
TEST(input_standard_test, lead_bytes_before_a_separator_at_every_position)
{
  for (const reading_record& how : {with_commas, with_tabs}) {
    const std::string sep(1, how.separator);
    for (const bool behind_a_line : {false, true}) {
      const std::string line_before = behind_a_line ? "F\n" : "";
      for (std::size_t before = 0; before <= 70; ++before) {
        for (std::size_t leads = 1; leads <= 3; ++leads) {
          const std::string first = repeated("x", before) + repeated("\x82", leads);
          const bool odd = leads % 2 == 1;
          {
            reader_fixture reader(line_before + "A" + sep + first + sep + "B" + sep + "C\n", 0, how);
            std::vector<record> want;
            if (behind_a_line)
              want.push_back({"F", "", ""});
            want.push_back(odd ? record{"A", first + sep + "B", "C"} : record{"A", first, "B"});
            EXPECT_EQ(shown(reader.records(3)), shown(want))
                << before << " bytes, then " << leads << " lead bytes" << (behind_a_line ? ", behind a line" : "");
          }
          {
            reader_fixture reader(line_before + "A" + sep + first + "\nB\n", 0, how);
            std::vector<record> want;
            if (behind_a_line)
              want.push_back({"F", ""});
            want.push_back({"A", first});
            want.push_back({"B", ""});
            EXPECT_EQ(shown(reader.records(2)), shown(want))
                << "LF: " << before << " bytes, then " << leads << " lead bytes" << (behind_a_line ? ", behind a line" : "");
          }
        }
      }
    }
  }
}

TEST(input_standard_test, csv_reads_records_without_line_breaks_as_the_classic_reader)
{
  static const char* const characters[] = {"a", "Z", "7", " ", ",", "\"", ".", "\x82\xA0", "\x8A\xBF", "\x81\x5B",
                                           "\x81\x40", "\x81\x42", "\xB1", "\xB6\xDE", "\xE0\x40", "\xFC\xFC"};
  std::mt19937 random(14);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<std::string> fields;
    std::size_t data_fields = 0;
    for (std::size_t f = 0, count = 1 + below(5); f < count; ++f) {
      if (f > 0 && below(3) == 0)
        fields.push_back("|");
      std::string width = (below(3) == 0 ? "-" : "") + std::to_string(1 + below(12));
      fields.push_back(width + (below(4) == 0 ? "C" : ""));
      ++data_fields;
    }
    static const char* const options[] = {"/M", "/I1", "/K", "/B2", "/R.", "/L5"};
    if (below(2) == 0)
      fields.push_back(options[below(std::size(options))]);
    if (fields.size() < 2)
      fields.push_back("/N");

    std::string data;
    for (std::size_t line = 0, lines = below(8); line < lines; ++line) {
      for (std::size_t item = 0, items = data_fields + below(3); item < items; ++item) {
        std::string text;
        for (std::size_t c = 0, count = below(12); c < count; ++c)
          text += characters[below(std::size(characters))];
        bool quoted = text.find_first_of(",\"") != std::string::npos || below(4) == 0;
        if (item > 0)
          data += ',';
        if (!quoted) {
          data += text;
          continue;
        }
        data += '"';
        for (char c : text)
          data += c == '"' ? std::string(2, '"') : std::string(1, c);
        data += '"';
      }
      // A file that ends in a comma: the classic reading drops its last
      // record, which awaits its last item on the next line.
      if (line + 1 < lines || below(2) == 0 || (!data.empty() && data.back() == ','))
        data += below(2) == 0 ? "\r\n" : "\n";
    }
    std::vector<std::string> classic{"gridlay", "d"};
    classic.insert(classic.end(), fields.begin(), fields.end());
    std::vector<std::string> standard{"gridlay", "--csv", "d"};
    standard.insert(standard.end(), fields.begin(), fields.end());
    testing::captured_run want = testing::run_captured(classic, {{"d", data}});
    testing::captured_run got = testing::run_captured(standard, {{"d", data}});
    ASSERT_EQ(got.status, want.status) << escaped(data);
    ASSERT_EQ(testing::difference(got.output, want.output), "") << "data " << escaped(data);
  }
}

// Random records of valid Shift-JIS, with line breaks, quotes, commas and
// TABs in their items, written as spreadsheets write CSV or TSV (quoted
// where they must be and at times where they need not; a line break in an
// item as LF or CR LF; long lines that cross the 4095-byte pieces): read
// back with standard reading, they are the records written.
TEST(input_standard_test, standard_reading_reads_back_what_spreadsheets_write)
{
  static const char* const characters[] = {"a", "7", " ", ",", "\t", "\"", "\n", "\x82\xA0", "\x8A\xBF",
                                           "\x81\x5B", "\x81\x40", "\xB1", "\xE0\x40", "\xFC\xFC", "\x95\x5C"};
  std::mt19937 random(1414);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int trial = 0; trial < 300; ++trial) {
    const reading_record how = below(2) == 0 ? with_commas : with_tabs;
    const auto n = static_cast<i16>(1 + below(12));
    // An item has at most 699 characters of up to two bytes, 1398 bytes, so it stays below the
    // limit of 2048 while twelve such items fill several pieces.
    const std::size_t longest = below(4) == 0 ? 700 : 12;  // long items make lines of several pieces
    std::vector<record> written;
    std::string data;
    for (std::size_t r = 0, records = 1 + below(6); r < records; ++r) {
      record items;
      for (i16 i = 0; i < n; ++i) {
        // text is the item as it must be read back, as_written its form inside quotes: a quote is
        // doubled there and a line break may be CR LF, which has to come back as LF.
        std::string text;
        std::string as_written;
        for (std::size_t c = 0, count = below(longest); c < count; ++c) {
          std::string character = characters[below(std::size(characters))];
          text += character;
          as_written += character == "\"" ? "\"\"" : character == "\n" && below(2) == 0 ? "\r\n" : character;
        }
        // Only the separator in use forces quotes, so a comma stays bare in a TAB file and a TAB
        // in a comma file.
        bool quoted = text.find_first_of(std::string("\"\n") + how.separator) != std::string::npos || below(4) == 0;
        if (i > 0)
          data += how.separator;
        // An unquoted item holds neither a quote nor a line break, so text and as_written are the
        // same for it.
        data += quoted ? "\"" + as_written + "\"" : text;
        items.push_back(text);
      }
      written.push_back(items);
      // A file that ends in an empty unquoted item without a line end ends
      // a record short of it: that record is dropped, as by any reading.
      bool open_end = !data.empty() && data.back() != '"' && items.back().empty();
      if (r + 1 < records || open_end || below(2) == 0)
        data += below(2) == 0 ? "\r\n" : "\n";
    }
    reader_fixture reader(data, 0, how);
    std::vector<record> read = reader.records(n);
    // The counts must agree before the loop, which indexes written by the size of read; ASSERT
    // leaves the test when they do not.
    ASSERT_EQ(read.size(), written.size()) << "trial " << trial << ": " << escaped(data);
    for (std::size_t r = 0; r < read.size(); ++r)
      for (std::size_t i = 0; i < read[r].size(); ++i)
        ASSERT_EQ(escaped(read[r][i]), escaped(written[r][i])) << "trial " << trial << ", record " << r << ", item " << i;
  }
}

}  // namespace
}  // namespace gridlay
