// The encoding sample of a file's first bytes and the hint it gives.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace gridlay
