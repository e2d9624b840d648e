#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.hpp"
#include "input/reader_fixture.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "pages/pages.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::error_report;
using testing::escaped;
using testing::repeated;

TEST(input_record_test, records_from_lines)
{
  // Q is a double quote, written as \" here.
  struct row {
    const char* name;
    std::string data;
    i16 n;
    std::vector<record> records;
  };
  // Sixteen lines of 4,000 bytes (one item taken of two) and one of 1,503
  // with CR LF: its CR is the last byte of the file's first block.
  std::string to_block_end;
  std::vector<record> lines_to_block_end;
  for (int k = 0; k < 16; ++k) {
    to_block_end += repeated("a", 2000) + "," + repeated("b", 1999) + "\r\n";
    lines_to_block_end.push_back({repeated("a", 2000)});
  }
  to_block_end += repeated("c", 1503);
  lines_to_block_end.push_back({repeated("c", 1503)});
  lines_to_block_end.push_back({"d"});
  static_assert(input_block_size == 16 * 4002 + 1503 + 1);
  const row rows[] = {
      {"a CR LF across two blocks", to_block_end + "\r\nd\n", 1, lines_to_block_end},
      {"an LF last in a block", to_block_end + "\nd\n", 1, lines_to_block_end},
      {"three items, three fields", "X,Y,Z\n", 3, {{"X", "Y", "Z"}}},
      {"items beyond the last field are lost", "X,Y,Z\nA,B\n", 2, {{"X", "Y"}, {"A", "B"}}},
      {"a record goes on with the next line", "X,Y,Z\nA,B\n", 4, {{"X", "Y", "Z", "A"}}},
      {"an empty line is one empty item", "X\n\nY\n\n", 2, {{"X", ""}, {"Y", ""}}},
      {"with one field every empty line is a record", "\n\nA\n", 1, {{""}, {""}, {"A"}}},
      {"a trailing comma gives an empty last item", "X,Y,\n", 3, {{"X", "Y", ""}}},
      {"a record cut short by the end is dropped", "A,B\nX,", 2, {{"A", "B"}}},
      {"a last line without LF completes its record", "A,B\nC,D", 2, {{"A", "B"}, {"C", "D"}}},
      {"blanks belong to the item", " X ,Y\n", 2, {{" X ", "Y"}}},
      {"a comma inside quotes", "\"X,Y\",Z\n", 2, {{"X,Y", "Z"}}},
      {"two quotes stand for one", "\"say\"\"hi\"\"\"\n", 1, {{"say\"hi\""}}},
      {"an empty quoted item", "\"\",Z\n", 2, {{"", "Z"}}},
      {"four quotes are one quote", "\"\"\"\"\n", 1, {{"\""}}},
      {"text behind the closing quote is lost", "\"XY\"UV,W\n", 2, {{"XY", "W"}}},
      {"a blank before the quote makes it unquoted", " \"XY\",Z\n", 2, {{" \"XY\"", "Z"}}},
      {"a quote inside an unquoted item is a byte", "XY\"UV\n", 1, {{"XY\"UV"}}},
      {"an unquoted quote ends at the line's end", "\"XY\nZ\n", 2, {{"XY", "Z"}}},
      {"a quoted item at the end without LF", "\"XY\"", 1, {{"XY"}}},
      {"CR LF line ends", "A,B\r\nC,D\r\n", 2, {{"A", "B"}, {"C", "D"}}},
      {"a CR inside a line is dropped", "A\rB,C\r\n", 2, {{"AB", "C"}}},
      {"0x1A ends the data; the open record is dropped", std::string("A,B\nC\x1a,D\nE,F\n"), 2, {{"A", "B"}}},
      {"a lead byte takes a comma as its second byte", "\x82,X,Y\n", 2, {{"\x82,X", "Y"}}},
      {"a lead byte takes a quote in a quoted item", "\"\x82\"X\",Y\n", 2, {{"\x82\"X", "Y"}}},
      {"a lead byte before the line's LF stands alone", "A\x82\nB\n", 2, {{"A\x82", "B"}}},
      {"a lead byte before the LF in a quoted item stands alone", "\"A\x82\nB\n", 2, {{"A\x82", "B"}}},
      {"a lead byte last in the file stands alone", "A,\x82", 2, {{"A", "\x82"}}},
      {"a lead byte passed over behind a closing quote", "\"A\"\x82,B,C\n", 2, {{"A", "C"}}},
      {"two-byte characters", testing::sjis(u8"鈴木一郎,12000\n"), 2, {{testing::sjis(u8"鈴木一郎"), "12000"}}},
      {"items of 2048 bytes are taken", repeated("a", 2048) + "\n\"" + repeated("b", 2047) + "\"\"\"\n", 1,
       {{repeated("a", 2048)}, {repeated("b", 2047) + "\""}}},
      {"a piece of 4095 bytes, then its LF alone", repeated("a", 2048) + "," + repeated("b", 2046) + "\n", 3,
       {{repeated("a", 2048), repeated("b", 2046), ""}}},
      {"an item across the 4095-byte boundary becomes two", repeated("a", 2048) + "," + repeated("b", 2048) + "\n", 3,
       {{repeated("a", 2048), repeated("b", 2046), "bb"}}},
      // Items are found 64 bytes of the line at a time: items that start
      // or end at the edges of such a stretch.
      {"nine-byte items over the first 64 bytes and on", repeated("abcdefgh,", 9) + "z\n", 10,
       {{"abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh", "abcdefgh",
         "z"}}},
      {"a quote opening at byte 63", repeated("x", 62) + ",\"a,b\",c\n", 3, {{repeated("x", 62), "a,b", "c"}}},
      {"a quote opening at byte 62", repeated("x", 61) + ",\"a,b\",c\n", 3, {{repeated("x", 61), "a,b", "c"}}},
      {"a closing quote at byte 63", repeated("x", 59) + ",\"ab\",c\n", 3, {{repeated("x", 59), "ab", "c"}}},
      {"a closing quote at byte 64", repeated("x", 60) + ",\"ab\",c\n", 3, {{repeated("x", 60), "ab", "c"}}},
      {"a comma at byte 63 and 64", repeated("x", 63) + ",,y\n", 3, {{repeated("x", 63), "", "y"}}},
      {"the LF at byte 64", repeated("x", 60) + ",abc\nd\n", 3, {{repeated("x", 60), "abc", "d"}}},
      {"a quote left open at byte 70", repeated("x", 69) + ",\"ab,c\nd\n", 3, {{repeated("x", 69), "ab,c", "d"}}},
      // The bytes behind a line's end in the buffer are no part of it.
      {"a quote left open before a quote and a comma on the next line", "\"ab\n\",x\n", 1, {{"ab"}, {",x"}}},
      {"a quoted item of 100 bytes", "a,\"" + repeated("q", 100) + "\",b\n", 3, {{"a", repeated("q", 100), "b"}}},
      {"an item of 100 bytes", "a," + repeated("u", 100) + ",b\n", 3, {{"a", repeated("u", 100), "b"}}},
      {"a lead byte last in a 4095-byte piece stands alone", repeated("a", 2048) + "," + repeated("c", 2045) + "\x82" + "b,c\n",
       4, {{repeated("a", 2048), repeated("c", 2045) + "\x82", "b", "c"}}},
  };
  for (const row& r : rows) {
    reader_fixture reader(r.data);
    EXPECT_EQ(shown(reader.records(r.n)), shown(r.records)) << r.name;
  }
  // The file's first line is read as a piece, as the block is filled; the
  // lines behind it lie in the block and are read there. Each row once
  // more behind a record of dashes (the rows at the block's edge aside).
  for (const row& r : rows) {
    if (r.data.size() >= input_block_size)
      continue;
    const record dashes(static_cast<std::size_t>(r.n), "-");
    std::string first;
    for (std::size_t k = 0; k < dashes.size(); ++k)
      first += k == 0 ? "-" : ",-";
    std::vector<record> expected{dashes};
    expected.insert(expected.end(), r.records.begin(), r.records.end());
    reader_fixture reader(first + "\n" + r.data);
    EXPECT_EQ(shown(reader.records(r.n)), shown(expected)) << r.name << ", behind a first line";
  }
}

