// Bad input through whole runs: damaged data files, a line of 10 MB, random
// binary data and layout files, every capacity filled at once, and the memory
// a run takes, whatever its input.
//
// A counting global operator new serves this test executable; it counts only
// inside the measured stretch of memory_stays_flat.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cells/cells.hpp"
#include "invocation/invocation.hpp"
#include "support/run_capture.hpp"

namespace {

bool counting = false;           // count only inside the measured stretch
long allocations = 0;            // operator new calls while counting
std::size_t allocated_bytes = 0; // bytes they asked for
std::size_t live_bytes = 0;      // bytes asked for while counting and not yet released
std::size_t peak_live_bytes = 0; // the most live_bytes has been

// Every block carries its size in front, so that a release can be counted.
constexpr std::size_t block_header = alignof(std::max_align_t);

void* allocate(std::size_t size)
{
  auto* block = static_cast<unsigned char*>(std::malloc(size + block_header));
  if (block == nullptr)
    throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = counting ? size : 0;
  if (counting) {
    ++allocations;
    allocated_bytes += size;
    live_bytes += size;
    if (live_bytes > peak_live_bytes)
      peak_live_bytes = live_bytes;
  }
  return block + block_header;
}

void release(void* p) noexcept
{
  if (p == nullptr)
    return;
  unsigned char* block = static_cast<unsigned char*>(p) - block_header;
  std::size_t size = *reinterpret_cast<std::size_t*>(block);
  live_bytes -= size <= live_bytes ? size : live_bytes;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace gridlay {
namespace {

using testing::captured_run;
using testing::difference;
using testing::dos;
using testing::error_report;
using testing::escaped;
using testing::repeated;
using testing::run_captured;
using testing::sjis;

using arguments = std::vector<std::string>;
using namespace std::string_view_literals;

// A long output made readable for a failure message: its start, its size and its end.
std::string shown(const std::string& output)
{
  constexpr std::size_t edge = 400;
  if (output.size() <= 2 * edge)
    return escaped(output);
  return escaped(output.substr(0, edge)) + " ... (" + std::to_string(output.size()) + " bytes) ... " +
         escaped(output.substr(output.size() - edge));
}

// ---- Damaged data files with a defined output ----

constexpr std::size_t ten_mb = 10 * 1024 * 1024;

// One line of 10 MB without LF: "ab," again and again. Every line piece of
// 4095 bytes (a multiple of 3) starts with "ab,ab,"; so does the last piece of
// 2560 bytes.
std::string ten_mb_of_items()
{
  std::string line = repeated("ab,", ten_mb / 3);
  line.resize(ten_mb, 'a');
  return line;
}

TEST(bad_input_test, damaged_data_files)
{
  struct row {
    const char* name;
    arguments fields;  // after the data file name
    std::string data;
    int status;
    std::string output;
  };
  const std::size_t pieces = ten_mb / data_line_max + 1;  // 2560 full pieces and one of 2560 bytes
  const row rows[] = {
      {"an unterminated quote on the last line takes the rest of the line", {"3", "4"}, "A,\"B,C", 0,
       dos("A  B,C\n")},
      {"an unterminated quote on the last line leaves its record short: dropped", {"3", "4"}, "A,B\n\"C,D", 0,
       dos("A  B\n")},
      {"a lone lead byte at the file's end, reduced and wrapped onto a line of its own", {"3", "2N4"},
       "A," + sjis(u8"ＡＢ") + "\x82", 0, dos("A  AB\n   \x82\n")},
      {"a line of 10 MB without LF is read in pieces of 4095 bytes", {"2", "2"}, ten_mb_of_items(), 0,
       dos(repeated("abab\n", pieces))},
      {"a line of 10 MB without LF or comma: its first piece is an item too long", {"2", "2"},
       std::string(ten_mb, 'x'), 1, error_report(text_of(message::item_too_long), std::string(data_line_max, 'x'))},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    arguments args{"gridlay", "data.csv"};
    args.insert(args.end(), r.fields.begin(), r.fields.end());
    captured_run run = run_captured(args, {{"data.csv", r.data}});
    EXPECT_EQ(run.status, r.status);
    EXPECT_EQ(difference(run.output, r.output), "");
  }
}

// ---- Every capacity at its limit at once ----

// 60 one-character names, one for each data field.
constexpr std::string_view name_chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";

TEST(bad_input_test, every_capacity_at_its_limit_with_records)
{
  // 60 data fields of widths adding up to 256 (56 of 4, then 4 of 8), a title
  // of 256 bytes, 60 item names, 20 forced-break and 20 overflow-break
  // characters (the 20th of each is the one the items use), rule texts of 20
  // bytes, and two records of 60 items of 2048 bytes, each cell 25 lines.
  const std::string title = std::string(256, 't');
  const std::string forced = "!#$%&()*;:<>?@[]^_{/";
  const std::string overflow = "ABCDEFGHIJKLMNOPQRS+";
  const std::string rule = repeated("-=", 10);
  const std::string division = repeated(sjis(u8"罫"), 10);
  ASSERT_EQ(forced.size(), 20u);
  ASSERT_EQ(overflow.size(), 20u);
  ASSERT_EQ(division.size(), 20u);

  arguments args{"gridlay", "data.csv"};
  for (int f = 0; f < 60; ++f)
    args.push_back(f < 56 ? "4" : "8");
  std::string names;
  for (std::size_t k = 0; k < name_chars.size(); ++k)
    names += std::string(k ? "," : "") + name_chars[k];
  args.insert(args.end(), {"/H" + title, "/T" + names, "/R" + forced, "/V" + overflow, "/K", "/-" + rule,
                           "/=" + division});

  const std::string item_forced = repeated("ab/", 682) + "ab";     // lines "ab" at the forced breaks
  const std::string item_overflow = repeated("ab+cd+", 341) + "ab";  // lines end behind each "+"
  ASSERT_EQ(item_forced.size(), item_max);
  ASSERT_EQ(item_overflow.size(), item_max);
  std::string data = repeated(item_forced + "\n", 60) + repeated(item_overflow + "\n", 60);

  // Title line: room 256 - 7 - 10 (the date text, not shown) = 239, so the
  // title is cut to 239 bytes and no blank follows it.
  std::string expected = std::string(239, 't') + " page 1\n\n";
  // Headings: one character in width 4 is one blank, the character and two
  // blanks; in width 8 three blanks, the character and four; the last field
  // gets no blanks after its character.
  for (std::size_t k = 0; k < 60; ++k) {
    if (k < 56)
      expected += std::string(" ") + name_chars[k] + "  ";
    else
      expected += std::string("   ") + name_chars[k] + (k < 59 ? "    " : "");
  }
  expected += "\n" + repeated(division, 12) + "\n";  // 256 / 20 copies
  // Record 1: 25 lines of "ab" in every cell, each cell but the last filled.
  std::string forced_line = repeated("ab  ", 56) + repeated("ab      ", 3) + "ab";
  for (int line = 0; line < 25; ++line)
    expected += forced_line + (line < 24 ? "\n" : "");
  expected += "\n" + repeated(rule, 12) + "\n";
  // Record 2: width 4 alternates "ab+" and "cd+", width 8 holds "ab+cd+".
  for (int line = 0; line < 25; ++line) {
    std::string narrow = line % 2 == 0 ? "ab+ " : "cd+ ";
    expected += repeated(narrow, 56) + repeated("ab+cd+  ", 3) + "ab+cd+" + (line < 24 ? "\n" : "");
  }
  expected += "\n" + repeated(rule, 12) + "\n";

  captured_run run = run_captured(args, {{"data.csv", data}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(difference(run.output, dos(expected)), "");
}

TEST(bad_input_test, layout_file_with_59_data_fields_prints_its_table)
{
  // 59 data field lines of width 1 with a name each, and a literal: 60 fields
  // 60 columns wide. One data line holds the 59 items.
  const std::string_view items = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
  std::string layout;
  std::string data;
  for (std::size_t k = 0; k < 59; ++k) {
    layout += std::string("1 ") + name_chars[k] + "\n";
    data += std::string(k ? "," : "") + items[k];
  }
  layout += "\"|\"\n";
  std::string expected = std::string(name_chars.substr(0, 59)) + "\n" + repeated("\x86\xA3", 30) + "\n" +
                         std::string(items) + "|\n";
  captured_run run =
      run_captured({"gridlay", "data.csv", "wide.frm"}, {{"wide.frm", layout}, {"data.csv", data + "\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(escaped(run.output), escaped(dos(expected)));
}

// ---- Random input: properties ----

// Bytes from a fixed seed: mt19937 gives the same numbers everywhere, and
// each byte is taken from the low bits of one number.
unsigned char next_byte(std::mt19937& numbers) { return static_cast<unsigned char>(numbers() & 0xFF); }
std::size_t below(std::mt19937& numbers, std::size_t bound) { return static_cast<std::size_t>(numbers() % bound); }

enum class noise {
  any_byte,       // every byte value, 0x1A (the end mark) included
  no_end_mark,    // every byte value but 0x1A, so the whole file is read
  separators,     // half the bytes are LF, comma, quote, CR, NUL, blanks, lead bytes, kana marks
  no_separators,  // neither LF nor comma nor 0x1A: long lines of long items
  layout_lines,   // lines that look like a layout file's, garbage mixed in
};

std::string noise_bytes(noise kind, std::uint32_t seed, std::size_t size)
{
  // (A string_view literal, so that the NUL byte belongs to it.)
  static constexpr std::string_view separator_bytes = "\n,\"\r\0 \t\x81\x40\x82\xE0\xFF\x80\xB6\xDE\xA4/;*!-"sv;
  // The start of a layout line: a field specification or a group marker and a
  // blank before the name, an option with its parameter, or the start of a
  // literal or a comment.
  static constexpr std::string_view starts[] = {
      "1 ", "12 ", "9C ", "3N2 ", "-5 ", "-4c1 ", "0\t", "* ", "*2 ", "4\"", "\"", "!", ";", "", "\x81\x40",
      "\x82\xA0", "/K", "/L3", "/R/", "/V,", "/W*", "/U", "/M", "/N", "/I2", "/G2", "/D", "/B2", "/-=", "/H", "/T",
  };
  static constexpr std::string_view fill = "0123456789-/*;\"!CcNn \t,abcBDGHIKLMNRTUVW\x81\x40\x82\xE0\xFF\xB6\xDE";
  std::mt19937 source(seed);
  std::string out;
  while (out.size() < size) {
    unsigned char b = next_byte(source);
    switch (kind) {
    case noise::any_byte:
      out += static_cast<char>(b);
      break;
    case noise::no_end_mark:
      if (b != 0x1A)
        out += static_cast<char>(b);
      break;
    case noise::separators:
      if (b & 1)
        out += separator_bytes[below(source, separator_bytes.size())];
      else if (unsigned char c = next_byte(source); c != 0x1A)
        out += static_cast<char>(c);
      break;
    case noise::no_separators:
      if (b != '\n' && b != ',' && b != 0x1A)
        out += static_cast<char>(b);
      break;
    case noise::layout_lines: {
      std::string_view start = starts[below(source, std::size(starts))];
      out += start;
      // An option takes garbage only as a title or names.
      bool takes_garbage = !start.starts_with("/") || start == "/H" || start == "/T";
      for (std::size_t n = takes_garbage ? below(source, 8) : 0; n > 0; --n) {
        unsigned char c = next_byte(source);
        out += c < 200 ? fill[below(source, fill.size())] : static_cast<char>(c == 0x1A ? 0x1B : c);
      }
      out += '\n';
      break;
    }
    }
  }
  return out;
}

const char* noise_name(noise kind)
{
  switch (kind) {
  case noise::any_byte: return "any byte";
  case noise::no_end_mark: return "no end mark";
  case noise::separators: return "separators";
  case noise::no_separators: return "no separators";
  case noise::layout_lines: return "layout lines";
  }
  return "?";
}

// What a run of any input may give: status 0 with no error report, or status
// 1 with the output ending in one report of the system's frame around one of
// its messages; and the same bytes give the same output.
void expect_sound_runs(const arguments& args, const std::vector<testing::named_file>& files, std::size_t bound)
{
  const std::string open = dos(texts::error_open);
  const std::string middle(texts::error_middle);
  const std::string close = dos(texts::error_close);

  captured_run first = run_captured(args, files);
  captured_run second = run_captured(args, files);
  EXPECT_EQ(first.status, second.status) << "the same input gives the same status";
  EXPECT_TRUE(first.output == second.output) << "the same input gives the same output";
  EXPECT_LE(first.output.size(), bound) << shown(first.output);

  std::size_t report = first.output.rfind(open);
  if (first.status == 0) {
    EXPECT_EQ(report, std::string::npos) << "a completed run carries no error report: " << shown(first.output);
    return;
  }
  ASSERT_EQ(first.status, 1) << shown(first.output);
  ASSERT_NE(report, std::string::npos) << "a failed run ends with its report: " << shown(first.output);
  EXPECT_TRUE(first.output.ends_with(close)) << shown(first.output);
  std::string_view rest = std::string_view(first.output).substr(report + open.size());
  bool known = false;
  for (std::string_view message : texts::messages)
    known = known || rest.starts_with(std::string(message) + middle);
  EXPECT_TRUE(known) << "the report names one of the system's messages: " << shown(first.output);
}

// The most one record can add to the output of a layout of field_count fields
// and total_width columns: a first line whose cells may each hold a whole item
// (option /M), 24 more lines of every column and one hanging byte each, and
// the rule, group heading and heading block that may come before or after it.
std::size_t record_output_max(std::size_t field_count, std::size_t total_width)
{
  return field_count * cell_line_max + row_line_count * (total_width + field_count + 2) + 8 * (total_width + 32);
}

// The error report with the longest context there can be: a whole line piece.
constexpr std::size_t report_max = data_line_max + 64;

TEST(bad_input_test, random_data_files)
{
  // Two layouts of 5 fields and 30 columns that use wrapping, cutting,
  // reduction, alignment, breaks, groups, rules, pages and headings.
  const arguments layouts[] = {
      {"gridlay", "data.csv", "10", "|", "-6C", "8N4", "5C2", "/R/", "/I2", "/K", "/L20", "/G1", "/Ta,b,c,d", "/Htitle",
       "/D"},
      {"gridlay", "data.csv", "-10", "8", "!", "6N2", "-5C4", "/M", "/N", "/U", "/L7", "/G2", "/T,x", "/Vab"},
  };
  struct row {
    noise kind;
    std::size_t size;
  };
  static const row rows[] = {
      {noise::any_byte, 64 * 1024},
      {noise::no_end_mark, 64 * 1024},
      {noise::separators, 64 * 1024},
      {noise::no_separators, 16 * 1024},
  };
  for (const row& r : rows) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      std::string data = noise_bytes(r.kind, seed, r.size);
      for (const arguments& args : layouts) {
        SCOPED_TRACE(std::string(noise_name(r.kind)) + ", seed " + std::to_string(seed) + ", layout " + args[2]);
        std::size_t bound = (data.size() + 1) * record_output_max(5, 30) + report_max;
        expect_sound_runs(args, {{"data.csv", data}}, bound);
      }
    }
  }
}

TEST(bad_input_test, random_layout_files)
{
  const std::string data = dos(sjis(
      u8"東京都,ＡＢＣ１２３,abc def ghi jkl mno,\"q,u\"\"o\"\"te\",-12,ｶﾞｷﾞｸﾞ\n"
      u8"大阪府,（株）カタカナ,x/y/z,\"unterminated\n"
      u8",,,,,,,,,\n"
      u8"\n")) + std::string(2048, 'L') + "\n";
  struct row {
    noise kind;
    std::size_t size;
  };
  static const row rows[] = {
      {noise::any_byte, 4 * 1024},
      {noise::no_end_mark, 2 * 1024},
      {noise::separators, 1024},
      {noise::layout_lines, 150},
      {noise::layout_lines, 300},
      {noise::layout_lines, 8 * 1024},  // more fields than a layout file may have
  };
  // A run takes at most 60 fields of 256 columns; a rule can be as long as
  // /K allows, and the layout's own lines may come back as debug lines.
  const std::size_t per_record = record_output_max(60, 256) + 8 * 32768 + 60 * 2 * (item_max + 64);
  for (const row& r : rows) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      std::string layout = noise_bytes(r.kind, seed, r.size);
      SCOPED_TRACE(std::string(noise_name(r.kind)) + ", " + std::to_string(r.size) + " bytes, seed " +
                   std::to_string(seed));
      std::size_t bound = (data.size() + 1) * per_record + 64 * (layout.size() + 1) + report_max;
      expect_sound_runs({"gridlay", "data.csv", "l.frm"}, {{"l.frm", layout}, {"data.csv", data}}, bound);
    }
  }
}

// ---- Memory ----

struct measured_run {
  int status = -1;
  long allocations = 0;       // operator new calls during the run
  std::size_t bytes = 0;      // bytes they asked for
  std::size_t peak_live = 0;  // the most held at once
};

// Runs the program in-process as run_captured does, with the output collected
// in a string that has room enough beforehand, and counts what the run
// allocates.
measured_run run_measured(const arguments& args, const std::vector<testing::named_file>& files)
{
  testing::prepared_run run = testing::prepare_run(args, files);
  std::string& output = run.result.output;
  output.reserve(16 * 1024 * 1024);
  const std::size_t room = output.capacity();

  measured_run measured;
  allocations = 0;
  allocated_bytes = 0;
  live_bytes = 0;
  peak_live_bytes = 0;
  counting = true;
  testing::run_prepared(run);
  counting = false;
  measured.status = run.result.status;
  measured.allocations = allocations;
  measured.bytes = allocated_bytes;
  measured.peak_live = peak_live_bytes;
  EXPECT_EQ(output.capacity(), room) << "the output outgrew its room, so the count is not the run's own";
  EXPECT_EQ(live_bytes, 0u) << "the run releases what it allocated";
  return measured;
}

TEST(bad_input_test, memory_stays_flat)
{
  const arguments fields = {"gridlay", "data.csv", "10", "|", "-6C", "8N4", "/K", "/Ta,b,c"};
  measured_run small = run_measured(fields, {{"data.csv", "abc,12,x\n"}});
  ASSERT_EQ(small.status, 0);
  ASSERT_GT(small.allocations, 0) << "the run's buffers are counted";

  struct row {
    const char* name;
    arguments args;
    std::vector<testing::named_file> files;
  };
  const row rows[] = {
      {"a line of 10 MB", fields, {{"data.csv", ten_mb_of_items()}}},
      {"random bytes", fields, {{"data.csv", noise_bytes(noise::no_end_mark, 7, 256 * 1024)}}},
      {"separators", fields, {{"data.csv", noise_bytes(noise::separators, 7, 256 * 1024)}}},
      {"items of 2048 bytes", fields, {{"data.csv", repeated(std::string(2048, 'z') + ",", 2000)}}},
      {"a layout file of binary garbage",
       {"gridlay", "data.csv", "l.frm"},
       {{"l.frm", noise_bytes(noise::layout_lines, 7, 8 * 1024)}, {"data.csv", "abc,12,x\n"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    measured_run run = run_measured(r.args, r.files);
    EXPECT_LE(run.allocations, small.allocations);
    EXPECT_LE(run.bytes, small.bytes);
    EXPECT_LE(run.peak_live, small.peak_live);
  }
}

}  // namespace
}  // namespace gridlay
