// The encoding sample of a file's first bytes and the hint it gives.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/run_capture.hpp"
#include "text/sample.hpp"

namespace gridlay {
namespace {

using hint = encoding_hint;

encoding_sample sampled(const std::string& bytes, std::size_t step)
{
  encoding_sample sample;
  for (std::size_t at = 0; at < bytes.size(); at += step)
    sample_bytes(sample, std::string_view(bytes).substr(at, step));
  return sample;
}

TEST(sample_test, hints_for_first_bytes)
{
  const std::string sjis_text = testing::sjis("鈴木一郎,12000\n佐藤花子,8500\n");
  const std::string utf8_text = "鈴木一郎,12000\n佐藤花子,8500\n";
  const std::string ascii_page(encoding_sample_max, 'a');
  struct row {
    const char* name;
    std::string bytes;
    bool file_ended;
    hint in_sjis_run, in_utf8_run;
  };
  const row rows[] = {
      {"an empty file", "", true, hint::none, hint::none},
      {"ASCII", "abc,12\n", true, hint::none, hint::none},
      {"Shift-JIS text", sjis_text, true, hint::none, hint::looks_like_sjis},
      {"half-width katakana", "\xB6\xC0\xB6\xC5,\xB1\n", true, hint::none, hint::looks_like_sjis},
      {"UTF-8 text", utf8_text, true, hint::looks_like_utf8, hint::none},
      {"a UTF-8 byte-order mark before ASCII", "\xEF\xBB\xBF" "abc\n", true, hint::looks_like_utf8, hint::none},
      {"a little UTF-8 that reads as Shift-JIS too: no hint", "caf\xC3\xA9\n", true, hint::none, hint::none},
      {"two kanji that read as Shift-JIS too are UTF-8", "鈴木,1\n", true, hint::looks_like_utf8, hint::none},
      {"four two-byte characters are UTF-8", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, hint::looks_like_utf8, hint::none},
      {"one stray byte in UTF-8 text is no majority", utf8_text + "\x80", true, hint::none, hint::none},
      {"UTF-8 with one invalid byte is no UTF-8", "\xE6\xBC\xA2\xFF", true, hint::none, hint::none},
      {"UTF-16LE with its mark", std::string("\xFF\xFE" "a\0,\0b\0\n\0", 10), true, hint::looks_like_utf16,
       hint::looks_like_utf16},
      {"UTF-16BE with its mark", std::string("\xFE\xFF\0a", 4), true, hint::looks_like_utf16, hint::looks_like_utf16},
      {"UTF-16 without a mark: half NUL bytes", std::string("a\0b\0,\0c\0", 8), true, hint::looks_like_utf16,
       hint::looks_like_utf16},
      {"a character cut by the end of the sample stays valid", std::string(encoding_sample_max - 1, 'a') + "\xE6\xBC\xA2",
       false, hint::none, hint::none},
      {"a character cut by the end of the file is invalid", "a\xE6\xBC", true, hint::none, hint::looks_like_sjis},
      {"bytes beyond the sample are not looked at", ascii_page + sjis_text, false, hint::none, hint::none},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (std::size_t step : {r.bytes.size() + 1, std::size_t{1}, std::size_t{2}}) {
      encoding_sample sample = sampled(r.bytes, step);
      EXPECT_EQ(hint_for(sample, false, r.file_ended), r.in_sjis_run) << "bytes fed " << step << " at a time";
      EXPECT_EQ(hint_for(sample, true, r.file_ended), r.in_utf8_run) << "bytes fed " << step << " at a time";
    }
  }
}

// The encoding a file is found to have from its sample: a mark, else UTF-8
// only beyond doubt, else Shift-JIS; ASCII alone tells nothing.
TEST(sample_test, encoding_found_from_first_bytes)
{
  using found = found_encoding;
  struct row {
    const char* name;
    std::string bytes;
    bool file_ended;
    found encoding;
  };
  const row rows[] = {
      {"an empty file", "", true, found::ascii},
      {"ASCII, NUL bytes and all", std::string("a\0,\0b\0\n\0", 8), true, found::ascii},
      {"Shift-JIS text", testing::sjis("鈴木一郎,12000\n佐藤花子,8500\n"), true, found::sjis},
      {"half-width katakana", "\xB6\xC0\xB6\xC5,\xB1\n", true, found::sjis},
      {"UTF-8 text", "鈴木一郎,12000\n", true, found::utf8},
      {"two UTF-8 kanji", "鈴木,1\n", true, found::utf8},
      {"one UTF-8 kanji alone proves nothing", "鈴,1\n", true, found::sjis},
      {"a level-2 kanji word that is valid UTF-8 too", testing::sjis("黴臭") + "\n", true, found::sjis},
      {"UTF-8 that Shift-JIS cannot hold", "\xC3\xA0\n", true, found::utf8},
      {"four two-byte characters", "\xC3\x80\xC3\x80\xC3\x80\xC3\x80\n", true, found::utf8},
      {"half-width katakana that is valid UTF-8 too", testing::sjis("ﾎｿﾅｶﾞｹﾘｬ") + "\n", true, found::sjis},
      {"a UTF-8 mark before ASCII", "\xEF\xBB\xBF" "abc\n", true, found::utf8},
      {"a UTF-8 mark before Shift-JIS: the mark decides", "\xEF\xBB\xBF" + testing::sjis("漢字"), true, found::utf8},
      {"a little UTF-8 that is Shift-JIS too stays Shift-JIS", "caf\xC3\xA9\n", true, found::sjis},
      {"UTF-8 cut by the end of the file", "a\xE6\xBC", true, found::sjis},
      {"UTF-8 cut by the end of the sample proves nothing", std::string(encoding_sample_max - 1, 'a') + "\xE6\xBC\xA2",
       false, found::sjis},
      {"UTF-16LE by its mark", std::string("\xFF\xFE" "a\0", 4), true, found::utf16le},
      {"UTF-16BE by its mark", std::string("\xFE\xFF\0a", 4), true, found::utf16be},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (std::size_t step : {r.bytes.size() + 1, std::size_t{1}})
      EXPECT_EQ(encoding_found(sampled(r.bytes, step), r.file_ended), r.encoding) << "step " << step;
  }
}

// The check that a text goes on as UTF-8: the first byte that breaks it,
// however the text is cut into pieces.
TEST(sample_test, first_byte_that_is_not_utf8)
{
  struct row {
    const char* name;
    std::string bytes;
    std::size_t bad;  // npos: none
  };
  constexpr std::size_t none = std::string::npos;
  const std::string long_ascii(40, 'a');
  const row rows[] = {
      {"ASCII over several blocks", long_ascii + "\n" + long_ascii, none},
      {"kana and kanji", "かな漢字😀,é", none},
      {"a stray continuation byte after ASCII blocks", long_ascii + "\x80", 40},
      {"a Shift-JIS kanji", "ab" + testing::sjis("漢"), 2},
      {"a character cut short by ASCII", "\xE6\xBCx", 2},
      {"an overlong form", "\xE0\x80\x80", 1},
      {"an encoded surrogate", "\xED\xA0\x80", 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1},
      {"0xC0 never starts a character", "\xC0\xAF", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (std::size_t step : {r.bytes.size(), std::size_t{1}, std::size_t{3}}) {
      utf8_check check;
      std::size_t bad = none;
      for (std::size_t at = 0; at < r.bytes.size() && bad == none; at += step) {
        const std::string_view piece = std::string_view(r.bytes).substr(at, step);
        if (std::size_t in_piece = first_invalid_utf8(check, piece); in_piece < piece.size())
          bad = at + in_piece;
      }
      EXPECT_EQ(bad, r.bad) << "step " << step;
    }
    EXPECT_EQ(is_valid_utf8(r.bytes), r.bad == none);
  }
  EXPECT_FALSE(is_valid_utf8("a\xE6\xBC")) << "a character cut by the end";
}

// UTF-16 to UTF-8 in pieces of every size: the same text, a pair cut
// between two pieces waiting for its second half.
TEST(sample_test, utf16_to_utf8)
{
  const std::string text = "a,漢\t😀é\n";
  struct row {
    const char* name;
    std::string utf16;
    bool big_endian;
    std::string utf8;
  };
  const row rows[] = {
      {"little-endian", std::string("a\0,\0\x22\x6F\t\0\x3D\xD8\x00\xDE\xE9\0\n\0", 16), false, text},
      {"big-endian", std::string("\0a\0,\x6F\x22\0\t\xD8\x3D\xDE\x00\0\xE9\0\n", 16), true, text},
      {"a low surrogate alone", std::string("\x00\xDC" "a\0", 4), false, "\xEF\xBF\xBD" "a"},
      {"a high surrogate before a letter", std::string("\x3D\xD8" "a\0", 4), false, "\xEF\xBF\xBD" "a"},
      {"a high surrogate at the end", std::string("a\0\x3D\xD8", 4), false, "a\xEF\xBF\xBD"},
      {"a byte alone at the end", std::string("a\0b", 3), false, "a\xEF\xBF\xBD"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (std::size_t step = 1; step <= r.utf16.size(); ++step) {
      std::string pending;
      std::string out;
      for (std::size_t at = 0; at < r.utf16.size(); at += step) {
        pending += r.utf16.substr(at, step);
        const bool ends = at + step >= r.utf16.size();
        std::array<char, 64> room{};
        const conversion_step done = utf16_to_utf8(pending, r.big_endian, room, ends);
        out.append(room.data(), done.written);
        pending.erase(0, done.taken);
      }
      EXPECT_EQ(testing::escaped(out), testing::escaped(r.utf8)) << "step " << step;
      EXPECT_EQ(pending, "") << "step " << step;
    }
  }
  std::array<char, 4> small{};
  const conversion_step step = utf16_to_utf8(std::string("a\0b\0", 4), false, small, true);
  EXPECT_EQ(step.written, 1u) << "no room for a second character of up to four bytes";
}

}  // namespace
}  // namespace gridlay
