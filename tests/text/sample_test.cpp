// The encoding sample of a file's first bytes and the hint it gives.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_capture.hpp"
#include "text/sample.hpp"

namespace gridlay {
namespace {

using hint = encoding_hint;

// Feeds bytes to one sample in pieces of step bytes, so that a test can compare the hints for
// different cuts of the same text. step must be above zero, or the loop never moves on.
encoding_sample sampled(const std::string& bytes, std::size_t step)
{
  encoding_sample sample;
  // substr shortens the last piece to what is left. With empty bytes the loop does not run and the
  // sample stays as it was made.
  for (std::size_t at = 0; at < bytes.size(); at += step)
    sample_bytes(sample, std::string_view(bytes).substr(at, step));
  return sample;
}

TEST(sample_test, hints_for_first_bytes)
{
  const std::string sjis_text = testing::sjis("鈴木一郎,12000\n佐藤花子,8500\n");
  const std::string utf8_text = "鈴木一郎,12000\n佐藤花子,8500\n";
  // Fills the sample to its limit, so that text appended to it starts at the first byte beyond.
  const std::string ascii_page(encoding_sample_max, 'a');
  struct row {
    const char* name;
    std::string bytes;
    bool file_ended;
    // Text in the run's own encoding expects no hint; UTF-16 expects one in both runs.
    hint in_sjis_run, in_utf8_run;
  };
  // The UTF-16 rows state their lengths because they hold NUL bytes, at which a plain literal
  // would end.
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
    // The size plus one feeds everything at once and stays above zero for the empty file. The
    // steps 1 and 2 cut characters apart: E6 BC A2 FF arrives as E6 BC, then A2 FF.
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

found_encoding found_in(std::string_view bytes)
{
  encoding_sample sample;
  sample_bytes(sample, bytes);
  return encoding_found(sample, bytes.size() < encoding_sample_max);
}

std::string file_bytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The project's own files: each Shift-JIS example is found to be Shift-JIS,
// its UTF-8 twin UTF-8.
TEST(sample_test, examples_are_found_as_they_are)
{
  const std::filesystem::path examples = std::filesystem::path(GRIDLAY_SOURCE_DIR) / "examples";
  std::size_t looked_at = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || (!name.ends_with(".csv") && !name.ends_with(".frm")))
      continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(found_in(file_bytes(entry.path())), found_encoding::sjis);
    EXPECT_EQ(found_in(file_bytes(examples / "utf8" / name)), found_encoding::utf8);
    ++looked_at;
  }
  EXPECT_GE(looked_at, 6u);
}

// Random Shift-JIS text: any two-byte code, hiragana, half-width katakana,
// mixed with ASCII as in a record. A text of sixteen characters or more is
// never found to be UTF-8; shorter ones of rare codes may be, a few in
// 100,000 (docs/decisions.md), so they are left out here: the distributions
// of the standard library may differ from one library to the next.
TEST(sample_test, random_shift_jis_is_not_found_to_be_utf8)
{
  std::mt19937 random(20261220);  // the standard fixes its sequence
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto any_pair = [&](std::string& text) {
    int lead = pick(0x81, 0x9F + 16);
    text += static_cast<char>(lead <= 0x9F ? lead : lead - 0xA0 + 0xE0);
    int trail = pick(0x40, 0xFB);
    text += static_cast<char>(trail < 0x7F ? trail : trail + 1);
  };
  auto hiragana = [&](std::string& text) {
    text += '\x82';
    text += static_cast<char>(pick(0x9F, 0xF1));
  };
  auto half_width = [&](std::string& text) { text += static_cast<char>(pick(0xA1, 0xDF)); };
  auto mixed = [&](std::string& text) {
    const int kind = pick(0, 9);
    if (kind < 5)
      any_pair(text);
    else if (kind < 7)
      hiragana(text);
    else if (kind < 8)
      half_width(text);
    else
      text += static_cast<char>(pick(0x20, 0x7E));
  };
  struct row {
    const char* name;
    std::function<void(std::string&)> character;
  };
  const row rows[] = {{"any two-byte code", any_pair}, {"hiragana", hiragana}, {"half-width katakana", half_width},
                      {"mixed with ASCII", mixed}};
  constexpr int texts_per_length = 20000;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (std::size_t length : {std::size_t{16}, std::size_t{64}}) {
      std::size_t found_utf8 = 0;
      for (int i = 0; i < texts_per_length; ++i) {
        std::string text;
        for (std::size_t c = 0; c < length; ++c)
          r.character(text);
        if (found_in(text) == found_encoding::utf8)
          ++found_utf8;
      }
      EXPECT_EQ(found_utf8, 0u) << length << " characters";
    }
  }
}

// Real Shift-JIS: the 392,127 entries of the IPA dictionary (Debian's
// mecab-ipadic, EUC-JP, converted to CP932), each entry alone as a file,
// each 64 KiB of the whole and the whole: none is found to be UTF-8.
TEST(sample_test, dictionary_entries_are_not_found_to_be_utf8)
{
  const std::filesystem::path dictionary = "/usr/share/mecab/dic/ipadic";
  if (!std::filesystem::is_directory(dictionary))
    GTEST_SKIP() << "no " << dictionary << " (Debian's mecab-ipadic)";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dictionary)) {
    if (entry.path().extension() == ".csv")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::string euc;
  for (const auto& file : files)
    euc += file_bytes(file);
  iconv_t to_cp932 = iconv_open("CP932", "EUC-JP");
  if (to_cp932 == reinterpret_cast<iconv_t>(-1))
    GTEST_SKIP() << "no EUC-JP to CP932 converter";
  std::string sjis_text(euc.size(), '\0');
  char* in = euc.data();
  std::size_t in_left = euc.size();
  char* out = sjis_text.data();
  std::size_t out_left = sjis_text.size();
  ASSERT_NE(iconv(to_cp932, &in, &in_left, &out, &out_left), static_cast<std::size_t>(-1));
  iconv_close(to_cp932);
  sjis_text.resize(sjis_text.size() - out_left);

  std::size_t entries = 0;
  std::size_t found_utf8 = 0;
  for (std::size_t at = 0; at < sjis_text.size();) {
    const std::size_t end = std::min(sjis_text.find('\n', at), sjis_text.size() - 1) + 1;
    if (found_in(std::string_view(sjis_text).substr(at, end - at)) == found_encoding::utf8)
      ++found_utf8;
    ++entries;
    at = end;
  }
  EXPECT_EQ(entries, 392127u);
  EXPECT_EQ(found_utf8, 0u) << "entries alone";
  std::size_t pieces_utf8 = 0;
  for (std::size_t at = 0; at < sjis_text.size(); at += encoding_sample_max) {
    if (found_in(std::string_view(sjis_text).substr(at, encoding_sample_max)) == found_encoding::utf8)
      ++pieces_utf8;
  }
  EXPECT_EQ(pieces_utf8, 0u) << "pieces of 64 KiB";
  EXPECT_EQ(found_in(sjis_text), found_encoding::sjis);
}

}  // namespace
}  // namespace gridlay
