#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.hpp"
#include "invocation/invocation.hpp"
#include "layout/layout.hpp"
#include "support/expect_report.hpp"
#include "support/run_capture.hpp"

namespace gridlay {
namespace {

using testing::dos;
using testing::escaped;
using testing::repeated;
using testing::sjis;

// Applies the options from the defaults, with debug_level 0. The arguments
// must outlive the checks: item names are views of them.
void parse_all(const std::vector<std::string>& options)
{
  // reset_settings leaves the debug level alone, so without this line a /B of an earlier row would
  // carry on into this one.
  set_debug_level(0);
  reset_settings();
  for (const std::string& option : options)
    parse_option(option.c_str());
}

// Cuts each entry by its stored length and puts it in brackets, which shows where one ends: ab as
// two entries reads [a][b], while a two-byte character fills one pair.
std::string entries_of(const break_list& list)
{
  std::string out;
  for (i16 i = 0; i < list.count; ++i) {
    const break_entry& e = list.entries[static_cast<std::size_t>(i)];
    out += "[";
    out += std::string(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::size_t>(e.length));
    out += "]";
  }
  return out;
}

// Every setting in one readable text, for comparing whole records.
std::string summary()
{
  std::string out;
  auto text = [&](const char* name, std::string_view value) { out += std::string(name) + "=" + escaped(value) + ";"; };
  auto number = [&](const char* name, long value) { out += std::string(name) + "=" + std::to_string(value) + ";"; };
  number("debug_level", debug_level());
  text("rule_text", settings.rule_text.view());
  text("division_rule_text", settings.division_rule_text.view());
  text("rule_lead", settings.rule_lead.view());
  number("rule_extra_lines", settings.rule_extra_lines);
  number("rules_on", settings.rules_on);
  number("rule_length", settings.rule_length);
  text("date_text", settings.date_text.view());
  number("date_on", settings.date_on);
  text("title_text", settings.title_text.view());
  // Item names enter by count only; their texts are compared in the item_names test.
  number("item_names", settings.item_name_count_used);
  number("headings_on", settings.headings_on);
  number("group_field", settings.group_field);
  text("group_marks", settings.group_marks.view());
  number("indent", settings.indent);
  number("carry_over", settings.carry_over);
  number("no_trim", settings.no_trim);
  number("page_length", settings.page_length);
  text("forced_breaks", entries_of(settings.forced_breaks));
  text("overflow_breaks", entries_of(settings.overflow_breaks));
  return out;
}

// The error report as the output stream writes it.
TEST(layout_options_test, defaults_of_a_run)
{
  // A level other than 0 is set first, so that a reset that cleared it would show.
  set_debug_level(3);
  reset_settings();
  EXPECT_EQ(debug_level(), 3) << "the debug level of the layout-file argument is kept";
  EXPECT_EQ(settings.rule_text.view(), "\x86\xA2");
  EXPECT_EQ(settings.division_rule_text.view(), "\x86\xA3");
  EXPECT_EQ(settings.rule_lead.view(), "\n");
  EXPECT_EQ(settings.rule_extra_lines, 1);
  EXPECT_FALSE(settings.rules_on);
  EXPECT_EQ(settings.rule_length, 0);
  EXPECT_EQ(settings.date_text.view(), "1992-09-09");
  EXPECT_FALSE(settings.date_on);
  EXPECT_EQ(settings.title_text.view(), "");
  EXPECT_EQ(settings.item_name_count_used, 0);
  EXPECT_FALSE(settings.headings_on);
  EXPECT_EQ(settings.group_field, 0);
  EXPECT_EQ(settings.group_marks.view(), "\x86\xAB\x86\xAB\x86\xAB");
  EXPECT_EQ(settings.indent, 0);
  EXPECT_FALSE(settings.carry_over);
  EXPECT_FALSE(settings.no_trim);
  EXPECT_EQ(settings.page_length, 0);
  EXPECT_EQ(settings.forced_breaks.count, 0);
  // Eight defaults, four of one byte and then four of two, so entry 4 checked below is the first
  // two-byte one.
  EXPECT_EQ(entries_of(settings.overflow_breaks), "[,][.][\xA4][\xA1][\x81\x41][\x81\x42][\x81\x43][\x81\x44]");
  // Each entry is stored with its terminating zero byte.
  EXPECT_EQ(settings.overflow_breaks.entries[0].bytes[1], 0);
  EXPECT_EQ(settings.overflow_breaks.entries[4].length, 2);

  // Everything an earlier run set is gone.
  parse_all({"/-=", "/Ta,b", "/Rx", "/Vy", "/K5", "/U!", "/Wab", "/D", "/Htitle"});
  std::string after_options = summary();
  set_debug_level(0);
  reset_settings();
  std::string fresh = summary();
  // Makes sure that the options changed something the summary shows; otherwise the equality below
  // would prove nothing.
  EXPECT_NE(after_options, fresh);
  parse_all({});
  EXPECT_EQ(summary(), fresh);
}

TEST(layout_options_test, number_options)
{
  struct row {
    std::vector<std::string> options;
    // A pointer to member lets one loop check a different setting in each row.
    i16 settings_record::*member;
    i16 expected;
  };
  // A number may follow blanks or a sign and ends at the first byte that is no digit: 7x9 gives 7.
  // Only 16 bits are kept, so 70000 becomes 70000 - 65536 = 4464. A repeated option replaces the
  // value, and /K without a number sets the length back to 0, while /U leaves the length and
  // clears rule_extra_lines from its default of 1.
  static const row rows[] = {
      {{"/G3"}, &settings_record::group_field, 3},
      {{"/g3"}, &settings_record::group_field, 3},
      {{"/G99"}, &settings_record::group_field, 99},  // stored as given, whatever the fields
      {{"/G-1"}, &settings_record::group_field, -1},
      {{"/I4"}, &settings_record::indent, 4},
      {{"/Ix"}, &settings_record::indent, 0},  // no digit reads as 0
      {{"/I 7"}, &settings_record::indent, 7},
      {{"/I+7"}, &settings_record::indent, 7},
      {{"/I7x9"}, &settings_record::indent, 7},
      {{"/L60"}, &settings_record::page_length, 60},
      {{"/L-3"}, &settings_record::page_length, -3},
      {{"/L70000"}, &settings_record::page_length, 4464},  // the low 16 bits
      {{"/L60", "/L20"}, &settings_record::page_length, 20},
      {{"/K40"}, &settings_record::rule_length, 40},
      {{"/K40", "/K"}, &settings_record::rule_length, 0},
      {{"/K40", "/U"}, &settings_record::rule_length, 40},  // /U leaves the length
      {{"/U"}, &settings_record::rule_extra_lines, 0},
      {{"/Ux"}, &settings_record::rule_extra_lines, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.options));
    parse_all(r.options);
    EXPECT_EQ(settings.*r.member, r.expected);
  }
  // The debug level is the reports' own.
  parse_all({"/B2"});
  EXPECT_EQ(debug_level(), 2);
}

TEST(layout_options_test, switch_options)
{
  struct row {
    std::vector<std::string> options;
    bool settings_record::*member;
    bool expected;
  };
  // Setting a text and switching its output on are separate. /-= changes the rule text but leaves
  // rules_on alone, which takes /K or /U. /D with a text leaves date_on as it was, so it is true
  // only where a bare /D came earlier. /T turns headings on with or without names.
  static const row rows[] = {
      {{"/K"}, &settings_record::rules_on, true},
      {{"/k40"}, &settings_record::rules_on, true},
      {{"/U"}, &settings_record::rules_on, true},
      {{"/-="}, &settings_record::rules_on, false},
      {{"/D"}, &settings_record::date_on, true},
      {{"/d"}, &settings_record::date_on, true},
      {{"/D1993.04.01"}, &settings_record::date_on, false},
      {{"/D", "/D1993.04.01"}, &settings_record::date_on, true},
      {{"/M"}, &settings_record::carry_over, true},
      {{"/Mignored"}, &settings_record::carry_over, true},
      {{"/N"}, &settings_record::no_trim, true},
      {{"/nignored"}, &settings_record::no_trim, true},
      {{"/T"}, &settings_record::headings_on, true},
      {{"/Ta,b"}, &settings_record::headings_on, true},
      {{"/Htitle"}, &settings_record::headings_on, false},  // a title alone is no heading block
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.options));
    parse_all(r.options);
    EXPECT_EQ(settings.*r.member, r.expected);
  }
}

