// The two forms of each input-path scan, eight bytes and sixteen bytes at a
// time, on texts that put the byte looked for at every position of their
// steps and of the tail behind them. Each text lies in a heap block of its
// own size, so a read or write past it shows under the sanitizers. Then the
// shared scan's primitives: the quoted-text scan and the blank skip.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "input/input_items.hpp"
#include "input/cursor.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::escaped;

// Two steps of four vectors and the steps of one and the tail behind them.
constexpr std::size_t longest_run = 140;
// Two vectors, the tail behind them, and a little more.
constexpr std::size_t longest_text = 50;

// A heap block of exactly size bytes (none when size is 0).
std::unique_ptr<char[]> block_of(std::size_t size) { return size == 0 ? nullptr : std::make_unique<char[]>(size); }

// Plain bytes of every kind: ASCII, lead bytes, and a TAB (below 0x20 but no
// special byte) every seventh byte when tabs is on.
char filler(std::size_t i, bool tabs)
{
  if (tabs && i % 7 == 3)
    return '\t';
  static const char plain[] = {'a', '\x82', '\xA0', '\x9F', ' ', '\xFC', '~', '\x1f'};
  return plain[i % sizeof plain];
}

TEST(input_scan_forms, plain_run_ends_at_the_first_special_byte)
{
  const char stops[] = {'\n', '\r', '\x1a', '\0'};
  for (std::size_t size = 0; size <= longest_run; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {  // at == size: no special byte
      for (char stop : stops) {
        for (bool tabs : {false, true}) {
          std::unique_ptr<char[]> text = block_of(size);
          for (std::size_t i = 0; i < size; ++i)
            text[i] = filler(i, tabs);
          if (at < size)
            text[at] = stop;
          if (at + 1 < size)
            text[at + 1] = '\n';  // a second special byte changes nothing
          for (bool vectors : {false, true}) {
            if (vectors && !have_scan_vectors)
              continue;
            SCOPED_TRACE(::testing::Message() << "size " << size << ", special byte " << int(stop) << " at " << at
                                            << (tabs ? ", with TABs" : "") << (vectors ? ", vectors" : ", words"));
            std::unique_ptr<char[]> out = block_of(size);
            std::size_t run = 0;
#if defined(__SSE2__)
            run = vectors ? copy_plain_run_by_vectors(out.get(), text.get(), size)
                          : copy_plain_run_by_words(out.get(), text.get(), size);
#else
            run = copy_plain_run_by_words(out.get(), text.get(), size);
#endif
            ASSERT_EQ(run, at);
            ASSERT_EQ(std::string(out.get(), run), std::string(text.get(), run));
            // The same scan without the copy.
#if defined(__SSE2__)
            run = vectors ? plain_run_length_by_vectors(text.get(), size) : plain_run_length_by_words(text.get(), size);
#else
            run = plain_run_length_by_words(text.get(), size);
#endif
            ASSERT_EQ(run, at) << "without the copy";
          }
        }
      }
    }
  }
}

TEST(input_scan_forms, byte_found_before_the_end_only)
{
  // The buffer goes on to room; the text ends at end, up to 17 bytes before.
  // The byte may stand in the text, behind its end, or nowhere.
  for (std::size_t room = 0; room <= longest_text; ++room) {
    std::unique_ptr<char[]> buffer = block_of(room);
    for (std::size_t behind = 0; behind <= 17 && behind <= room; ++behind) {
      std::size_t end = room - behind;
      for (std::size_t at = 0; at <= room; ++at) {  // at == room: nowhere
        for (std::size_t i = 0; i < room; ++i)
          buffer[i] = filler(i, true);
        if (at < room)
          buffer[at] = ',';
        if (at + 3 < room)
          buffer[at + 3] = ',';  // a later one changes nothing
        std::size_t expected = at < end ? at : end;
        const char* p = buffer.get();
        SCOPED_TRACE(::testing::Message() << "room " << room << ", end " << end << ", comma at " << at);
        EXPECT_EQ(static_cast<std::size_t>(find_byte_by_words(p, p + end, ',') - p), expected) << "words";
#if defined(__SSE2__)
        EXPECT_EQ(static_cast<std::size_t>(find_byte_by_vectors(p, p + end, p + room, ',') - p), expected) << "vectors";
#endif
      }
    }
  }
}