TEST(input_record_test, lead_bytes_before_an_item_end_at_every_position)
{
  // A run of lead bytes right before a comma or the line's LF: an odd number
  // of them takes that byte as a second byte, an even number leaves it the
  // item's end. An LF so taken ends the item with the line it ends. The end
  // of the file ends the item whatever stands before it.
  // The run ends at every position of the first 64 bytes of the line (the
  // stretch whose items are found at once) and behind them, and may start
  // right at the item.
  for (std::size_t before = 0; before <= 70; ++before) {
    for (std::size_t leads = 1; leads <= 4; ++leads) {
      std::string first = repeated("x", before) + repeated("\x82", leads);
      bool odd = leads % 2 == 1;
      struct ending {
        const char* name;
        std::string data;
        i16 n;
        record expected;
      };
      const ending endings[] = {
          {"comma", "A," + first + ",B,C\n", 3, odd ? record{"A", first + ",B", "C"} : record{"A", first, "B"}},
          {"LF", "A," + first + "\nB,C\n", 3, record{"A", first, "B"}},
          {"end of the file", "A," + first, 2, record{"A", first}},
          // In a quoted item the lead bytes stand before the closing quote.
          {"quoted, then a comma", "A,\"" + first + "\",B\nC\n", 3,
           odd ? record{"A", first + "\",B", "C"} : record{"A", first, "B"}},
          {"quoted, then the LF", "A,\"" + first + "\"\nB\n", 3,
           odd ? record{"A", first + "\"", "B"} : record{"A", first, "B"}},
          {"quoted, then the end of the file", "A,\"" + first + "\"", 2,
           odd ? record{"A", first + "\""} : record{"A", first}},
          {"quoted, then a second quote", "A,\"" + first + "\"\"x\",B\n", 3,
           odd ? record{"A", first + "\"", "B"} : record{"A", first + "\"x", "B"}},
          {"quoted, then other text", "A,\"" + first + "\"x,B\nC\n", 3,
           odd ? record{"A", first + "\"x,B", "C"} : record{"A", first, "B"}},
      };
      for (const ending& e : endings) {
        {
          reader_fixture reader(e.data);
          EXPECT_EQ(shown(reader.records(e.n)), shown({e.expected}))
              << e.name << ": " << before << " bytes, then " << leads << " lead bytes";
        }
        // Behind a first line, where the line lies in the block and is read there.
        const record dashes(static_cast<std::size_t>(e.n), "-");
        reader_fixture behind(std::string(e.n == 3 ? "-,-,-\n" : "-,-\n") + e.data);
        EXPECT_EQ(shown(behind.records(e.n)), shown({dashes, e.expected}))
            << e.name << ", behind a first line: " << before << " bytes, then " << leads << " lead bytes";
      }
    }
  }
}

