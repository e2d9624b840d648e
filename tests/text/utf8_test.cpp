// UTF-8 mode: the two converters, their agreement with iconv over every code,
// and whole runs in the mode.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "support/exact_block.hpp"
#include "support/run_capture.hpp"
#include "text/text.hpp"

namespace gridlay {
namespace {

using testing::difference;
using testing::escaped;
using namespace std::string_literals;
using namespace std::string_view_literals;

std::string to_utf8(std::string_view sjis_text)
{
  std::string out(sjis_text.size() * utf8_bytes_per_sjis_byte, '\0');
  conversion_step step = sjis_to_utf8(sjis_text, out, true);
  EXPECT_EQ(step.taken, sjis_text.size());
  out.resize(step.written);
  return out;
}

std::string to_sjis(std::string_view utf8_text)
{
  std::string out(utf8_text.size(), '\0');
  conversion_step step = utf8_to_sjis(utf8_text, out, true);
  EXPECT_EQ(step.taken, utf8_text.size());
  out.resize(step.written);
  return out;
}

// The UTF-8 bytes of one code point.
std::string utf8_of(char32_t c)
{
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// What iconv makes of text, or "" when it has no form for the whole of it.
std::string iconv_of(iconv_t cd, std::string_view text)
{
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in_ptr = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out_ptr = out;
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
    return {};
  return std::string(out, sizeof out - out_left);
}

TEST(utf8_test, shift_jis_to_utf8)
{
  struct row {
    const char* name;
    std::string_view sjis;
    std::string_view utf8;
  };
  static const row rows[] = {
      {"ASCII, backslash and tilde as they are", "a\\~\x7F", "a\\~\x7F"},
      {"half-width katakana with a voicing mark", "\xB6\xDE", "ｶﾞ"},
      {"kanji", "\x8A\xBF\x8E\x9A", "漢字"},
      {"circled digit of the vendor rows", "\x87\x40", "①"},
      {"user-defined area", "\xF0\x40", "\xEE\x80\x80"},
      {"rule after records 0x86A2", "\x86\xA2", "⼀"},
      {"division rule 0x86A3", "\x86\xA3", "⼆"},
      {"group mark 0x86AB", "\x86\xAB", "﹅"},
      {"other pairs without a form", "\x85\x40\x81\xAD\xEB\x40", "〓〓〓"},
      {"single bytes without a form", "\x80\xA0\xFD\xFE\xFF", "?????"},
      {"lead byte before a byte that is no trail byte", "\x82\n\x82\x7F", "?\n?\x7F"},
      {"lead byte that ends the text", "a\x82", "a?"},
  };
  for (const row& r : rows)
    EXPECT_EQ(escaped(to_utf8(r.sjis)), escaped(r.utf8)) << r.name;
}

TEST(utf8_test, utf8_to_shift_jis)
{
  struct row {
    const char* name;
    std::string_view utf8;
    std::string_view sjis;
  };
  static const row rows[] = {
      {"ASCII, backslash and tilde as they are", "a\\~\x7F", "a\\~\x7F"},
      {"half-width katakana with a voicing mark", "ｶﾞ", "\xB6\xDE"},
      {"kanji", "漢字", "\x8A\xBF\x8E\x9A"},
      {"stand-ins back to their codes", "⼀⼆﹅", "\x86\xA2\x86\xA3\x86\xAB"},
      {"geta mark itself", "〓", "\x81\xAC"},
      {"wide character without a form: Hangul", "한", "\x81\xAC"},
      {"wide character without a form beyond the BMP", "😀𠀋", "\x81\xAC\x81\xAC"},
      {"narrow character without a form", "é", "?"},
      {"byte-order mark inside a text", "a\xEF\xBB\xBF" "b", "a?b"},
      {"stray continuation byte and byte 0xFF", "a\x80" "b\xFF", "a?b?"},
      {"cut sequence before an ASCII byte", "\xE3\x81" "A", "?A"},
      {"cut sequence at the end of the text", "a\xE3\x81", "a?"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "?????"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
  };
  for (const row& r : rows)
    EXPECT_EQ(escaped(to_sjis(r.utf8)), escaped(r.sjis)) << r.name;
}

// Long texts go by runs: ASCII 16 bytes at a time, kanji two at a time. Each
// piece below is put among ASCII and among kanji at every place of a block
// and converted into a destination just large enough (and, to Shift-JIS, in
// place): it must come out as it does alone, and its neighbours as they are.
TEST(utf8_test, pieces_among_runs_convert_at_every_place)
{
  struct piece {
    const char* name;
    std::string_view utf8;
    std::string_view sjis;
  };
  static const piece pieces[] = {
      {"kanji", "漢", "\x8A\xBF"},
      {"half-width katakana", "ｶ", "\xB6"},
      {"rule after records 0x86A2", "⼀", "\x86\xA2"},
      {"pair with a two-byte UTF-8 form", "α", "\x83\xBF"},
      {"one ASCII byte", "A", "A"},
      {"wide character without a form", "한", "\x81\xAC"},
      {"narrow character without a form", "é", "?"},
      {"stray byte", "\xFF", "?"},
      {"overlong form", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
  };
  struct filler {
    const char* name;
    std::string_view utf8;
    std::string_view sjis;
  };
  static const filler fillers[] = {
      {"digits and commas", "12345678,", "12345678,"},
      {"kanji", "漢字", "\x8A\xBF\x8E\x9A"},
      {"kanji and commas", "漢,字", "\x8A\xBF,\x8E\x9A"},
      {"a rule", "──", "\x84\x9F\x84\x9F"},
      {"half-width katakana and blanks", "ｱﾝ ｶﾞｲ ", "\xB1\xDD \xB6\xDE\xB2 "},
  };
  constexpr std::size_t places = 2 * ascii_block_size + 3;  // units of filler before the piece
  for (const filler& f : fillers) {
    for (const piece& p : pieces) {
      for (std::size_t before = 0; before < places; ++before) {
        std::string utf8_text;
        std::string sjis_text;
        for (std::size_t i = 0; i < before; ++i) {
          utf8_text += f.utf8;
          sjis_text += f.sjis;
        }
        utf8_text += p.utf8;
        sjis_text += p.sjis;
        for (std::size_t i = 0; i < 3; ++i) {
          utf8_text += f.utf8;
          sjis_text += f.sjis;
        }
        SCOPED_TRACE(std::string(p.name) + " after " + std::to_string(before) + " of " + f.name);
        // Buffers of the exact size, so that a read or write past one shows.
        std::vector<char> source(utf8_text.begin(), utf8_text.end());
        std::vector<char> out(sjis_text.size());
        conversion_step step = utf8_to_sjis(std::string_view(source.data(), source.size()), out, true);
        EXPECT_EQ(step.taken, source.size());
        EXPECT_EQ(difference(std::string_view(out.data(), step.written), sjis_text), "");
        conversion_step in_place =
            utf8_to_sjis(std::string_view(source.data(), source.size()), source, true);
        EXPECT_EQ(in_place.taken, source.size());
        EXPECT_EQ(difference(std::string_view(source.data(), in_place.written), sjis_text), "");
        // Back to UTF-8, for the pieces that have a form both ways.
        if (p.utf8 == "é" || p.utf8 == "한" || p.utf8[0] == '\xFF' || p.utf8[0] == '\xE0' || p.utf8[0] == '\xED')
          continue;
        std::vector<char> sjis_source(sjis_text.begin(), sjis_text.end());
        std::vector<char> utf8_out(utf8_text.size());
        conversion_step back = sjis_to_utf8(std::string_view(sjis_source.data(), sjis_source.size()), utf8_out, true);
        EXPECT_EQ(back.taken, sjis_source.size());
        EXPECT_EQ(difference(std::string_view(utf8_out.data(), back.written), utf8_text), "");
        // And with the room the output stream gives, 3 bytes a byte.
        std::vector<char> roomy_out(utf8_bytes_per_sjis_byte * sjis_source.size());
        conversion_step roomy =
            sjis_to_utf8(std::string_view(sjis_source.data(), sjis_source.size()), roomy_out, true);
        EXPECT_EQ(roomy.taken, sjis_source.size());
        EXPECT_EQ(difference(std::string_view(roomy_out.data(), roomy.written), utf8_text), "");
      }
    }
  }
}

// The two scans for the end of an ASCII start of a block agree: a byte from
// 0x80 up at every place, or none.
TEST(utf8_test, ascii_start_of_a_block)
{
  for (unsigned high : {0x80u, 0xE6u, 0xFFu, 0x0Eu, 0x1Fu}) {  // and the control bytes of kept clusters
    for (std::size_t at = 0; at <= ascii_block_size; ++at) {
      std::array<char, ascii_block_size> block;
      block.fill('7');
      if (at < ascii_block_size)
        block[at] = static_cast<char>(high);
      if (at + 1 < ascii_block_size)
        block[at + 1] = static_cast<char>(0x81);  // bytes behind the first do not count
      SCOPED_TRACE("byte " + std::to_string(high) + " at " + std::to_string(at));
      EXPECT_EQ(ascii_prefix_length(block.data(), true), at);
      EXPECT_EQ(ascii_prefix_length(block.data(), false), at);
    }
  }
}

// A source followed by bytes that may be read converts as the same source
// alone, at every length (cut inside a character too), whatever those bytes
// hold: the runs that go on to its end take none of them. The buffer ends
// right behind them, so that a read past them shows under the sanitizers.
TEST(utf8_test, followed_source_converts_as_itself)
{
  static const std::string_view texts[] = {
      "10000001,丸山　裕,ﾏﾙﾔﾏ ﾕﾀｶ,営業企画部,\"11,791\",京都府宇治市大手町２丁目１３番,",
      "漢字漢字漢字漢字漢字漢字,12,é,한,\x0E,\xFF,漢",
  };
  for (std::string_view text : texts) {
    std::string long_text;
    while (long_text.size() < 3 * ascii_block_size)
      long_text += text;
    for (std::size_t length = 0; length <= long_text.size() - utf8_source_slack; ++length) {
      SCOPED_TRACE(escaped(long_text.substr(0, length)));
      std::vector<char> source(long_text.begin(), long_text.begin() + static_cast<long>(length + utf8_source_slack));
      std::string_view items(source.data(), length);
      reset_kept_clusters(true);
      std::vector<char> alone(length);
      conversion_step expected = utf8_to_sjis(items, alone, true);
      reset_kept_clusters(true);
      std::vector<char> out(length + ascii_block_size);
      conversion_step step = utf8_to_sjis_followed(items, out);
      EXPECT_EQ(step.taken, expected.taken);
      EXPECT_EQ(escaped(std::string_view(out.data(), step.written)),
                escaped(std::string_view(alone.data(), expected.written)));
    }
  }
  reset_kept_clusters();
}

// The control bytes that stand for one-column kept clusters, among the
// ASCII of a text long enough for the runs' own way with them: each is the
// byte itself while no such cluster is kept (with or without a two-column
// one), and the cluster's bytes once one is kept under it.
TEST(utf8_test, control_bytes_in_long_texts_follow_what_is_kept)
{
  std::string sjis_text;
  std::string plain_utf8;
  for (int line = 0; line < 12; ++line) {
    std::string start = "  " + std::to_string(line) + " ";
    std::string text = start + std::string(static_cast<std::size_t>(line), ' ') + "\x0E" + std::string(20, ' ') +
                       "\x8A\xBF\r\n";
    sjis_text += text;
    plain_utf8 += start + std::string(static_cast<std::size_t>(line), ' ') + "\x0E" + std::string(20, ' ') + "漢\r\n";
  }
  ASSERT_GE(sjis_text.size(), 256u);
  struct keeping {
    const char* name;
    std::string_view utf8;         // converted first, so that its clusters are kept
    std::string_view sjis;         // what that conversion gives
    std::string_view control_as;   // what 0x0E is written as after it
  };
  static const keeping cases[] = {
      {"nothing kept", "", "", "\x0E"},
      {"a two-column cluster kept", "한", "\x85\x40", "\x0E"},
      {"a cluster kept under 0x0E", "éñ", "\xA0\x0E", "ñ"},
  };
  for (const keeping& k : cases) {
    SCOPED_TRACE(k.name);
    reset_kept_clusters(true);
    EXPECT_EQ(escaped(to_sjis(k.utf8)), escaped(k.sjis));
    std::string expected = plain_utf8;
    for (std::size_t at = expected.find('\x0E'); at != std::string::npos; at = expected.find('\x0E', at + 1))
      expected.replace(at, 1, k.control_as);
    EXPECT_EQ(difference(to_utf8(sjis_text), expected), "");
  }
  reset_kept_clusters();
}

// A destination too short for the whole text takes the characters whose
// forms fit it, and nothing is stored past it: long lines of the printed mix
// into every room from none to the whole.
TEST(utf8_test, short_room_takes_the_characters_that_fit)
{
  struct character {
    std::string_view sjis;
    std::string_view utf8;
  };
  struct line {
    const char* name;
    std::vector<character> unit;  // repeated to make the line
  };
  static const line lines[] = {
      {"blanks and digits", {{" ", " "}, {" ", " "}, {" ", " "}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}},
      {"a rule", {{"\x84\x9F", "─"}}},
      {"kanji, katakana and a blank", {{"\x8A\xBF", "漢"}, {"\xB1", "ｱ"}, {"\xDD", "ﾝ"}, {" ", " "}}},
  };
  for (const line& l : lines) {
    std::vector<character> characters;
    while (characters.size() < 60)
      characters.insert(characters.end(), l.unit.begin(), l.unit.end());
    std::string sjis_text;
    std::string utf8_text;
    for (const character& c : characters) {
      sjis_text += c.sjis;
      utf8_text += c.utf8;
    }
    for (std::size_t room = 0; room <= utf8_text.size(); ++room) {
      SCOPED_TRACE(std::string(l.name) + ", room " + std::to_string(room));
      std::size_t taken = 0;
      std::size_t fits = 0;
      for (const character& c : characters) {
        if (fits + c.utf8.size() > room)
          break;
        taken += c.sjis.size();
        fits += c.utf8.size();
      }
      std::vector<char> source(sjis_text.begin(), sjis_text.end());
      std::vector<char> out(room);  // exact, so that a store past it shows
      conversion_step step = sjis_to_utf8(std::string_view(source.data(), source.size()), out, true);
      EXPECT_EQ(step.taken, taken);
      EXPECT_EQ(difference(std::string_view(out.data(), step.written), utf8_text.substr(0, fits)), "");
    }
  }
}

// Each converter writes one text into two rooms of the same size, one filled
// with 0x00 and one with 0xFF, in every size from none to the whole form: in
// both it takes the characters whose forms fit, in order, and reports as
// written exactly their forms, every byte of them stored. Bytes the room
// holds behind those are the converter's to write over; that it stays within
// the room, and within the source, shows under the sanitizers, each being a
// heap block of its exact size. The text holds NUL characters, which a room
// of zeros would hide, ASCII runs longer than a block, and runs of pairs.
TEST(utf8_test, twin_rooms_agree_on_what_is_written)
{
  struct character {
    std::string_view sjis;
    std::string_view utf8;
  };
  const character nul = {"\0"sv, "\0"sv};
  const character kanji = {"\x8A\xBF", "漢"};
  const std::vector<character> pieces = {
      nul, kanji, {"\xB6", "ｶ"}, {"\xDE", "ﾞ"}, nul, {"\x86\xA2", "⼀"}, {"\x84\x9F", "─"}, {"\x83\xBF", "α"},
      kanji, kanji, kanji, kanji, kanji, nul, {",", ","},
  };
  std::vector<character> characters;
  for (std::size_t ascii_run : {17u, 1u, 16u, 7u}) {
    for (std::size_t i = 0; i < ascii_run; ++i)
      characters.push_back({"a", "a"});
    characters.insert(characters.end(), pieces.begin(), pieces.end());
  }
  std::string sjis_text;
  std::string utf8_text;
  for (const character& c : characters) {
    sjis_text += c.sjis;
    utf8_text += c.utf8;
  }
  struct direction {
    const char* name;
    conversion_step (*convert)(std::string_view, std::span<char>, bool);
    bool from_sjis;
  };
  const direction directions[] = {{"Shift-JIS to UTF-8", sjis_to_utf8, true}, {"UTF-8 to Shift-JIS", utf8_to_sjis, false}};
  for (const direction& d : directions) {
    const std::string& text = d.from_sjis ? sjis_text : utf8_text;
    const std::string& form = d.from_sjis ? utf8_text : sjis_text;
    auto source = testing::exact_block(text);
    for (std::size_t room = 0; room <= form.size(); ++room) {
      SCOPED_TRACE(std::string(d.name) + ", room " + std::to_string(room));
      std::size_t taken = 0;
      std::size_t fits = 0;
      for (const character& c : characters) {
        std::string_view from = d.from_sjis ? c.sjis : c.utf8;
        std::string_view to = d.from_sjis ? c.utf8 : c.sjis;
        if (fits + to.size() > room)
          break;
        taken += from.size();
        fits += to.size();
      }
      for (char poison : {'\x00', '\xFF'}) {
        auto out = testing::exact_block(room, poison);
        conversion_step step = d.convert(std::string_view(source.get(), text.size()), std::span(out.get(), room), true);
        EXPECT_EQ(step.taken, taken) << "room filled with " << int{static_cast<unsigned char>(poison)};
        EXPECT_EQ(step.written, fits) << "room filled with " << int{static_cast<unsigned char>(poison)};
        EXPECT_EQ(difference(std::string_view(out.get(), std::min(step.written, room)), form.substr(0, fits)), "")
            << "room filled with " << int{static_cast<unsigned char>(poison)};
      }
    }
  }
}

// A character that the end of a source cuts off is left for the next one;
// every other piece is taken.
TEST(utf8_test, cut_characters_wait_for_the_next_source)
{
  struct row {
    const char* name;
    bool from_sjis;
    std::string_view source;
    std::size_t taken;
  };
  static const row rows[] = {
      {"Shift-JIS lead byte at the end", true, "ab\x8A", 2},
      {"Shift-JIS lead byte before a non-trail byte", true, "ab\x8A\n", 4},
      {"UTF-8 one byte of three", false, "ab\xE6", 2},
      {"UTF-8 two bytes of three", false, "ab\xE6\xBC", 2},
      {"UTF-8 three bytes of four", false, "\xF0\x9F\x98", 0},
      {"UTF-8 invalid, not cut", false, "ab\xE6" "A", 4},
  };
  for (const row& r : rows) {
    std::array<char, 64> out{};
    conversion_step step =
        r.from_sjis ? sjis_to_utf8(r.source, out, false) : utf8_to_sjis(r.source, out, false);
    EXPECT_EQ(step.taken, r.taken) << r.name;
  }
}

// The tables are built in, made from glibc's iconv when their data was
// generated: every one-byte and two-byte code converts as the platform's
// iconv converts it, or to its stand-in; every code point converts as iconv
// converts it, or to its replacement by width; the stand-ins come back to
// their codes. So a change of mapping is seen, never silently taken.
TEST(utf8_test, every_code_agrees_with_iconv)
{
  iconv_t forward = iconv_open("UTF-8", "CP932");
  iconv_t backward = iconv_open("CP932", "UTF-8");
  if (forward == reinterpret_cast<iconv_t>(-1) || backward == reinterpret_cast<iconv_t>(-1))
    GTEST_SKIP() << "the platform's iconv has no CP932 converter: the built-in tables are not compared with it";
  int mismatches = 0;
  auto check = [&](const std::string& source, const std::string& got, const std::string& want) {
    if (got != want && ++mismatches <= 10)
      ADD_FAILURE() << escaped(source) << " gives " << escaped(got) << ", expected " << escaped(want);
  };
  for (unsigned b = 0; b < 0x100; ++b) {
    std::string code(1, static_cast<char>(b));
    std::string want = iconv_of(forward, code);
    check(code, to_utf8(code), want.empty() ? "?" : want);
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!is_sjis_lead(static_cast<unsigned char>(lead)) || !is_sjis_trail(static_cast<unsigned char>(trail)))
        continue;
      std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      std::string want = iconv_of(forward, code);
      if (want.empty()) {
        unsigned index = lead << 8 | trail;
        want = utf8_of(index == 0x86A2   ? stand_in_86a2
                       : index == 0x86A3 ? stand_in_86a3
                       : index == 0x86AB ? stand_in_86ab
                                         : stand_in_unmapped);
      }
      check(code, to_utf8(code), want);
    }
  }
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    std::string text = utf8_of(c);
    std::string want = iconv_of(backward, text);
    if (c >= 0x10000) {
      // Nothing beyond the BMP has bytes in CP932 (iconv drops the tag
      // characters E0000-E007F, which then count as without a form).
      if (!want.empty())
        ADD_FAILURE() << "iconv gives U+" << std::hex << static_cast<unsigned>(c) << " a Shift-JIS form";
      if ((c & 0xFFF) != 0)
        continue;  // beyond the BMP the converter is checked on a sample
      want.clear();
    }
    if (want.empty()) {
      want = c == stand_in_86a2   ? "\x86\xA2"
             : c == stand_in_86a3 ? "\x86\xA3"
             : c == stand_in_86ab ? "\x86\xAB"
             : is_wide_code_point(c) ? "\x81\xAC"
                                     : "?";
    }
    check(text, to_sjis(text), want);
  }
  iconv_close(forward);
  iconv_close(backward);
  EXPECT_EQ(mismatches, 0);
}

// The stand-ins are two columns wide in every terminal and have no Shift-JIS
// form of their own, so each converts back to its code alone.
TEST(utf8_test, stand_ins_are_wide_and_free)
{
  iconv_t backward = iconv_open("CP932", "UTF-8");
  if (backward == reinterpret_cast<iconv_t>(-1))
    GTEST_SKIP() << "the platform's iconv has no CP932 converter: the stand-ins are not checked against it";
  for (char32_t c : {stand_in_86a2, stand_in_86a3, stand_in_86ab}) {
    EXPECT_TRUE(is_wide_code_point(c)) << static_cast<unsigned>(c);
    EXPECT_EQ(iconv_of(backward, utf8_of(c)), "") << static_cast<unsigned>(c);
  }
  EXPECT_TRUE(is_wide_code_point(stand_in_unmapped));
  EXPECT_EQ(iconv_of(backward, utf8_of(stand_in_unmapped)), "\x81\xAC");
  iconv_close(backward);
}

TEST(utf8_test, east_asian_width)
{
  struct row {
    char32_t code_point;
    bool wide;
  };
  static const row rows[] = {
      {U'A', false},    {0x00E9, false},  {0x2460, false}, {0xFF71, false}, {0x1100, true},  {0x115F, true},
      {0x1160, false},  {0x3000, true},   {0x3042, true},  {0x303F, false}, {0x4E00, true},  {0xAC00, true},
      {0xD7A4, false},  {0xFF01, true},   {0xFF61, false}, {0xFFE6, true},  {0x1F600, true}, {0x20000, true},
      {0x3FFFD, true},  {0x3FFFE, false}, {0xE0001, false}, {0x10FFFF, false},
  };
  for (const row& r : rows)
    EXPECT_EQ(is_wide_code_point(r.code_point), r.wide) << std::hex << static_cast<unsigned>(r.code_point);
}

// The pairs whose UTF-8 reading is of width A: 306 of CP932, among them
// the symbols, Greek, Cyrillic and box drawing that most UTF-8 terminals
// draw one column wide; no kana, kanji, full-width form, stand-in or code of
// the user-defined area.
TEST(utf8_test, pairs_of_ambiguous_width)
{
  std::size_t count = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
      count += is_ambiguous_pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)) ? 1u : 0u;
  }
  EXPECT_EQ(count, 306u);
  for (const char* narrow : {"※", "○", "●", "□", "■", "△", "→", "←", "①", "⑳", "Ⅰ",
                                  "№", "Α", "ω", "А", "я", "─", "╂", "×", "§"}) {
    std::string code = testing::sjis(narrow);
    ASSERT_EQ(code.size(), 2u) << narrow;
    EXPECT_TRUE(is_ambiguous_pair(static_cast<unsigned char>(code[0]), static_cast<unsigned char>(code[1]))) << narrow;
  }
  for (const char* wide : {"あ", "ア", "漢", "Ａ", "〓", "、", "ー"}) {
    std::string code = testing::sjis(wide);
    EXPECT_FALSE(is_ambiguous_pair(static_cast<unsigned char>(code[0]), static_cast<unsigned char>(code[1]))) << wide;
  }
  EXPECT_FALSE(is_ambiguous_pair(0x86, 0xA2)) << "a stand-in";
  EXPECT_FALSE(is_ambiguous_pair(0xF0, 0x40)) << "the user-defined area";
  EXPECT_FALSE(is_ambiguous_pair(0x81, 0x20)) << "a lead byte before no trail byte";
}