TEST(input_scan_forms, first_items_of_a_utf8_line)
{
  // Each line behind 0 to 40 bytes of a first item, which moves its commas
  // and quotes over every place of a vector; the lengths that hold its first
  // count items for count 1 to 5 (through the comma behind the last, or the
  // whole line), counted in the line as it stands without a first item.
  struct row {
    const char* line;
    std::size_t lengths[5];
  };
  const row rows[] = {
      {",", {1, 1, 1, 1, 1}},
      {",,,,,,", {1, 2, 3, 4, 5}},
      {",ab,\xE6\xBC\xA2,c", {1, 4, 8, 9, 9}},
      {",\"a,b\",c,d", {1, 7, 9, 10, 10}},
      {",\"a\"\",b\"x,y,z", {1, 10, 12, 13, 13}},
      {",\"\"\"\",\"\",\"", {1, 6, 9, 10, 10}},
      {",\"unclosed, to the end", {1, 22, 22, 22, 22}},
      {",a\"b,c", {1, 5, 6, 6, 6}},
      {",a,", {1, 3, 3, 3, 3}},
      {",\"" "0123456789abcdef,0123456789abcdef\",g,h", {1, 37, 39, 40, 40}},
      {",0123456789abcdefghijklmnopqrstuvwxyz,a,b,c", {1, 38, 40, 42, 43}},
      {",\"a\"b,c", {1, 6, 7, 7, 7}},
      {",xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx,\"q\",b,c", {1, 72, 76, 78, 79}},
  };
  for (const row& r : rows) {
    for (std::size_t before = 0; before <= 40; ++before) {
      std::string line = std::string(before, 'x') + r.line;
      std::unique_ptr<char[]> text = block_of(line.size());
      std::copy(line.begin(), line.end(), text.get());
      for (std::size_t count = 1; count <= 5; ++count) {
        SCOPED_TRACE(::testing::Message() << "line " << r.line << " behind " << before << " bytes, " << count
                                          << " items");
        std::size_t expected = before + r.lengths[count - 1];
        EXPECT_EQ(utf8_items_length_by_bytes(text.get(), line.size(), count), expected) << "bytes";
#if defined(__SSE2__)
        EXPECT_EQ(utf8_items_length_by_vectors(text.get(), line.size(), count), expected) << "vectors";
#endif
      }
    }
  }
}

TEST(input_scan_test, quoted_text)
{
  // Each row starts with out holding "pre" and len 3.
  struct row {
    const char* name;
    std::string text;
    std::string out;
    std::size_t cursor;  // where scan_cursor stops
  };
  const row rows[] = {
      {"appends at len", "\"cd\"xy", "precd", 4},
      {"two quotes inside stand for one", "\"ab\"\"cd\"", "preab\"cd", 8},
      {"four quotes are one quote", "\"\"\"\",", "pre\"", 4},
      {"two quotes are the empty text", "\"\"x", "pre", 2},
      {"an unterminated text stops behind the LF", "\"ab\n", "preab", 4},
      {"an unterminated text stops at the end", "\"ab", "preab", 3},
      {"a lead byte takes a quote along", "\"\x82\"x\"y", "pre\x82\"x", 5},
      {"a lead byte last in the text stands alone", "\"a\x82", "prea\x82", 3},
      {"a blank behind the closing quote ends it", "\"ab\" \"cd\"", "preab", 4},
  };
  for (const row& r : rows) {
    std::string line = r.text;  // keeps its zero byte
    char out[64] = "pre";
    i16 len = 3;
    record_input.scan_cursor = line.c_str();
    scan_quoted(out, len);
    EXPECT_EQ(escaped(std::string(out)), escaped(r.out)) << r.name;
    EXPECT_EQ(static_cast<std::size_t>(len), r.out.size()) << r.name;
    EXPECT_EQ(static_cast<std::size_t>(record_input.scan_cursor - line.c_str()), r.cursor) << r.name;
  }
}

TEST(input_scan_test, nothing_happens_away_from_a_quote)
{
  char out[8] = {'p', 'r', 'e', 'Z', 'Z', 0};
  i16 len = 3;
  const char* text = "ab\"c\"";
  record_input.scan_cursor = text;
  scan_quoted(out, len);
  EXPECT_EQ(len, 3);
  EXPECT_STREQ(out, "preZZ");
  EXPECT_EQ(record_input.scan_cursor, text);
}

TEST(input_scan_test, blanks)
{
  struct row {
    const char* name;
    std::string text;
    std::size_t cursor;
  };
  const row rows[] = {
      {"nothing to skip", "x ", 0},
      {"empty text", "", 0},
      {"spaces, TABs and full-width spaces", " \t\x81\x40 x", 5},
      {"blanks to the end", " \t ", 3},
      {"another two-byte character is no blank", "\x81\x41", 0},
      {"a lone 0x81 at the end is no blank", " \x81", 1},
      {"LF is no blank", " \n", 1},
  };
  for (const row& r : rows) {
    record_input.scan_cursor = r.text.c_str();
    skip_blanks();
    EXPECT_EQ(static_cast<std::size_t>(record_input.scan_cursor - r.text.c_str()), r.cursor) << r.name;
  }
}

}  // namespace
}  // namespace gridlay
