// The system's own texts as their exact Shift-JIS bytes: the error messages,
// the frames of the error and debug reports, the lines, hints and refusals
// on standard error, the debug tags, the help screen, the made layout's
// words and the command words. Every text the system writes is here, but
// two that have their own table: the help words of each long option stand
// in its entry of the option table (invocation/long_options.hpp), and the
// names of the libraries a build lacks come from the build.
//
// Owns no state.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>

namespace gridlay {

// ---- The system's own texts, as their exact Shift-JIS bytes ----
// Each text carries its reading in the comment above it; a unit test
// converts every reading to Shift-JIS and compares the bytes.

// The error messages: fatal() writes one, between the frame pieces of
// texts:: below.
enum class message : unsigned char {
  frm_missing,          // layout file missing or unopenable
  too_many_frm_fields,  // layout file defines too many fields
  out_of_memory,        // a working buffer cannot be allocated
  marks_too_long,       // /W parameter longer than 2 bytes
  parameter_too_long,   // an option exceeded a capacity
  too_many_fields,      // more than 60 field specifications
  table_too_wide,       // widths add up to more than 256
  file_missing,         // data file cannot be opened
  item_too_long,        // an item longer than 2048 bytes
  file_unreadable,      // a read error on the data file
  quote_left_open,      // standard reading: the data file ends inside a quoted item; context: file and line
};
// How many messages there are, counted by the last one: a new message goes in
// after it, and this then names the new one.
inline constexpr std::size_t message_count = static_cast<std::size_t>(message::quote_left_open) + 1;

namespace texts {

// The bytes of each message, in the order of the enumeration.
inline constexpr std::array<std::string_view, message_count> messages = {
    // frm_missing: ＦＲＭファイルが存在しない
    "\x82" "e\x82q\x82l\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2",
    // too_many_frm_fields: フィールド数が多すぎる
    "\x83t\x83" "B\x81[\x83\x8B\x83h\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xE9",
    // out_of_memory: メモリが不足
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x95s\x91\xAB",
    // marks_too_long: 飾り文字が長すぎ
    "\x8F\xFC\x82\xE8\x95\xB6\x8E\x9A\x82\xAA\x92\xB7\x82\xB7\x82\xAC",
    // parameter_too_long: オプションパラメタが長すぎる
    "\x83I\x83v\x83V\x83\x87\x83\x93\x83p\x83\x89\x83\x81\x83^\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9",
    // too_many_fields: フィールドが多すぎる
    "\x83t\x83" "B\x81[\x83\x8B\x83h\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xE9",
    // table_too_wide: フィールド全長が長すぎる
    "\x83t\x83" "B\x81[\x83\x8B\x83h\x91S\x92\xB7\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9",
    // file_missing: ファイルが存在しない
    "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2",
    // item_too_long: 項目のデータが長すぎる
    "\x8D\x80\x96\xDA\x82\xCC\x83" "f\x81[\x83^\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9",
    // file_unreadable: ファイルが読めない
    "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x93\xC7\x82\xDF\x82\xC8\x82\xA2",
    // quote_left_open: 引用符が閉じていない
    "\x88\xF8\x97p\x95\x84\x82\xAA\x95\xC2\x82\xB6\x82\xC4\x82\xA2\x82\xC8\x82\xA2",
};
static_assert(
    [] {
      for (std::string_view text : messages)
        if (text.empty())
          return false;
      return true;
    }(),
    "every message has its bytes");

// The end of the context of quote_left_open, behind the data file's name, a
// blank and the number of the line where the quote opened: 行目 ("data.csv 12行目")
inline constexpr std::string_view line_word = "\x8Ds\x96\xDA";

// The frame of the error report: "\a\n\n\a***エラー: " message " :" context "\a\n".
inline constexpr std::string_view error_open = "\a\n\n\a" "***\x83G\x83\x89\x81[: ";
inline constexpr std::string_view error_middle = " :";
inline constexpr std::string_view error_close = "\a\n";

// The error report's line on standard error: "gridlay: " message ": " context
// (and ": " the system's reason), written beside the report when standard
// output is no terminal.
inline constexpr std::string_view error_line_open = "gridlay: ";
inline constexpr std::string_view error_line_separator = ": ";
// Before a hint behind the line.
inline constexpr std::string_view error_line_hint_separator = "; ";

// The hint behind a missing layout file whose name reads as a column
// (gridlay f.csv 10): the command-line form needs three arguments or more.
inline constexpr std::string_view hint_one_column =
    "a table of one column needs another argument after it, e.g. /N";

// The system's reasons for a file that could not be opened or read, by
// errno value, worded as the C library words them: the same on every
// platform, in every locale, and without asking the library (which may
// load its message catalogue for it). Any other value is "system error" and
// its number.
struct system_reason {
  int error_number;
  std::string_view text;
};
inline constexpr system_reason system_reasons[] = {
    {ENOENT, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {EISDIR, "Is a directory"},
    {ENOTDIR, "Not a directory"},
    {ELOOP, "Too many levels of symbolic links"},
    {ENAMETOOLONG, "File name too long"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files in system"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {ENODEV, "No such device"},
    {EINVAL, "Invalid argument"},
    {EOVERFLOW, "Value too large for defined data type"},
    {ENOMEM, "Cannot allocate memory"},
    {ENOSPC, "No space left on device"},
    {ETXTBSY, "Text file busy"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EBADF, "Bad file descriptor"},
};
inline constexpr std::string_view unknown_system_reason = "system error ";

// UTF-8 mode, at the end of a run, on standard error behind "gridlay: ":
// what could not be written as it came. Each line is the count, its text,
// then where the first one was: kept_place_open, the line number,
// kept_place_field, the field number, kept_place_close.
// " characters without a Shift-JIS form were written as 〓 or ?"
inline constexpr std::string_view not_kept_replaced = " characters without a Shift-JIS form were written as \x81\xAC or ?";
// " pieces of invalid UTF-8 were read as ?"
inline constexpr std::string_view not_kept_invalid = " pieces of invalid UTF-8 were read as ?";
// The same for a count of one:
// " character without a Shift-JIS form was written as 〓 or ?"
inline constexpr std::string_view not_kept_replaced_one =
    " character without a Shift-JIS form was written as \x81\xAC or ?";
// " piece of invalid UTF-8 was read as ?"
inline constexpr std::string_view not_kept_invalid_one = " piece of invalid UTF-8 was read as ?";
// " (the first in line "
inline constexpr std::string_view kept_place_open = " (the first in line ";
// " of the data file, field "
inline constexpr std::string_view kept_place_field = " of the data file, field ";
// ")"
inline constexpr std::string_view kept_place_close = ")";
// " (the first in the arguments or the layout file)"
inline constexpr std::string_view kept_place_elsewhere = " (the first in the arguments or the layout file)";

// The PDF, behind "gridlay: " and the count: characters that no installed
// font has, each drawn as a box.
inline constexpr std::string_view unknown_glyphs =
    " characters are drawn as boxes in the PDF: no installed font has them (fonts-noto-cjk and "
    "fonts-noto-color-emoji have most)";
inline constexpr std::string_view unknown_glyph_one =
    " character is drawn as a box in the PDF: no installed font has it (fonts-noto-cjk and "
    "fonts-noto-color-emoji have most)";

// The hints at a data file's encoding, on standard error behind "gridlay: ".
inline constexpr std::string_view hint_utf8 = "the data file looks like UTF-8; try --utf8";
inline constexpr std::string_view hint_sjis =
    "the data file looks like Shift-JIS, not UTF-8; try --input-encoding=sjis";
inline constexpr std::string_view hint_utf16_to_sjis =
    "the data file looks like UTF-16; convert it first (iconv -f UTF-16 -t CP932)";
inline constexpr std::string_view hint_utf16_to_utf8 =
    "the data file looks like UTF-16; convert it first (iconv -f UTF-16 -t UTF-8)";

// The refusal of a --pdf file that would write over other data, on standard
// error behind "gridlay: ": before, the file's name as given, after.
inline constexpr std::string_view pdf_overwrite_before = "--pdf would write over '";
inline constexpr std::string_view pdf_overwrite_after = "', which is no PDF; name the PDF first (--pdf=FILE)";

// A long option behind the data file's name, which is a classic argument
// there: "gridlay: '" the argument, then one of these, on standard error.
inline constexpr std::string_view late_long_option_open = "'";
inline constexpr std::string_view late_long_option_as_field =
    "' after the data file is read as a field; long options go before it";
inline constexpr std::string_view late_long_option_as_layout_file =
    "' after the data file is read as the layout file; long options go before it";
inline constexpr std::string_view late_long_option_ignored =
    "' after the layout file is ignored; long options go before the data file";

// An option of no known letter, which sets nothing: "gridlay: option '" the
// argument, then unknown_option_after, on standard error.
inline constexpr std::string_view unknown_option_open = "option '";
inline constexpr std::string_view unknown_option_after = "' is unknown and ignored; gridlay --help lists the options";

// A made layout whose table is narrower than its title line: "gridlay: the
// table is " width " bytes wide; its title line has room for " room " bytes of /H
// beside the page number (widen a column, or shorten /H)", on standard error.
inline constexpr std::string_view narrow_title_open = "the table is ";
inline constexpr std::string_view narrow_title_middle = " bytes wide; its title line has room for ";
inline constexpr std::string_view narrow_title_after =
    " bytes of /H beside the page number (widen a column, or shorten /H)";

// The refusals of the long options, on standard error behind "gridlay: ",
// each ended by help_pointer; status 2. Around the argument as given:
inline constexpr std::string_view help_pointer = "; gridlay --help lists the options";
inline constexpr std::string_view unknown_long_option_open = "unknown option '";
inline constexpr std::string_view unknown_long_option_after = "'";
inline constexpr std::string_view long_option_open = "option '";
inline constexpr std::string_view long_option_takes_no_value = "' takes no value";
inline constexpr std::string_view long_option_needs_value = "' needs a value";
inline constexpr std::string_view unknown_encoding_open = "unknown encoding '";
inline constexpr std::string_view unknown_input_encoding_after = "' for --input-encoding (sjis or utf8)";
inline constexpr std::string_view unknown_output_encoding_after = "' for --output-encoding (sjis or utf8)";
inline constexpr std::string_view unknown_paper_open = "unknown paper '";
inline constexpr std::string_view unknown_paper_after = "' for --paper (A4, A3, B4, B5 or letter)";
// Without an argument:
inline constexpr std::string_view landscape_and_portrait = "options '--landscape' and '--portrait' exclude each other";
// --make-layout writes the layout to standard output, never into a PDF.
inline constexpr std::string_view make_layout_and_pdf = "options '--make-layout' and '--pdf' exclude each other";
inline constexpr std::string_view make_layout_alone =
    "--make-layout takes the data file alone and writes the layout to standard output";

// The output stream's lines on standard error, behind "gridlay: ".
// A failed write: write_error_on and the PDF file's name as given, or
// write_error_on_standard_output.
inline constexpr std::string_view write_error_on = "write error on ";
inline constexpr std::string_view write_error_on_standard_output = "write error on standard output";
// No PDF: no_pdf_in_build_open, why (the build names the missing libraries),
// no_pdf_in_build_close; or no_pdf_output and why the drawing module failed.
inline constexpr std::string_view no_pdf_in_build_open = "this build has no PDF output (";
inline constexpr std::string_view no_pdf_in_build_close = ")";
inline constexpr std::string_view no_pdf_output = "no PDF output: ";
// no_pdf_font, then the font asked for, or the default fonts parted by list_separator.
inline constexpr std::string_view no_pdf_font = "no font for the PDF: looked for ";
inline constexpr std::string_view list_separator = ", ";
// A named font whose glyphs do not fit the grid: font_unfit_open, the
// family as given, font_unfit_middle, why (font_too_wide or font_no_kanji),
// fonts_that_fit and the installed ones parted by list_separator, or
// no_font_fits.
inline constexpr std::string_view font_unfit_open = "the font ";
inline constexpr std::string_view font_unfit_middle = " does not fit the PDF's grid (";
inline constexpr std::string_view font_too_wide = "its half-width letters are wider than a cell";
inline constexpr std::string_view font_no_kanji = "it has no kanji of its own";
inline constexpr std::string_view fonts_that_fit = "); fixed-pitch Japanese fonts installed: ";
inline constexpr std::string_view no_font_fits = "none";
// cannot_write_pdf, then the PDF file's name as given.
inline constexpr std::string_view cannot_write_pdf = "cannot write the PDF file ";

// Why the drawing module failed, behind no_pdf_output. A file that does not
// load: module_not_loaded, its path, error_line_separator, the loader's words
// (or loader_silent).
inline constexpr std::string_view module_not_loaded = "cannot load ";
inline constexpr std::string_view loader_silent = "unknown error";
// A module of another version: its path, module_other_version, its version,
// module_program_version, the program's, module_versions_close.
inline constexpr std::string_view module_other_version =
    " is the module of another gridlay (its drawing interface is version ";
inline constexpr std::string_view module_program_version = ", this program's is ";
inline constexpr std::string_view module_versions_close = ")";
// No module in any place: module_not_installed, the places parted by
// list_separator, module_places_close.
inline constexpr std::string_view module_not_installed = "the module that draws PDFs is not installed (looked for ";
inline constexpr std::string_view module_places_close = ")";
// A file that is not handed to the loader: module_not_loaded, its path,
// error_line_separator, one of these.
// A size in bytes stands between a text that ends in "(" and module_bytes.
inline constexpr std::string_view module_cut_short = "it is cut short (";
inline constexpr std::string_view module_too_large = "it is larger than any module (";
inline constexpr std::string_view module_bytes = " bytes); install it again";
inline constexpr std::string_view module_no_shared_object = "it is no shared object of this machine; install it again";
inline constexpr std::string_view module_no_regular_file = "it is no regular file";
inline constexpr std::string_view module_unreadable = "it cannot be read";
inline constexpr std::string_view module_replaced = "it was replaced while it was checked";

// The label at the foot of a sheet of a page that goes on over sheets, or
// is printed in bands of columns: sheet_label_page, the page's number; for
// a page over sheets sheet_label_sheet and the sheet's number down the
// page; for bands sheet_label_part, the band's number, sheet_label_of, the
// bands, sheet_label_columns, its first column, sheet_label_to, its last,
// and but for the last band sheet_label_next_open, the next band's number,
// sheet_label_next_close. ("page 2, sheet 1, part 1 of 3: columns 1-120;
// part 2 lies to its right")
inline constexpr std::string_view sheet_label_page = "page ";
inline constexpr std::string_view sheet_label_sheet = ", sheet ";
inline constexpr std::string_view sheet_label_part = ", part ";
inline constexpr std::string_view sheet_label_of = " of ";
inline constexpr std::string_view sheet_label_columns = ": columns ";
inline constexpr std::string_view sheet_label_to = "-";
inline constexpr std::string_view sheet_label_next_open = "; part ";
inline constexpr std::string_view sheet_label_next_close = " lies to its right";

// The progress line of a long run, on standard error behind "gridlay: ":
// the records, progress_records; for a PDF progress_sheets_open, the sheets,
// progress_sheets; for a file of known length progress_share_open, the
// share read in hundredths, progress_share. ("gridlay: 120000 records read,
// 2400 sheets drawn, 36% of the file")
inline constexpr std::string_view progress_records = " records read";
inline constexpr std::string_view progress_sheets_open = ", ";
inline constexpr std::string_view progress_sheets = " sheets drawn";
inline constexpr std::string_view progress_share_open = ", ";
inline constexpr std::string_view progress_share = "% of the file";

// The PDF's creator in its document information.
inline constexpr std::string_view pdf_creator = "gridlay " GRIDLAY_VERSION;
// A page's entry in the PDF's outline: pdf_outline_page and the page's number.
inline constexpr std::string_view pdf_outline_page = "page ";

// A layout that reads more items a record than the data file's first line
// holds: "gridlay: the layout reads " count " items a record, and the data
// file's first line holds " count (or "header line" under --header), then
// what that does to the records, on standard error. With columns chosen,
// the columns read stand for the layout's items; a layout of more data
// fields than columns chosen: short_line_open, its count, short_line_columns,
// the columns' count, short_line_columns_after.
inline constexpr std::string_view short_line_open = "the layout reads ";
inline constexpr std::string_view short_line_first = " items a record, and the data file's first line holds ";
inline constexpr std::string_view short_line_header = " items a record, and the data file's header line holds ";
inline constexpr std::string_view short_line_columns = " items a record, and --columns hands it ";
inline constexpr std::string_view short_line_columns_after = "; the items it lacks are empty";
inline constexpr std::string_view short_line_classic = "; records therefore take more than one line";
inline constexpr std::string_view short_line_standard = "; the items a line lacks are empty";

// The table of the automatic layout (the data file alone), on standard
// error behind "gridlay: ": automatic_layout_open, the reading options, the
// data file's name, automatic_layout_close.
inline constexpr std::string_view automatic_layout_open =
    "laid out as --make-layout would; the layout to edit: gridlay --make-layout ";
inline constexpr std::string_view automatic_layout_close = " > layout.frm";

// The refusals of --columns, on standard error behind "gridlay: "; status 2.
// An entry that names no column: columns_unknown_open, the entry, then one
// of the afters (the header's names behind columns_names_after, parted by
// list_separator).
inline constexpr std::string_view columns_unknown_open = "no column '";
inline constexpr std::string_view columns_names_after = "' in the header line; its names: ";
inline constexpr std::string_view columns_no_names_after = "' in the header line, which holds no names";
inline constexpr std::string_view columns_number_after = "': without --header, --columns takes column numbers from 1";
inline constexpr std::string_view columns_range_after = "': columns are numbered from 1 to 99999";
inline constexpr std::string_view columns_too_many = "--columns names more columns than the 60 a table shows";
inline constexpr std::string_view columns_too_long = "--columns is longer than 4096 bytes";

// The frame of a debug line: "**debug-print**" tag " :#" index "# '" text "'\n".
inline constexpr std::string_view debug_open = "**debug-print**";
inline constexpr std::string_view debug_after_tag = " :#";
inline constexpr std::string_view debug_after_index = "# '";
inline constexpr std::string_view debug_close = "'\n";

// Debug tags.
inline constexpr std::string_view tag_args_for_gridlaym = "args for gridlaym";
inline constexpr std::string_view tag_frmfile = "frmfile";
inline constexpr std::string_view tag_args_of_gridlaym = "args of gridlaym";
inline constexpr std::string_view tag_i_argv = "i & argv";
inline constexpr std::string_view tag_c_argvv = "c & argvv";
inline constexpr std::string_view tag_after_input = "after input";
inline constexpr std::string_view tag_term = "term";
inline constexpr std::string_view tag_buffer = "buffer";

// --continued-groups: behind the value of a group heading repeated at the
// top of a page that begins inside the group.
// （続き）
inline constexpr std::string_view group_continued = "\x81\x69\x91\xB1\x82\xAB\x81\x6A";

// The page part of the title line: " page ", the number, two newlines.
inline constexpr std::string_view page_word = " page ";

// The date text until /D sets one.
inline constexpr std::string_view default_date = "1992-09-09";

// The help screen: each text follows a rule of 79 "=".
inline constexpr std::size_t help_rule_length = 79;
inline constexpr std::string_view help_text_1 =
    // (the newline that ends the rule)
    "\n"
    //   一覧表形式整形プログラム GRIDLAY  Ver.4.8              (C) GRIDLAY developers
    "  \x88\xEA\x97\x97\x95\x5C\x8C`\x8E\xAE\x90\xAE\x8C`\x83v\x83\x8D\x83O\x83\x89\x83\x80 GRIDLAY  Ver.4.8              (C) GRIDLAY developers\n"
    //          GRIDLAY [/<option> ...] <file-name> <fields> ...
    "         GRIDLAY [/<option> ...] <file-name> <fields> ...\n";
inline constexpr std::string_view help_text_2 =
    // (the newline that ends the rule)
    "\n"
    //  /-c  普通罫線文字cを指定する           /=c  区分罫線文字cを指定する
    " /-c  \x95\x81\x92\xCA\x8Cr\x90\xFC\x95\xB6\x8E\x9A" "c\x82\xF0\x8Ew\x92\xE8\x82\xB7\x82\xE9           /=c  \x8B\xE6\x95\xAA\x8Cr\x90\xFC\x95\xB6\x8E\x9A" "c\x82\xF0\x8Ew\x92\xE8\x82\xB7\x82\xE9\n"
    //  /D   今日の日付の印字                  /Gn  n 番目の項目でグルーピングする
    " /D   \x8D\xA1\x93\xFA\x82\xCC\x93\xFA\x95t\x82\xCC\x88\xF3\x8E\x9A                  /Gn  n \x94\xD4\x96\xDA\x82\xCC\x8D\x80\x96\xDA\x82\xC5\x83O\x83\x8B\x81[\x83s\x83\x93\x83O\x82\xB7\x82\xE9\n"
    //  /Hs  ページの先頭に表題sを置く         /In  溢れたものをn字分引込める
    " /Hs  \x83y\x81[\x83W\x82\xCC\x90\xE6\x93\xAA\x82\xC9\x95\x5C\x91\xE8s\x82\xF0\x92u\x82\xAD         /In  \x88\xEC\x82\xEA\x82\xBD\x82\xE0\x82\xCC\x82\xF0n\x8E\x9A\x95\xAA\x88\xF8\x8D\x9E\x82\xDF\x82\xE9\n"
    //  /K   １レコードごとに罫線を引く        /Kn  １レコードごとに長さnの罫線を引く
    " /K   \x82P\x83\x8C\x83R\x81[\x83h\x82\xB2\x82\xC6\x82\xC9\x8Cr\x90\xFC\x82\xF0\x88\xF8\x82\xAD        /Kn  \x82P\x83\x8C\x83R\x81[\x83h\x82\xB2\x82\xC6\x82\xC9\x92\xB7\x82\xB3n\x82\xCC\x8Cr\x90\xFC\x82\xF0\x88\xF8\x82\xAD\n"
    //  /Ln  n 行ごとにページがえをする        /M   溢れた分を右のフィールドへ追込む
    " /Ln  n \x8Ds\x82\xB2\x82\xC6\x82\xC9\x83y\x81[\x83W\x82\xAA\x82\xA6\x82\xF0\x82\xB7\x82\xE9        /M   \x88\xEC\x82\xEA\x82\xBD\x95\xAA\x82\xF0\x89" "E\x82\xCC\x83t\x83" "B\x81[\x83\x8B\x83h\x82\xD6\x92\xC7\x8D\x9E\x82\xDE\n"
    //  /N   トリミングしない                  /Rs  強制改行文字の並びsの指定
    " /N   \x83g\x83\x8A\x83~\x83\x93\x83O\x82\xB5\x82\xC8\x82\xA2                  /Rs  \x8B\xAD\x90\xA7\x89\xFC\x8Ds\x95\xB6\x8E\x9A\x82\xCC\x95\xC0\x82\xD1s\x82\xCC\x8Ew\x92\xE8\n"
    //  /Ts  項目名の指定.sはx,x,x,...の形     /Uc  行間罫線。cは印字系の制御文字
    " /Ts  \x8D\x80\x96\xDA\x96\xBC\x82\xCC\x8Ew\x92\xE8.s\x82\xCDx,x,x,...\x82\xCC\x8C`     /Uc  \x8Ds\x8A\xD4\x8Cr\x90\xFC\x81" "Bc\x82\xCD\x88\xF3\x8E\x9A\x8Cn\x82\xCC\x90\xA7\x8C\xE4\x95\xB6\x8E\x9A\n"
    //  /Vs  溢れ改行文字の並びsの指定         /Wc  グループ項目名飾り文字の指定
    " /Vs  \x88\xEC\x82\xEA\x89\xFC\x8Ds\x95\xB6\x8E\x9A\x82\xCC\x95\xC0\x82\xD1s\x82\xCC\x8Ew\x92\xE8         /Wc  \x83O\x83\x8B\x81[\x83v\x8D\x80\x96\xDA\x96\xBC\x8F\xFC\x82\xE8\x95\xB6\x8E\x9A\x82\xCC\x8Ew\x92\xE8\n";
inline constexpr std::string_view help_text_3 =
    // (the newline that ends the rule)
    "\n"
    //  <file-name>..テキスト形式のファイル
    " <file-name>..\x83" "e\x83L\x83X\x83g\x8C`\x8E\xAE\x82\xCC\x83t\x83@\x83" "C\x83\x8B\n"
    //  <fields>.....フィールド長さと属性.長さが負なら右寄せ.nは正数.sはリテラル
    " <fields>.....\x83t\x83" "B\x81[\x83\x8B\x83h\x92\xB7\x82\xB3\x82\xC6\x91\xAE\x90\xAB.\x92\xB7\x82\xB3\x82\xAA\x95\x89\x82\xC8\x82\xE7\x89" "E\x8A\xF1\x82\xB9.n\x82\xCD\x90\xB3\x90\x94.s\x82\xCD\x83\x8A\x83" "e\x83\x89\x83\x8B\n"
    //     ① f  .. 長さfのフィールド.溢れた場合は次の行へ
    "    \x87@ f  .. \x92\xB7\x82\xB3" "f\x82\xCC\x83t\x83" "B\x81[\x83\x8B\x83h.\x88\xEC\x82\xEA\x82\xBD\x8F\xEA\x8D\x87\x82\xCD\x8E\x9F\x82\xCC\x8Ds\x82\xD6\n"
    //     ② fC .. 長さfのフィールド.溢れた場合は右をカット
    "    \x87" "A fC .. \x92\xB7\x82\xB3" "f\x82\xCC\x83t\x83" "B\x81[\x83\x8B\x83h.\x88\xEC\x82\xEA\x82\xBD\x8F\xEA\x8D\x87\x82\xCD\x89" "E\x82\xF0\x83J\x83" "b\x83g\n"
    //     ③ fNn . 長さfのフィールド.①とレベルnの縮小
    "    \x87" "B fNn . \x92\xB7\x82\xB3" "f\x82\xCC\x83t\x83" "B\x81[\x83\x8B\x83h.\x87@\x82\xC6\x83\x8C\x83x\x83\x8Bn\x82\xCC\x8Fk\x8F\xAC\n"
    //     ④ fCn . 長さfのフィールド.②とレベルnの縮小
    "    \x87" "C fCn . \x92\xB7\x82\xB3" "f\x82\xCC\x83t\x83" "B\x81[\x83\x8B\x83h.\x87" "A\x82\xC6\x83\x8C\x83x\x83\x8Bn\x82\xCC\x8Fk\x8F\xAC\n"
    //        レベルn:  1  特殊文字だけ            2  特殊文字とカタカナ
    "       \x83\x8C\x83x\x83\x8Bn:  1  \x93\xC1\x8E\xEA\x95\xB6\x8E\x9A\x82\xBE\x82\xAF            2  \x93\xC1\x8E\xEA\x95\xB6\x8E\x9A\x82\xC6\x83J\x83^\x83J\x83i\n"
    //                  3  特殊文字,カタカナと英字 4  特殊文字,カタカナ,英字と数字
    "                 3  \x93\xC1\x8E\xEA\x95\xB6\x8E\x9A,\x83J\x83^\x83J\x83i\x82\xC6\x89p\x8E\x9A 4  \x93\xC1\x8E\xEA\x95\xB6\x8E\x9A,\x83J\x83^\x83J\x83i,\x89p\x8E\x9A\x82\xC6\x90\x94\x8E\x9A\n"
    //     ⑤ s  .. リテラル
    "    \x87" "D s  .. \x83\x8A\x83" "e\x83\x89\x83\x8B\n";

inline constexpr std::string_view help_texts[] = {help_text_1, help_text_2, help_text_3};

// The layout file that --make-layout writes: its comments and default names,
// put together with the figures between them.
// "; gridlay --make-layout で " name " から作ったＦＲＭファイル: " n " 項目, " m " レコード"
inline constexpr std::string_view made_by = "; gridlay --make-layout \x82\xC5 ";
inline constexpr std::string_view made_from = " \x82\xA9\x82\xE7\x8D\xEC\x82\xC1\x82\xBD\x82" "e\x82q\x82l\x83t\x83@\x83" "C\x83\x8B: ";
inline constexpr std::string_view made_columns = " \x8D\x80\x96\xDA, ";
inline constexpr std::string_view made_records = " \x83\x8C\x83R\x81[\x83h";
// "; 使い方: gridlay " options name " このファイル"
inline constexpr std::string_view made_usage = "; \x8Eg\x82\xA2\x95\xFB: gridlay ";
// "; 出力の指定も: gridlay " options output options name " このファイル", after the
// usage when the run had output options
inline constexpr std::string_view made_usage_with_output = "; \x8Fo\x97\xCD\x82\xCC\x8Ew\x92\xE8\x82\xE0: gridlay ";
inline constexpr std::string_view made_usage_end = " \x82\xB1\x82\xCC\x83t\x83@\x83" "C\x83\x8B";
// "; １レコードごとに罫線を引く", before /K
inline constexpr std::string_view made_rules = "; \x82P\x83\x8C\x83R\x81[\x83h\x82\xB2\x82\xC6\x82\xC9\x8Cr\x90\xFC\x82\xF0\x88\xF8\x82\xAD";
// "; " n " 行ごとにページがえをする", before /L
inline constexpr std::string_view made_page_length = " \x8Ds\x82\xB2\x82\xC6\x82\xC9\x83y\x81[\x83W\x82\xAA\x82\xA6\x82\xF0\x82\xB7\x82\xE9";
// "; ページの先頭に表題を置く", before /H
inline constexpr std::string_view made_title = "; \x83y\x81[\x83W\x82\xCC\x90\xE6\x93\xAA\x82\xC9\x95\x5C\x91\xE8\x82\xF0\x92u\x82\xAD";
// A data field's comment: "; 最長 " n " バイト", or "; 数値: 右寄せ, 最長 " n " バイト",
// then for a column that wraps ": " w " バイトで折り返す"; "; 項目はすべて空"
inline constexpr std::string_view made_widest = "; \x8D\xC5\x92\xB7 ";
inline constexpr std::string_view made_numbers_widest = "; \x90\x94\x92l: \x89" "E\x8A\xF1\x82\xB9, \x8D\xC5\x92\xB7 ";
inline constexpr std::string_view made_bytes = " \x83o\x83" "C\x83g";
inline constexpr std::string_view made_wraps = ": ";
inline constexpr std::string_view made_wraps_end = " \x83o\x83" "C\x83g\x82\xC5\x90\xDC\x82\xE8\x95\xD4\x82\xB7";
inline constexpr std::string_view made_empty_column = "; \x8D\x80\x96\xDA\x82\xCD\x82\xB7\x82\xD7\x82\xC4\x8B\xF3";
// "; 区切り", behind the separator between two columns
inline constexpr std::string_view made_separator = "; \x8B\xE6\x90\xD8\x82\xE8";
// "; ここから先の " n " 項目は入らない: 表は 60 フィールドまで"
inline constexpr std::string_view made_left_out = "; \x82\xB1\x82\xB1\x82\xA9\x82\xE7\x90\xE6\x82\xCC ";
inline constexpr std::string_view made_left_out_end = " \x8D\x80\x96\xDA\x82\xCD\x93\xFC\x82\xE7\x82\xC8\x82\xA2: \x95\x5C\x82\xCD 60 \x83t\x83" "B\x81[\x83\x8B\x83h\x82\xDC\x82\xC5";
// 項目, before the number of a column without a name from a header line
inline constexpr std::string_view made_default_name = "\x8D\x80\x96\xDA";
// ， (0x8143), for a comma in a name: the names of a layout file are joined with commas
inline constexpr std::string_view made_name_comma = "\x81" "C";

// The long options of a made layout's usage line, each followed by a blank:
// the reading of the data file, then the output side's.
inline constexpr std::string_view made_option_utf8 = "--utf8 ";
inline constexpr std::string_view made_option_input_utf8 = "--input-encoding=utf8 ";
inline constexpr std::string_view made_option_header = "--header ";
inline constexpr std::string_view made_option_tsv = "--tsv ";
inline constexpr std::string_view made_option_csv = "--csv ";
inline constexpr std::string_view made_option_output_utf8 = "--output-encoding=utf8 ";
inline constexpr std::string_view made_option_ambiguous_narrow = "--ambiguous-narrow ";
inline constexpr std::string_view made_option_group_digits = "--group-digits ";
// --columns=LIST: made_option_columns, the list (or as many of its entries
// as the line has room for, then made_option_columns_cut), a blank.
inline constexpr std::string_view made_option_columns = "--columns=";
inline constexpr std::string_view made_option_columns_cut = ",...";

// The part of --help behind the classic help screen, on standard error: the
// heading of the long options, each option's line ("  --" name, "=" and its
// value's name, blanks to its column, and the help words of its entry in the
// option table), then the invocation forms.
inline constexpr std::string_view long_options_heading =
    "Long options, at the start of the arguments in any order (\"--\" ends them):";
inline constexpr std::string_view option_line_open = "  --";
inline constexpr std::string_view option_value_open = "=";
inline constexpr std::string_view invocation_forms[] = {
    "Invocation forms:",
    "  gridlay [--option ...] <file-name>",
    "      the data file alone: laid out as --make-layout would lay it out",
    "  gridlay [--option ...] <file-name> <fields> ... [/<option> ...]",
    "      command line: argument 2 begins with a digit, \"-\" or \"/\"",
    "  gridlay [--option ...] <file-name> [+<debug-level>] <layout-file>",
    "      layout file: one column a line",
    "  gridlay [--option ...] --make-layout <file-name>",
    "      a layout file for the data file, written to standard output",
    "  <file-name> \"-\" reads standard input; a path that begins with \"/\" names",
    "  the data file when it exists; a field of width 0 (or \"-\") skips an item.",
};

// gridlay <version> (the answer to --version, ended by a newline)
inline constexpr std::string_view version_text = "gridlay " GRIDLAY_VERSION "\n";

}  // namespace texts

// The bytes of a message.
constexpr std::string_view text_of(message m) { return texts::messages[static_cast<std::size_t>(m)]; }

}  // namespace gridlay
