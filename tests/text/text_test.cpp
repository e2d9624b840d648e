#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_capture.hpp"
#include "text/text.hpp"

namespace gridlay {
namespace {

using testing::sjis;

// The two lead classes differ at 0x80, 0xFD and 0xFF, which are lead bytes for is_lead_byte but
// not for is_sjis_lead, so one cannot replace the other. The rows sit on the edges of the ranges,
// where a wrong comparison shows.
TEST(text_test, lead_byte_classes)
{
  struct row {
    // An int, so that the trace prints a number and not a raw character.
    int byte;
    bool lead;       // wrapping, records, titles
    bool sjis_lead;  // break lists and reduction
    bool sjis_trail;
  };
  static const row rows[] = {
      {0x00, false, false, false}, {0x3F, false, false, false}, {0x40, false, false, true},
      {0x7E, false, false, true},  {0x7F, false, false, false}, {0x80, true, false, true},
      {0x81, true, true, true},    {0x9F, true, true, true},    {0xA0, false, false, true},
      {0xDF, false, false, true},  {0xE0, true, true, true},    {0xFC, true, true, true},
      {0xFD, true, false, false},  {0xFF, true, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.byte);
    auto b = static_cast<unsigned char>(r.byte);
    EXPECT_EQ(is_lead_byte(b), r.lead);
    EXPECT_EQ(is_sjis_lead(b), r.sjis_lead);
    EXPECT_EQ(is_sjis_trail(b), r.sjis_trail);
  }
}

TEST(text_test, character_steps_always_advance)
{
  struct row {
    const char* name;
    std::string text;
    std::size_t count;
  };
  // A lead byte takes the next byte whatever it is: 82 2C 82 is the pair 82 2C and then a lone 82,
  // which makes two characters.
  const row rows[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"two-byte characters", sjis(u8"氏名"), 2},
      {"half-width kana are one byte", sjis(u8"ｶﾞ"), 2},
      {"lead byte at the end counts as one", std::string("a\x82"), 2},
      {"lead byte takes any next byte", std::string("\x82,\x82"), 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(char_count(r.text), r.count);
  }
  // A lead byte with nothing behind it has length 1, not 2, so a step never passes the end of the
  // text.
  EXPECT_EQ(char_length("\x82", 0), 1u);
  EXPECT_EQ(char_length("\x82\x60", 0), 2u);
  EXPECT_EQ(char_length("\x5C\x82", 1), 1u);
}

TEST(text_test, decimal_reader)
{
  struct row {
    const char* text;
    i16 value;
  };
  // Leading white space and one sign are accepted, and reading stops at the first byte that is no
  // digit; without digits the value is 0. Values too large wrap modulo 65536 into the signed
  // range: 32768 gives -32768, 65537 gives 1 and -32769 gives 32767.
  static const row rows[] = {
      {"", 0},         {"abc", 0},          {"12", 12},          {"12x3", 12},
      {"-8C1", -8},    {"+5", 5},           {"-", 0},            {"- 3", 0},
      {" \t\n\v\f\r7", 7}, {"  -12", -12},  {"007", 7},          {"32767", 32767},
      {"32768", -32768}, {"65536", 0},      {"65537", 1},        {"-32769", 32767},
      {"\xEF\xBC\x91", 0},  // a full-width digit is no digit
      {"1\xA1" "2", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(read_decimal(r.text), r.value);
  }
}

TEST(text_test, decimal_writer)
{
  // The buffer is used again by each call. The string is built from the start of the buffer and
  // the returned end, so the check needs no terminating NUL, and bytes left by a longer number do
  // not count.
  char out[24];
  EXPECT_EQ(std::string(out, format_decimal(0, out)), "0");
  // The lowest 16-bit value, whose positive counterpart 32768 does not fit in 16 bits.
  EXPECT_EQ(std::string(out, format_decimal(-32768, out)), "-32768");
  EXPECT_EQ(std::string(out, format_decimal(1000, out)), "1000");
}

// Every system text is the Shift-JIS form of its reading.
TEST(text_test, digits_grouped_as_people_read_them)
{
  struct row {
    std::string text;
    std::string grouped;  // empty: the text is no number to group
  };
  const row rows[] = {
      {"9600", "9,600"},
      {"1234567", "1,234,567"},
      {"-9600.5", "-9,600.5"},
      {"+123456.000", "+123,456.000"},
      {"  12345 ", "  12,345 "},
      {"960", ""},
      {"-960.25", ""},
      {"9,600", ""},
      {"12345.", ""},
      {"1.2345", ""},
      {"12 345", ""},
      {"12345a", ""},
      {"", ""},
      {"--1234", ""},
      {"0012345", ""},
      {"-01234.5", ""},
  };
  for (const row& r : rows) {
    std::string out(grouped_size(r.text.size()), '\0');
    out.resize(group_digits(r.text, out.data()));
    EXPECT_EQ(out, r.grouped) << r.text;
  }
}

TEST(text_test, system_texts_match_their_readings)
{
  // The messages, each once and in the order of the enumeration: a new
  // message fails here until its reading is added.
  static const std::pair<message, const char*> message_readings[] = {
      {message::frm_missing, "ＦＲＭファイルが存在しない"},
      {message::too_many_frm_fields, "フィールド数が多すぎる"},
      {message::out_of_memory, "メモリが不足"},
      {message::marks_too_long, "飾り文字が長すぎ"},
      {message::parameter_too_long, "オプションパラメタが長すぎる"},
      {message::too_many_fields, "フィールドが多すぎる"},
      {message::table_too_wide, "フィールド全長が長すぎる"},
      {message::file_missing, "ファイルが存在しない"},
      {message::item_too_long, "項目のデータが長すぎる"},
      {message::file_unreadable, "ファイルが読めない"},
      {message::quote_left_open, "引用符が閉じていない"},
  };
  ASSERT_EQ(std::size(message_readings), message_count);
  for (std::size_t i = 0; i < message_count; ++i) {
    auto [m, reading] = message_readings[i];
    SCOPED_TRACE(reading);
    EXPECT_EQ(static_cast<std::size_t>(m), i);
    EXPECT_EQ(testing::escaped(text_of(m)), testing::escaped(sjis(reading)));
  }

  struct row {
    std::string_view bytes;
    const char* reading;
  };
  static const row rows[] = {
      {texts::error_open, "\a\n\n\a***エラー: "},
      {texts::line_word, "行目"},
      {texts::group_continued, "（続き）"},
      {texts::made_by, "; gridlay --make-layout で "},
      {texts::made_from, " から作ったＦＲＭファイル: "},
      {texts::made_columns, " 項目, "},
      {texts::made_records, " レコード"},
      {texts::made_usage, "; 使い方: gridlay "},
      {texts::made_usage_end, " このファイル"},
      {texts::made_usage_with_output, "; 出力の指定も: gridlay "},
      {texts::made_rules, "; １レコードごとに罫線を引く"},
      {texts::made_page_length, " 行ごとにページがえをする"},
      {texts::made_title, "; ページの先頭に表題を置く"},
      {texts::made_widest, "; 最長 "},
      {texts::made_numbers_widest, "; 数値: 右寄せ, 最長 "},
      {texts::made_bytes, " バイト"},
      {texts::made_wraps, ": "},
      {texts::made_wraps_end, " バイトで折り返す"},
      {texts::made_empty_column, "; 項目はすべて空"},
      {texts::made_separator, "; 区切り"},
      {texts::made_left_out, "; ここから先の "},
      {texts::made_left_out_end, " 項目は入らない: 表は 60 フィールドまで"},
      {texts::made_default_name, "項目"},
      {texts::not_kept_replaced, " characters without a Shift-JIS form were written as 〓 or ?"},
      {texts::not_kept_invalid, " pieces of invalid UTF-8 were read as ?"},
      {texts::not_kept_replaced_one, " character without a Shift-JIS form was written as 〓 or ?"},
      {texts::not_kept_invalid_one, " piece of invalid UTF-8 was read as ?"},
      {texts::kept_place_open, " (the first in line "},
      {texts::kept_place_field, " of the data file, field "},
      {texts::kept_place_close, ")"},
      {texts::kept_place_elsewhere, " (the first in the arguments or the layout file)"},
      {texts::made_name_comma, "，"},
      {texts::help_text_1, "\n  一覧表形式整形プログラム GRIDLAY  Ver.4.8              (C) GRIDLAY developers\n"
                           "         GRIDLAY [/<option> ...] <file-name> <fields> ...\n"},
      {texts::help_text_2,
       "\n"
       " /-c  普通罫線文字cを指定する           /=c  区分罫線文字cを指定する\n"
       " /D   今日の日付の印字                  /Gn  n 番目の項目でグルーピングする\n"
       " /Hs  ページの先頭に表題sを置く         /In  溢れたものをn字分引込める\n"
       " /K   １レコードごとに罫線を引く        /Kn  １レコードごとに長さnの罫線を引く\n"
       " /Ln  n 行ごとにページがえをする        /M   溢れた分を右のフィールドへ追込む\n"
       " /N   トリミングしない                  /Rs  強制改行文字の並びsの指定\n"
       " /Ts  項目名の指定.sはx,x,x,...の形     /Uc  行間罫線。cは印字系の制御文字\n"
       " /Vs  溢れ改行文字の並びsの指定         /Wc  グループ項目名飾り文字の指定\n"},
      {texts::help_text_3,
       "\n"
       " <file-name>..テキスト形式のファイル\n"
       " <fields>.....フィールド長さと属性.長さが負なら右寄せ.nは正数.sはリテラル\n"
       "    ① f  .. 長さfのフィールド.溢れた場合は次の行へ\n"
       "    ② fC .. 長さfのフィールド.溢れた場合は右をカット\n"
       "    ③ fNn . 長さfのフィールド.①とレベルnの縮小\n"
       "    ④ fCn . 長さfのフィールド.②とレベルnの縮小\n"
       "       レベルn:  1  特殊文字だけ            2  特殊文字とカタカナ\n"
       "                 3  特殊文字,カタカナと英字 4  特殊文字,カタカナ,英字と数字\n"
       "    ⑤ s  .. リテラル\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.reading);
    EXPECT_EQ(testing::escaped(r.bytes), testing::escaped(sjis(r.reading)));
  }
  // The first line of the help screen is 79 bytes wide, like the rule above it.
  std::string_view first = texts::help_text_1.substr(1);
  EXPECT_EQ(first.find('\n'), 79u);
  // The circled digits are the codes 0x8740 to 0x8744, the full-width one 0x8250.
  EXPECT_NE(texts::help_text_3.find("\x87\x40"), std::string_view::npos);
  EXPECT_NE(texts::help_text_3.find("\x87\x44"), std::string_view::npos);
  EXPECT_NE(texts::help_text_2.find("\x82\x50"), std::string_view::npos);
}

// The lines of standard error are written as they stand in either output
// encoding, so each of their texts is printable ASCII; and the line writer
// ends each line, so none holds a line end of its own.
TEST(text_test, standard_error_texts_are_printable_ascii)
{
  std::vector<std::string_view> lines = {
      texts::error_line_open, texts::error_line_separator, texts::error_line_hint_separator,
      texts::hint_one_column, texts::unknown_system_reason, texts::hint_utf8, texts::hint_sjis,
      texts::hint_utf16_to_sjis, texts::hint_utf16_to_utf8, texts::pdf_overwrite_before,
      texts::pdf_overwrite_after, texts::late_long_option_open, texts::late_long_option_as_field,
      texts::late_long_option_as_layout_file, texts::late_long_option_ignored, texts::unknown_option_open,
      texts::unknown_option_after, texts::narrow_title_open, texts::narrow_title_middle,
      texts::narrow_title_after, texts::help_pointer, texts::unknown_long_option_open,
      texts::unknown_long_option_after, texts::long_option_open, texts::long_option_takes_no_value,
      texts::long_option_needs_value, texts::unknown_encoding_open, texts::unknown_input_encoding_after,
      texts::unknown_output_encoding_after, texts::unknown_paper_open, texts::unknown_paper_after,
      texts::landscape_and_portrait, texts::make_layout_and_pdf, texts::make_layout_alone, texts::write_error_on,
      texts::write_error_on_standard_output, texts::no_pdf_in_build_open, texts::no_pdf_in_build_close,
      texts::no_pdf_output, texts::no_pdf_font, texts::list_separator, texts::cannot_write_pdf,
      texts::module_cut_short, texts::module_too_large, texts::module_bytes, texts::module_no_shared_object,
      texts::module_no_regular_file, texts::module_unreadable, texts::module_replaced, texts::module_not_loaded, texts::loader_silent,
      texts::module_other_version, texts::module_program_version, texts::module_versions_close,
      texts::module_not_installed, texts::module_places_close, texts::long_options_heading,
      texts::option_line_open, texts::option_value_open, texts::progress_records,
      texts::progress_sheets_open, texts::progress_sheets, texts::progress_share_open,
      texts::progress_share, texts::short_line_open, texts::short_line_first, texts::short_line_header,
      texts::short_line_columns, texts::short_line_columns_after, texts::short_line_classic,
      texts::short_line_standard, texts::automatic_layout_open, texts::automatic_layout_close,
      texts::columns_unknown_open, texts::columns_names_after, texts::columns_no_names_after,
      texts::columns_number_after, texts::columns_range_after, texts::columns_too_many,
      texts::columns_too_long, texts::not_kept_invalid, texts::not_kept_invalid_one, texts::kept_place_open,
      texts::kept_place_field, texts::kept_place_close, texts::kept_place_elsewhere, texts::unknown_glyphs,
      texts::unknown_glyph_one,
  };
  for (const texts::system_reason& reason : texts::system_reasons)
    lines.push_back(reason.text);
  for (std::string_view form : texts::invocation_forms)
    lines.push_back(form);
  for (std::string_view line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(line.empty());
    for (char c : line)
      EXPECT_TRUE(c >= ' ' && c <= '~') << static_cast<int>(static_cast<unsigned char>(c));
  }
}

}  // namespace
}  // namespace gridlay
