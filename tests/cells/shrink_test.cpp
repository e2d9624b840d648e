// Character reduction: the passes, their order and their two tables.
#include "cells_fixture.hpp"

namespace gridlay {
namespace {

using namespace cells_testing;

// Runs shrink_text on a copy and returns what is left of it. The text must hold no zero byte, as
// the result is cut at the first one.
std::string shrunk(std::string text, i16 level, i16 width)
{
  // shrink_text gets no length, so the terminator is its only sign of the end; the extra byte
  // makes that zero part of the string's own contents.
  text.resize(text.size() + 1, '\0');
  shrink_text(text.data(), level, width);
  // The string keeps its old size when the text in it gets shorter, so the result is read up to
  // the terminator: "（株）" goes from 6 bytes to 4 while size() stays 7.
  return std::string(text.c_str());
}

// The two bytes of a Shift-JIS code, high byte first: 0x8169 gives 0x81 0x69. Bits above the low
// 16 are lost.
std::string code_bytes(unsigned code)
{
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The level says how far the passes may go (1 symbols and small katakana, 2 the other katakana, 3
// letters, 4 digits), and the width ends them early once the text fits. Level 0 or a negative
// width does nothing, while a negative level or one above 4 allows all passes.
TEST(shrink_test, levels_and_widths)
{
  struct row {
    const char* name;
    std::string text;
    i16 level;
    // In bytes. Width 0 is never reached by a text that is not empty, so such a case runs every
    // pass its level allows.
    i16 width;
    std::string expected;
  };
  // The width is looked at between passes, not within one: "abc，d，e，f" has 12 bytes and would fit
  // 10 after two commas, yet all three are converted and 9 bytes remain. With "（カ）" at width 4,
  // pass 1 leaves exactly 4 bytes and the katakana stays. One literal is split before its "A"
  // because the hex escape would otherwise take that letter as another digit.
  const row rows[] = {
      {"symbols in pass 1, pass 2 not needed", sjis(u8"（株）"), 1, 4, sjis(u8"(株)")},
      {"katakana in pass 2", sjis(u8"カタカナ"), 2, 6, sjis(u8"ｶﾀｶﾅ")},
      {"small katakana already in pass 1", sjis(u8"ァ"), 1, 1, sjis(u8"ｧ")},
      {"ordinary katakana stay at level 1", sjis(u8"ア"), 1, 1, sjis(u8"ア")},
      {"voiced katakana take a mark", sjis(u8"ガ"), 2, 1, sjis(u8"ｶﾞ")},
      {"vu", sjis(u8"ヴ"), 2, 1, sjis(u8"ｳﾞ")},
      {"letters in pass 3", sjis(u8"ＡＢＣ"), 3, 3, "ABC"},
      {"lower-case letters", sjis(u8"ａｚＺ"), 3, 0, "azZ"},
      {"letters wait for level 3", sjis(u8"ＡＢＣ"), 2, 3, sjis(u8"ＡＢＣ")},
      {"digits in pass 4", sjis(u8"１２３"), 4, 3, "123"},
      {"digits wait for level 4", sjis(u8"１２３"), 3, 3, sjis(u8"１２３")},
      {"levels above 4 run all passes", sjis(u8"０９"), 7, 0, "09"},
      {"negative levels run all passes", sjis(u8"０９"), -1, 0, "09"},
      {"a pass converts every character of its kind",
       "abc" + sjis(u8"，") + "d" + sjis(u8"，") + "e" + sjis(u8"，") + "f", 1, 10, "abc,d,e,f"},
      {"passes stop once the text fits", sjis(u8"（カ）"), 4, 4, sjis(u8"(カ)")},
      {"text that fits stays", sjis(u8"ＡＢ"), 4, 4, sjis(u8"ＡＢ")},
      {"level 0 changes nothing", sjis(u8"（株）"), 0, 1, sjis(u8"（株）")},
      {"negative width changes nothing", sjis(u8"（株）"), 1, -1, sjis(u8"（株）")},
      {"width 0 still reduces", sjis(u8"（）"), 1, 0, "()"},
      {"codes that stay", sjis(u8"々〆＼"), 4, 0, sjis(u8"々〆＼")},
      {"user-defined characters stay", "\xF0\x40\xF0\x60", 4, 0, "\xF0\x40\xF0\x60"},
      {"invalid second byte stays", "\x81\x7F\x82\x7F", 4, 0, "\x81\x7F\x82\x7F"},
      {"0x80 is a one-byte unit", "\x80\x81\x69", 1, 0, "\x80("},
      {"0xFD to 0xFF are one-byte units", "\xFD\x81\x69\xFF\x82\x60", 3, 0, "\xFD(\xFF" "A"},
      {"a lead byte at the end stays", sjis(u8"（") + "\x81", 1, 0, "(\x81"},
      {"a lead byte 0xE0 at the end stays", sjis(u8"ＡＢ") + "\xE0", 3, 0, "AB\xE0"},
      {"ASCII and half-width kana pass through", "a1" + sjis(u8"ｱ（"), 1, 0, "a1" + sjis(u8"ｱ(")},
      {"kanji pass through", sjis(u8"漢（字）"), 4, 0, sjis(u8"漢(字)")},
      {"kanji and a digit before the first symbol stay at level 1", sjis(u8"漢１（字"), 1, 0, sjis(u8"漢１(字")},
      {"digits after a symbol at level 4", sjis(u8"漢（字）１２"), 4, 0, sjis(u8"漢(字)") + "12"},
      {"a text longer than an item", repeated(sjis(u8"（ア"), 600), 1, 0, repeated(sjis(u8"(ア"), 600)},
      {"a text longer than an item, nothing to reduce", repeated(sjis(u8"漢"), 1100), 4, 0,
       repeated(sjis(u8"漢"), 1100)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Compared in escaped form, so that a failure shows the Shift-JIS bytes in readable text.
    EXPECT_EQ(escaped(shrunk(r.text, r.level, r.width)), escaped(r.expected));
  }
}

// One code of the symbol range with what the first pass makes of it:
// the replacement, or nothing when its two bytes stay.
struct symbol_entry {
  std::string character;    // the full-width character, as it maps to the code
  std::string replacement;  // empty: the two bytes stay
};

// An entry's place in the list gives its code, so the codes that stay, and even 0x817F, which is
// no valid pair, need an entry of their own.
TEST(shrink_test, every_symbol_code)
{
  // Codes 0x8140 to 0x8197 in order. Characters whose mapping is doubtful are
  // given by their code.
  const symbol_entry entries[] = {
      // 0x8140
      {sjis(u8"　"), " "}, {sjis(u8"、"), sjis(u8"､")}, {sjis(u8"。"), sjis(u8"｡")}, {sjis(u8"，"), ","},
      {sjis(u8"．"), "."}, {sjis(u8"・"), sjis(u8"･")}, {sjis(u8"："), ":"}, {sjis(u8"；"), ";"},
      // 0x8148
      {sjis(u8"？"), "?"}, {sjis(u8"！"), "!"}, {sjis(u8"゛"), sjis(u8"ﾞ")}, {sjis(u8"゜"), sjis(u8"ﾟ")},
      {sjis(u8"´"), "'"}, {sjis(u8"｀"), "`"}, {sjis(u8"¨"), ""}, {sjis(u8"＾"), "^"},
      // 0x8150
      {sjis(u8"￣"), ""}, {sjis(u8"＿"), "_"}, {sjis(u8"ヽ"), ""}, {sjis(u8"ヾ"), ""},
      {sjis(u8"ゝ"), ""}, {sjis(u8"ゞ"), ""}, {sjis(u8"〃"), ""}, {sjis(u8"仝"), ""},
      // 0x8158
      {sjis(u8"々"), ""}, {sjis(u8"〆"), ""}, {sjis(u8"〇"), "o"}, {sjis(u8"ー"), sjis(u8"ｰ")},
      {sjis(u8"―"), sjis(u8"ｰ")}, {sjis(u8"‐"), "-"}, {sjis(u8"／"), "/"}, {sjis(u8"＼"), ""},
      // 0x8160
      {"\x81\x60", "~"}, {"\x81\x61", ""}, {sjis(u8"｜"), "|"}, {sjis(u8"…"), "."},
      {sjis(u8"‥"), "."}, {sjis(u8"‘"), "'"}, {sjis(u8"’"), "'"}, {sjis(u8"“"), "\""},
      // 0x8168
      {sjis(u8"”"), "\""}, {sjis(u8"（"), "("}, {sjis(u8"）"), ")"}, {sjis(u8"〔"), "["},
      {sjis(u8"〕"), "]"}, {sjis(u8"［"), "["}, {sjis(u8"］"), "]"}, {sjis(u8"｛"), "{"},
      // 0x8170
      {sjis(u8"｝"), "}"}, {sjis(u8"〈"), "<"}, {sjis(u8"〉"), ">"}, {sjis(u8"《"), "<"},
      {sjis(u8"》"), ">"}, {sjis(u8"「"), sjis(u8"｢")}, {sjis(u8"」"), sjis(u8"｣")}, {sjis(u8"『"), sjis(u8"｢")},
      // 0x8178
      {sjis(u8"』"), sjis(u8"｣")}, {sjis(u8"【"), "["}, {sjis(u8"】"), "]"}, {sjis(u8"＋"), "+"},
      {"\x81\x7C", "-"}, {sjis(u8"±"), ""}, {sjis(u8"×"), "x"}, {"\x81\x7F", ""},
      // 0x8180
      {sjis(u8"÷"), "/"}, {sjis(u8"＝"), "="}, {sjis(u8"≠"), "#"}, {sjis(u8"＜"), "<"},
      {sjis(u8"＞"), ">"}, {sjis(u8"≦"), ""}, {sjis(u8"≧"), ""}, {sjis(u8"∞"), ""},
      // 0x8188
      {sjis(u8"∴"), ""}, {sjis(u8"♂"), ""}, {sjis(u8"♀"), ""}, {sjis(u8"°"), sjis(u8"ﾟ")},
      {sjis(u8"′"), ""}, {sjis(u8"″"), ""}, {sjis(u8"℃"), ""}, {sjis(u8"￥"), "\x5C"},
      // 0x8190
      {sjis(u8"＄"), "$"}, {"\x81\x91", ""}, {"\x81\x92", ""}, {sjis(u8"％"), "%"},
      {sjis(u8"＃"), "#"}, {sjis(u8"＆"), "&"}, {sjis(u8"＊"), "*"}, {sjis(u8"＠"), "@"},
  };
  // 0x57 + 1 = 88 entries. This has to hold before the loop, which counts codes up from 0x8140 and
  // would otherwise miss the end of the range or run past it.
  ASSERT_EQ(std::size(entries), 0x8197u - 0x8140u + 1);
  int replacements = 0;
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    const symbol_entry& e = entries[i];
    unsigned code = 0x8140u + static_cast<unsigned>(i);
    SCOPED_TRACE(escaped(code_bytes(code)));
    // Catches a swapped or left-out entry, and a character that sjis maps to another code, before
    // shrink_text is blamed for it. It ends the test, since the entries after a gap would all be
    // off by one.
    ASSERT_EQ(escaped(e.character), escaped(code_bytes(code)));
    std::string expected = e.replacement.empty() ? e.character : e.replacement;
    if (!e.replacement.empty())
      ++replacements;
    // Alone, and between other text, at every level.
    for (i16 level : {i16{1}, i16{2}, i16{4}}) {
      // Two bytes do not fit width 1, so pass 1 runs; a replacement of one byte then fits and ends
      // the passes. A code that stays never fits and goes through the later passes at levels 2 and
      // 4 as well.
      EXPECT_EQ(escaped(shrunk(e.character, level, 1)), escaped(expected));
      // Even with a replacement, 4 bytes are left, more than the width of 1. The later passes
      // therefore run over the converted text and must leave it alone.
      EXPECT_EQ(escaped(shrunk("a" + e.character + sjis(u8"漢"), level, 1)), escaped("a" + expected + sjis(u8"漢")));
    }
  }
  // The other 25 of the 88 codes stay. The fixed number catches a replacement dropped from the
  // list, which would otherwise read as a code that stays.
  EXPECT_EQ(replacements, 63);
}

// As with the symbols, the place in the list gives the code. Two levels tell the small katakana,
// which pass 1 takes, from the rest, which wait for pass 2.
TEST(shrink_test, every_katakana_code)
{
  // Codes 0x8340 to 0x8396 in order, each with its half-width form; the
  // small katakana among them are marked.
  struct kana_entry {
    std::u8string_view character;
    // One byte in Shift-JIS, or two where a voicing mark follows: "ガ" becomes 0xB6 0xDE and saves
    // nothing.
    std::u8string_view half_width;
    bool small = false;
  };
  static const kana_entry entries[] = {
      {u8"ァ", u8"ｧ", true}, {u8"ア", u8"ｱ"}, {u8"ィ", u8"ｨ", true}, {u8"イ", u8"ｲ"},
      {u8"ゥ", u8"ｩ", true}, {u8"ウ", u8"ｳ"}, {u8"ェ", u8"ｪ", true}, {u8"エ", u8"ｴ"},
      {u8"ォ", u8"ｫ", true}, {u8"オ", u8"ｵ"}, {u8"カ", u8"ｶ"}, {u8"ガ", u8"ｶﾞ"},
      {u8"キ", u8"ｷ"}, {u8"ギ", u8"ｷﾞ"}, {u8"ク", u8"ｸ"}, {u8"グ", u8"ｸﾞ"},
      {u8"ケ", u8"ｹ"}, {u8"ゲ", u8"ｹﾞ"}, {u8"コ", u8"ｺ"}, {u8"ゴ", u8"ｺﾞ"},
      {u8"サ", u8"ｻ"}, {u8"ザ", u8"ｻﾞ"}, {u8"シ", u8"ｼ"}, {u8"ジ", u8"ｼﾞ"},
      {u8"ス", u8"ｽ"}, {u8"ズ", u8"ｽﾞ"}, {u8"セ", u8"ｾ"}, {u8"ゼ", u8"ｾﾞ"},
      {u8"ソ", u8"ｿ"}, {u8"ゾ", u8"ｿﾞ"}, {u8"タ", u8"ﾀ"}, {u8"ダ", u8"ﾀﾞ"},
      {u8"チ", u8"ﾁ"}, {u8"ヂ", u8"ﾁﾞ"}, {u8"ッ", u8"ｯ", true}, {u8"ツ", u8"ﾂ"},
      {u8"ヅ", u8"ﾂﾞ"}, {u8"テ", u8"ﾃ"}, {u8"デ", u8"ﾃﾞ"}, {u8"ト", u8"ﾄ"},
      {u8"ド", u8"ﾄﾞ"}, {u8"ナ", u8"ﾅ"}, {u8"ニ", u8"ﾆ"}, {u8"ヌ", u8"ﾇ"},
      {u8"ネ", u8"ﾈ"}, {u8"ノ", u8"ﾉ"}, {u8"ハ", u8"ﾊ"}, {u8"バ", u8"ﾊﾞ"},
      {u8"パ", u8"ﾊﾟ"}, {u8"ヒ", u8"ﾋ"}, {u8"ビ", u8"ﾋﾞ"}, {u8"ピ", u8"ﾋﾟ"},
      {u8"フ", u8"ﾌ"}, {u8"ブ", u8"ﾌﾞ"}, {u8"プ", u8"ﾌﾟ"}, {u8"ヘ", u8"ﾍ"},
      {u8"ベ", u8"ﾍﾞ"}, {u8"ペ", u8"ﾍﾟ"}, {u8"ホ", u8"ﾎ"}, {u8"ボ", u8"ﾎﾞ"},
      {u8"ポ", u8"ﾎﾟ"}, {u8"マ", u8"ﾏ"}, {u8"ミ", u8"ﾐ"}, {u8"", u8""},  // 0x837F: no character
      {u8"ム", u8"ﾑ"}, {u8"メ", u8"ﾒ"}, {u8"モ", u8"ﾓ"}, {u8"ャ", u8"ｬ", true},
      {u8"ヤ", u8"ﾔ"}, {u8"ュ", u8"ｭ", true}, {u8"ユ", u8"ﾕ"}, {u8"ョ", u8"ｮ", true},
      {u8"ヨ", u8"ﾖ"}, {u8"ラ", u8"ﾗ"}, {u8"リ", u8"ﾘ"}, {u8"ル", u8"ﾙ"},
      {u8"レ", u8"ﾚ"}, {u8"ロ", u8"ﾛ"}, {u8"ヮ", u8"ﾜ", true}, {u8"ワ", u8"ﾜ"},
      {u8"ヰ", u8"ｲ"}, {u8"ヱ", u8"ｴ"}, {u8"ヲ", u8"ｦ"}, {u8"ン", u8"ﾝ"},
      {u8"ヴ", u8"ｳﾞ"}, {u8"ヵ", u8"ｶ", true}, {u8"ヶ", u8"ｹ", true},
  };
  // 0x56 + 1 = 87 entries, the empty one for 0x837F included; without it every code from "ム" on
  // would be one too low.
  ASSERT_EQ(std::size(entries), 0x8396u - 0x8340u + 1);
  int small_count = 0;
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    const kana_entry& e = entries[i];
    unsigned code = 0x8340u + static_cast<unsigned>(i);
    SCOPED_TRACE(escaped(code_bytes(code)));
    // 0x7F is not a trail byte, so there is no character to convert and the raw bytes are used;
    // they are also the expected result at every level.
    std::string character = code == 0x837F ? code_bytes(code) : sjis(e.character);
    ASSERT_EQ(escaped(character), escaped(code_bytes(code)));
    std::string half = code == 0x837F ? character : sjis(e.half_width);
    // Used below for the small katakana alone, whose half-width forms are one byte long.
    std::string first_byte = code == 0x837F ? character : half.substr(0, 1);
    if (e.small)
      ++small_count;
    // Level 1 takes the small katakana alone, without a mark; level 2 all.
    EXPECT_EQ(escaped(shrunk(character, 1, 0)), escaped(e.small ? first_byte : character));
    // Width 0 matters for the voiced katakana: at width 2 they would already fit and be left as
    // they are.
    EXPECT_EQ(escaped(shrunk(character, 2, 0)), escaped(half));
    // Neighbours on both sides: the kanji has to be stepped over as one pair, since its second
    // byte 0xBF alone is a half-width katakana, and the "z" has to close up behind a shorter form.
    EXPECT_EQ(escaped(shrunk(sjis(u8"漢") + character + "z", 2, 0)), escaped(sjis(u8"漢") + half + "z"));
  }
  // Keeps the marks in the list honest, because the result expected at level 1 depends on them.
  EXPECT_EQ(small_count, 12);
}

// The digits are 0x824F to 0x8258 and the letters 0x8260 to 0x8279 and 0x8281 to 0x829A, so
// 0x824E, 0x8259, 0x825F, 0x827A, 0x8280 and 0x829B each lie one code outside. An off-by-one in a
// range check shows up here.
TEST(shrink_test, codes_beside_the_tables_stay)
{
  // Codes next to the converted ranges are left to the passes that own them.
  static const unsigned codes[] = {0x813F, 0x8198, 0x824E, 0x8259, 0x825F, 0x827A, 0x8280, 0x829B,
                                   0x833F, 0x8397, 0x839F, 0x83D6, 0x8440};
  for (unsigned code : codes) {
    SCOPED_TRACE(escaped(code_bytes(code)));
    // Level 4 with width 0 lets all four passes try each code.
    EXPECT_EQ(escaped(shrunk(code_bytes(code), 4, 0)), escaped(code_bytes(code)));
  }
}

}  // namespace
}  // namespace gridlay