TEST(input_record_test, line_ends_at_every_position)
{
  // A line's end (LF or CR LF), a CR or NUL that is dropped, a TAB that is
  // a byte of the item and a 0x1A that ends the data, at every position of
  // a line's first 400 bytes: lines are looked through for their end many
  // bytes at once, most lines' whole length in one step.
  for (std::size_t before = 0; before <= 400; ++before) {
    const std::string text = repeated("a", before);
    struct ending {
      const char* name;
      std::string data;
      std::vector<record> expected;
    };
    const ending endings[] = {
        {"LF", text + "\nb\n", {{text}, {"b"}}},
        {"CR LF", text + "\r\nb\r\n", {{text}, {"b"}}},
        {"CR", text + "\rb\nc\n", {{text + "b"}, {"c"}}},
        {"NUL", text + std::string(1, '\0') + "b\nc\n", {{text + "b"}, {"c"}}},
        {"TAB", text + "\tb\nc\n", {{text + "\tb"}, {"c"}}},
        // The data ends at the 0x1A as if the file ended there.
        {"0x1A", "z\n" + text + "\x1a" + "b\nc\n",
         before == 0 ? std::vector<record>{{"z"}} : std::vector<record>{{"z"}, {text}}},
    };
    for (const ending& e : endings) {
      reader_fixture reader(e.data);
      EXPECT_EQ(shown(reader.records(1)), shown(e.expected)) << e.name << " after " << before << " bytes";
    }
  }
}

