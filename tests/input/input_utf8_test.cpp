// UTF-8 mode against Shift-JIS mode: a data file read with --utf8 gives the
// same table, written in UTF-8, as its Shift-JIS form (converted beforehand
// with the program's own converter) read without it. Lines read as they
// stand, lines converted first, and the changes between the two meet here:
// quotes, invalid UTF-8 next to commas, stand-ins, long items and lines, the
// bytes the input stream drops or stops at, and block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_capture.hpp"
#include "text/text.hpp"

namespace gridlay {
namespace {

using testing::difference;
using testing::repeated;
using testing::run_captured;
using namespace std::string_literals;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The Shift-JIS form of a UTF-8 data file: its byte-order mark dropped, the
// rest converted whole.
std::string sjis_form(std::string_view utf8_text)
{
  if (utf8_text.starts_with(byte_order_mark))
    utf8_text.remove_prefix(byte_order_mark.size());
  std::string out(utf8_text.size(), '\0');
  conversion_step step = utf8_to_sjis(utf8_text, out, true);
  EXPECT_EQ(step.taken, utf8_text.size());
  out.resize(step.written);
  return out;
}

std::string utf8_form(std::string_view sjis_text)
{
  std::string out(sjis_text.size() * utf8_bytes_per_sjis_byte, '\0');
  conversion_step step = sjis_to_utf8(sjis_text, out, true);
  out.resize(step.written);
  return out;
}

// A line of exactly length bytes before its line end: three items of
// 1500 'b', 1500 'c' and the rest 'd' behind "1,".
std::string line_of(std::size_t length, std::string_view line_end)
{
  std::string line = "1," + std::string(1500, 'b') + "," + std::string(1500, 'c') + ",";
  line += std::string(length - line.size(), 'd');
  return line + std::string(line_end);
}

// Lines of kanji of many lengths over three blocks, and a kanji that the
// first block's end cuts after its second byte.
std::string block_crossing_file()
{
  std::string text;
  for (int i = 0; i < 655; ++i)
    text += "a," + std::string(97, 'b') + "\n";
  text += "c," + std::string(32, 'd');  // 65534 bytes: the kanji starts two bytes before 65536
  text += "漢,e\n"s;
  for (int i = 0; text.size() < 3 * 65536; ++i)
    text += std::to_string(i) + "," + repeated("漢字"s, static_cast<std::size_t>(i % 37)) + ",x" +
            std::string(static_cast<std::size_t>(i % 5), 'y') + (i % 3 == 0 ? "\r\n" : "\n");
  return text;
}

TEST(input_utf8_test, utf8_data_gives_the_table_of_its_shift_jis_form)
{
  struct row {
    const char* name;
    std::string data;
  };
  const row rows[] = {
      {"plain items, CR LF", "1,山田　太郎,ﾔﾏﾀﾞ,営業,100,rest,more\r\n2,b,c,d,e,f,g,h\r\n"s},
      {"quotes", "\"a,b\",\"c\"\"d\",\"e\"xy,z\n\"\",\"\"\"\",x\n\"a\"\"\",\"b\"\n\"open,to the end\n"
                 "q,\"two\nlines\",r\n1,\"a\"\",b\",c\n\"\"\"\",\"\"\",\"\"\",d\n"},
      {"invalid UTF-8 next to commas", "\xE3\x81,\x81x,\xFF\xFE,\xC3\n\xF0\x9F,\xE3\x81\x82\xE3\n"
                                       "\xC0\xAF,\xED\xA0\x80,\"\xE3\",\xE3\x81\n"},
      {"stand-ins and the geta mark", "⼀,⼆,﹅,〓\n"s},
      {"half-width katakana and blanks", "ｱｲｳ,　x　,ｶﾞｷﾞ, \t ,ﾟ\n"s},
      {"items past the last field go on in the next line", "1,2\n3\n4,5,6,7,8,9,10\n\n,\n,,,,,,,,,\n"},
      {"long items that fit", "x," + std::string(2048, 'a') + "\ny," + repeated("漢"s, 1000) + ",z\n"},
      {"an item over 2048 Shift-JIS bytes", "x," + repeated("漢"s, 1025) + "\n"},
      {"a quoted item over 2048 Shift-JIS bytes", "x,\"" + repeated("漢"s, 1024) + "\"\"\"\n"},
      {"lines about a piece long", line_of(4093, "\n") + line_of(4094, "\n") + line_of(4095, "\n") +
                                       line_of(4096, "\n") + line_of(4094, "\r\n") + line_of(4095, "\r\n") + "e,f\n"},
      {"a UTF-8 line longer than a piece whose Shift-JIS form fits one",
       "1," + repeated("漢"s, 600) + "," + repeated("字"s, 600) + "," + repeated("あ"s, 600) + "\n2,3\n"},
      {"a Shift-JIS line longer than a piece", "1," + repeated("漢"s, 1000) + "," + repeated("字"s, 1100) +
                                                   "," + repeated("あ"s, 900) + "\n2,3\n"},
      {"CR and NUL dropped", "a\rb,c\rd\r\ne,f\0g\nh,i,j\0k\r\r\nl\r,m\n"s},
      {"0x1A behind the items taken ends the file", "a,b,c\x1a,d\nnext,line\n"},
      {"0x1A inside an item", "a\x1a,b\nc,d\n"},
      {"byte-order mark at the start", "\xEF\xBB\xBF" "a,b\nc,d\n"},
      {"a last line without LF, a character cut by the file's end", "a,b\nc,\xE3\x81"},
      {"lines across block boundaries", block_crossing_file()},
  };
  const std::vector<std::string> layouts[] = {
      {"/B1", "6", "8"},
      {"/B1", "6", "8", "8", "8", "8", "8", "8"},
      {"/B2", "6", "8"},
  };
  for (const row& r : rows) {
    // The file, and each of its lines as a file of its own: a line that
    // holds no more items than the layout takes has the rest of its block
    // converted with it, so the lines behind it would not be read as they
    // stand.
    std::vector<std::string> files = {r.data};
    if (r.data.size() < 20000) {
      for (std::size_t start = 0, lf = 0; start < r.data.size(); start = lf + 1) {
        lf = r.data.find('\n', start);
        if (lf == std::string::npos)
          lf = r.data.size() - 1;
        files.push_back(r.data.substr(start, lf + 1 - start));
      }
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
      std::string sjis_data = sjis_form(files[f]);
      for (const std::vector<std::string>& layout : layouts) {
        SCOPED_TRACE(::testing::Message() << r.name << (f == 0 ? ", the file" : ", line " + std::to_string(f)) << ", layout "
                                          << layout[0] << " of " << layout.size() - 1 << " arguments");
        std::vector<std::string> utf8_args = {"gridlay", "--utf8", "data.csv"};
        std::vector<std::string> sjis_args = {"gridlay", "data.csv"};
        utf8_args.insert(utf8_args.end(), layout.begin(), layout.end());
        sjis_args.insert(sjis_args.end(), layout.begin(), layout.end());
        testing::captured_run from_utf8 = run_captured(utf8_args, {{"data.csv", files[f]}});
        testing::captured_run from_sjis = run_captured(sjis_args, {{"data.csv", sjis_data}});
        EXPECT_EQ(from_utf8.status, from_sjis.status);
        EXPECT_EQ(difference(from_utf8.output, utf8_form(from_sjis.output), 40, 100), "");
      }
    }
  }
}

}  // namespace
}  // namespace gridlay