// Whole runs: --utf8 taken away before the mode choice, arguments converted,
// a data file found by the name it was given in UTF-8, the report in UTF-8.
TEST(utf8_test, runs_in_utf8_mode)
{
  using testing::run_captured;
  struct row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string output;
  };
  const row rows[] = {
      {"data file found by its UTF-8 name", {"gridlay", "--utf8", "データ‖.csv", "10", "20"}, 0, ""},
      {"missing data file reported in UTF-8",
       {"gridlay", "--utf8", "表.csv", "10", "20"},
       1,
       "\a\r\n\r\n\a***エラー: ファイルが存在しない :表.csv\a\r\n"},
      {"--utf8 counts only as the first argument",
       {"gridlay", "表.csv", "--utf8"},
       1,
       testing::sjis("\a\r\n\r\n\a***エラー: ＦＲＭファイルが存在しない :--utf8\a\r\n")},
      {"version", {"gridlay", "--utf8", "--version"}, 0, "gridlay " GRIDLAY_VERSION "\r\n"},
  };
  for (const row& r : rows) {
    testing::captured_run run = run_captured(r.args, {{"データ‖.csv", "\xEF\xBB\xBF"}});
    EXPECT_EQ(run.status, r.status) << r.name;
    EXPECT_EQ(escaped(run.output), escaped(r.output)) << r.name;
  }
}

}  // namespace
}  // namespace gridlay