TEST(layout_options_test, text_options)
{
  enum class which { rule, division, lead, title, date, marks };
  struct row {
    std::vector<std::string> options;
    which member;
    std::string expected;
  };
  // A bare /D writes today's date, so it is fixed before the options are parsed. The initializers
  // stand as year, day, month because designated initializers have to follow the order of
  // declaration.
  today = calendar_date{.year = 1993, .day = 1, .month = 4};
  static const std::string star = sjis(u8"★");
  // /U sets both rule texts to _ and the lead to a CR, or to its first parameter byte followed by
  // z and LF. A later /- replaces the text but not the lead; an earlier /- is overwritten. /W
  // builds three marks of 2 bytes each: a one-byte parameter is doubled first, so * gives 6 bytes,
  // ab gives ababab, and an empty parameter gives no marks at all.
  static const row rows[] = {
      {{"/-="}, which::rule, "="},
      {{"/-" + repeated("ab", 10)}, which::rule, repeated("ab", 10)},  // 20 bytes: the capacity
      {{"/-"}, which::rule, ""},                                         // an empty rule text
      {{"/-" + sjis(u8"─")}, which::rule, sjis(u8"─")},
      {{"/=*"}, which::division, "*"},
      {{"/=" + repeated("x", 20)}, which::division, repeated("x", 20)},
      {{"/="}, which::division, ""},
      {{"/-="}, which::division, "\x86\xA3"},
      // Underline mode, and the order of /U and /-.
      {{"/U"}, which::rule, "_"},
      {{"/U"}, which::division, "_"},
      {{"/U"}, which::lead, "\r"},
      {{"/U", "/-="}, which::rule, "="},
      {{"/U", "/-="}, which::lead, "\r"},
      {{"/-=", "/U"}, which::rule, "_"},
      {{"/U\x1B"}, which::lead, "\x1Bz\n"},
      {{"/uab"}, which::lead, "az\n"},  // only the first byte counts
      // The title: replaced whole, up to 256 bytes.
      {{"/Habc"}, which::title, "abc"},
      {{"/Hlonger title", "/Hshort"}, which::title, "short"},
      {{"/Htitle", "/H"}, which::title, ""},
      {{"/H" + repeated("t", 256)}, which::title, repeated("t", 256)},
      // The date.
      {{"/D"}, which::date, "1993-04-01"},
      {{"/D1993.04.01"}, which::date, "1993.04.01"},
      {{"/D", "/D1993.04.01"}, which::date, "1993.04.01"},
      {{"/D1993.04.01", "/D"}, which::date, "1993-04-01"},
      {{"/D" + repeated("d", 256)}, which::date, repeated("d", 256)},  // room beyond ten bytes
      // The group marks.
      {{"/W" + star}, which::marks, star + star + star},
      {{"/W*"}, which::marks, "******"},
      {{"/Wab"}, which::marks, "ababab"},
      {{"/W"}, which::marks, ""},
      {{"/W", "/W*"}, which::marks, "******"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(escaped(::testing::PrintToString(r.options)));
    parse_all(r.options);
    // A view into settings, to be compared before the next parse_all changes the text under it.
    std::string_view actual;
    switch (r.member) {
    case which::rule: actual = settings.rule_text.view(); break;
    case which::division: actual = settings.division_rule_text.view(); break;
    case which::lead: actual = settings.rule_lead.view(); break;
    case which::title: actual = settings.title_text.view(); break;
    case which::date: actual = settings.date_text.view(); break;
    case which::marks: actual = settings.group_marks.view(); break;
    }
    EXPECT_EQ(escaped(actual), escaped(r.expected));
  }
}

TEST(layout_options_test, today_in_four_and_two_digits)
{
  struct row {
    calendar_date date;
    const char* expected;
  };
  // Zeros fill the year to four digits and month and day to two: 999 gives 0999, month 1 gives 01.
  static const row rows[] = {
      {{.year = 2026, .day = 20, .month = 12}, "2026-12-20"},
      {{.year = 2001, .day = 9, .month = 1}, "2001-01-09"},
      {{.year = 999, .day = 31, .month = 10}, "0999-10-31"},
  };
  for (const row& r : rows) {
    // Has to come before parse_all, because /D puts the date into settings while it is parsed.
    today = r.date;
    parse_all({"/D"});
    EXPECT_EQ(settings.date_text.view(), r.expected);
  }
}

TEST(layout_options_test, break_lists)
{
  struct row {
    std::vector<std::string> options;
    bool forced;  // forced_breaks; otherwise overflow_breaks
    std::string expected;
  };
  static const std::string twenty = repeated("a", 20);
  // /R adds to its list, while /V drops what was there, the defaults included, so a bare /V leaves
  // it empty. In the byte rows 0x81 before 0x20 is stored alone and the 0x20 is skipped, which
  // leaves x as the next entry. 0xFC 0x40 is one character, but 0xFD starts none, so the 0x40
  // after it becomes an entry of its own, @.
  static const row rows[] = {
      {{"/R;:"}, true, "[;][:]"},
      {{"/Rab", "/Rc"}, true, "[a][b][c]"},  // /R adds
      {{"/r" + sjis(u8"、")}, true, "[\x81\x41]"},
      {{"/R" + twenty}, true, repeated("[a]", 20)},
      {{"/R"}, true, ""},
      {{"/V" + sjis(u8"、。")}, false, "[\x81\x41][\x81\x42]"},
      {{"/Vab", "/Vc"}, false, "[c]"},  // /V starts afresh
      {{"/V"}, false, ""},
      {{"/V" + twenty}, false, repeated("[a]", 20)},
      // The stricter Shift-JIS rule.
      {{"/R\x81\x20x"}, true, "[\x81][x]"},  // lead without trail: lead alone, next byte skipped
      {{"/R\x81\x7F"}, true, "[\x81]"},
      {{"/Rx\x81"}, true, "[x][\x81]"},  // lead at the end
      {{"/R\xE0\xFC"}, true, "[\xE0\xFC]"},
      {{"/R\xFC\x40"}, true, "[\xFC\x40]"},
      {{"/R\xFD\x40"}, true, "[\xFD][@]"},  // 0xFD..0xFF and 0x80 start no character here
      {{"/R\x80\x40"}, true, "[\x80][@]"},
      {{"/R\xA4\xDE"}, true, "[\xA4][\xDE]"},  // half-width kana are one byte each
  };
  for (const row& r : rows) {
    SCOPED_TRACE(escaped(::testing::PrintToString(r.options)));
    parse_all(r.options);
    const break_list& list = r.forced ? settings.forced_breaks : settings.overflow_breaks;
    EXPECT_EQ(escaped(entries_of(list)), escaped(r.expected));
    // The lists are filled again for each row; a one-byte entry must not show the second byte of a
    // character stored in its place before.
    for (i16 i = 0; i < list.count; ++i) {
      const break_entry& e = list.entries[static_cast<std::size_t>(i)];
      if (e.length == 1) {
        EXPECT_EQ(e.bytes[1], 0) << "entry " << i;
      }
    }
  }
}

TEST(layout_options_test, item_names)
{
  struct row {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::string> expected;
  };
  static const std::string long_name = repeated("n", 255);  // a /T argument of 257 bytes
  // A comma ends one name and begins the next, so a,b, gives three names and a lone comma two
  // empty ones, while /T without text gives none. A lead byte takes the byte after it along, so
  // the comma behind 0x81 is part of the first name. Names beyond 60 are dropped without an error:
  // 58 + 1 = 59 names from the first /T leave one place, which b takes at index 59, and c is lost.
  static const row rows[] = {
      {"two names", {"/Ta,b"}, {"a", "b"}},
      {"a comma at the end", {"/Ta,b,"}, {"a", "b", ""}},
      {"an empty name inside", {"/Ta,,b"}, {"a", "", "b"}},
      {"an empty first name", {"/T,a"}, {"", "a"}},
      {"a comma alone", {"/T,"}, {"", ""}},
      {"no parameter", {"/T"}, {}},
      {"lower-case letter", {"/tx"}, {"x"}},
      {"two-byte names", {"/T" + sjis(u8"名前,金額")}, {sjis(u8"名前"), sjis(u8"金額")}},
      {"a comma after a lead byte", {"/T\x81,x,y"}, {"\x81,x", "y"}},
      {"a lead byte at the end", {"/Ta,\x81"}, {"a", "\x81"}},
      {"a later /T continues", {"/Ta", "/Tb,c"}, {"a", "b", "c"}},
      {"an empty later /T adds nothing", {"/Ta", "/T"}, {"a"}},
      {"257 bytes parsed whole", {"/T" + long_name}, {long_name}},
      {"names beyond 60 dropped", {"/T" + repeated("a,", 60) + "b"}, std::vector<std::string>(60, "a")},
      {"beyond 60 over two options", {"/T" + repeated("a,", 58) + "a", "/Tb,c"},
       [] {
         std::vector<std::string> v(60, "a");
         v[59] = "b";
         return v;
       }()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    parse_all(r.options);
    std::vector<std::string> actual;
    for (i16 i = 0; i < settings.item_name_count_used; ++i)
      actual.emplace_back(settings.item_names[static_cast<std::size_t>(i)]);
    EXPECT_EQ(actual, r.expected);
    // Holds for the row without names too, as the letter alone turns headings on.
    EXPECT_TRUE(settings.headings_on);
  }
}

TEST(layout_options_test, unknown_letters_set_nothing)
{
  parse_all({});
  const std::string defaults = summary();
  // The literal with 0x82 0x60 is in two parts because a hex escape takes in all hex digits that
  // follow it; joined, the 5 would become part of the escape.
  static const std::vector<std::string> rows[] = {
      {"/X"}, {"/A"}, {"/"}, {"/x12"}, {"/Z,a"}, {"/\x82\x60" "5"}, {"/ 5"}, {"//"}, {"/A", "/X", "/"},
  };
  for (const auto& options : rows) {
    SCOPED_TRACE(escaped(::testing::PrintToString(options)));
    parse_all(options);
    EXPECT_EQ(summary(), defaults);
  }
}

TEST(layout_options_test, scan_cursor_after_an_option)
{
  struct row {
    const char* option;
    std::size_t offset;  // where scan_cursor is left, from the argument's start
  };
  // /R, /V and /T leave the cursor behind their parameter: /Vabc ends at 5, on the terminating
  // zero. The other letters leave it at the parameter's start, so /Habc stays at 2, and an unknown
  // letter is stepped over in the same way. A slash alone stops at 1, again on the terminating
  // zero.
  static const row rows[] = {
      {"/-ab", 2}, {"/=ab", 2}, {"/Habc", 2}, {"/D1993", 2}, {"/K5", 2}, {"/Wab", 2}, {"/Ux", 2},
      {"/Rab", 4}, {"/Vabc", 5}, {"/Ta,b", 5}, {"/T", 2},   {"/", 1},    {"/X9", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.option);
    parse_all({});
    // Called with the row's own pointer, since the check below compares addresses; parse_all would
    // parse a copy held in a std::string, at another address.
    parse_option(r.option);
    EXPECT_EQ(record_input.scan_cursor, r.option + r.offset);
  }
}

TEST(layout_options_test, option_errors_and_limits)
{
  struct row {
    std::string name;
    std::vector<std::string> options;
    std::string message;  // empty: the options are accepted
    std::string context;
  };
  static const std::string too_long = sjis(u8"オプションパラメタが長すぎる");
  static const std::string marks = sjis(u8"飾り文字が長すぎ");
  static const std::string rule_21 = repeated("=", 19) + sjis(u8"─");  // a two-byte character at the limit
  static const row rows[] = {
      {"rule text of 20 bytes", {"/-" + repeated("=", 20)}, "", ""},
      {"rule text of 21 bytes", {"/-" + rule_21}, too_long, rule_21},
      {"division rule of 20 bytes", {"/=" + repeated("=", 20)}, "", ""},
      {"division rule of 21 bytes", {"/=" + repeated("=", 21)}, too_long, repeated("=", 21)},
      {"title of 256 bytes", {"/H" + repeated("t", 256)}, "", ""},
      {"title of 257 bytes", {"/H" + repeated("t", 257)}, too_long, repeated("t", 257)},
      {"title of 257 bytes after a short one", {"/Hshort", "/h" + repeated("t", 257)}, too_long, repeated("t", 257)},
      {"date text of 256 bytes", {"/D" + repeated("d", 256)}, "", ""},
      {"date text of 257 bytes", {"/D" + repeated("d", 257)}, too_long, repeated("d", 257)},
      {"20 forced breaks over two options", {"/R" + repeated("a", 12), "/R" + repeated("b", 8)}, "", ""},
      {"21 forced breaks over two options", {"/R" + repeated("a", 12), "/R" + repeated("b", 9)}, too_long, ""},
      {"21 forced breaks in one option", {"/R" + repeated(sjis(u8"、"), 21)}, too_long, ""},
      {"20 overflow breaks", {"/V" + repeated("a", 20)}, "", ""},
      {"21 overflow breaks", {"/V" + repeated("a", 21)}, too_long, ""},
      {"a later /V starts afresh", {"/V" + repeated("a", 15), "/V" + repeated("b", 15)}, "", ""},
      {"group marks of 2 bytes", {"/W" + sjis(u8"★")}, "", ""},
      {"group marks of 3 bytes", {"/Wabc"}, marks, ""},
      {"the first error ends the run", {"/Wabc", "/-" + rule_21}, marks, ""},
      {"underline mode passes the bound test", {"/-" + repeated("=", 20), "/U"}, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> args = {"gridlay", "data.csv"};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back("10");
    testing::expect_report(testing::run_captured(args, {{"data.csv", ""}}), r.message, r.context);
  }
}

}  // namespace
}  // namespace gridlay