TEST(input_record_test, item_over_2048_bytes_ends_the_run)
{
  struct row {
    const char* name;
    std::string data;
    std::string item;
  };
  // The limit counts the item as read, not its bytes in the file: the quoted item takes 2052 bytes
  // there, but holds 2048 a's and one quote, 2049 bytes, one too many.
  const row rows[] = {
      {"unquoted", "x," + repeated("a", 2049) + "\n", repeated("a", 2049)},
      {"quoted, counted without its quotes", "x,\"" + repeated("a", 2048) + "\"\"\"\n", repeated("a", 2048) + "\""},
  };
  for (const row& r : rows) {
    reader_fixture reader(r.data);
    // The item that is too long is the second, so its buffer is item_bufs[1]; a mark put there
    // first shows whether the reader writes before it checks the length.
    std::string mark = "untouched";
    std::copy(mark.begin(), mark.end() + 1, item_bufs[1].begin());
    // Stays -1 when read_record returns normally, so a missing run_end fails the check for 1.
    int status = -1;
    try {
      read_record(*reader.file, 2);
    } catch (const run_end& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 1) << r.name;
    EXPECT_EQ(escaped(reader.written()), escaped(error_report(text_of(message::item_too_long), r.item))) << r.name;
    EXPECT_STREQ(item_bufs[1].data(), "untouched") << r.name << ": the buffer is not written";
  }
}

TEST(input_record_test, read_error_ends_the_run)
{
  // A directory opens like a file and then fails to read.
  std::string output;
  open_output({1, &output});
  use_memory_files({});
  reset_fields();
  add_positional("gridlay");
  add_positional(".");
  static text_file directory;
  ASSERT_TRUE(open_text_file(directory, "."));
  int status = -1;
  try {
    read_record(directory, 2);
  } catch (const run_end& end) {
    status = end.status;
  }
  // Reached after the throw too, as the catch ends it: the file and the arguments are cleared here
  // so that they do not carry over into later tests.
  close_text_file(directory);
  reset_fields();
  // The report may still be buffered; output is compared only after this flush.
  flush_output();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(escaped(output), escaped(error_report(text_of(message::file_unreadable), ".")));
}

TEST(input_record_test, buffer_debug_lines)
{
  struct row {
    i16 level;
    std::string written;
  };
  // The number between the # signs is the item at which the text read starts, from 0. A fills item
  // 0, so ,B starts at 1; that record is then full, and C,D starts at 0 again, though the end of
  // the data drops its record.
  const row rows[] = {
      {1, ""},
      {2, "**debug-print**buffer :#0# 'A\n'\n"
          "**debug-print**buffer :#1# ',B\n'\n"
          "**debug-print**buffer :#0# 'C,D'\n"},
  };
  for (const row& r : rows) {
    reader_fixture reader("A\n,B\nC,D", r.level);
    EXPECT_EQ(shown(reader.records(3)), shown({{"A", "", "B"}}));
    EXPECT_EQ(escaped(reader.written()), escaped(dos(r.written))) << "level " << r.level;
  }
}

TEST(input_record_test, no_data_fields_read_nothing)
{
  reader_fixture reader("A\n");
  // A record of no items is complete at once and must not use up a line: the next call still finds
  // A.
  EXPECT_EQ(read_record(*reader.file, 0), 0);
  EXPECT_EQ(read_record(*reader.file, 1), 0);
  EXPECT_STREQ(item_bufs[0].data(), "A");
}

}  // namespace
}  // namespace gridlay
