// Shared text services: the Shift-JIS character classes, character steps that
// always advance, the decimal number reader, the conversion between Shift-JIS
// and UTF-8 of UTF-8 mode, and the system's own texts (messages, help screen,
// debug tags) as their exact Shift-JIS bytes.
//
// Owns no run state (the conversion tables, built once, belong to the
// process). Every other subsystem may call anything declared here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridlay {

using i16 = std::int16_t;  // every count, width and position of the system

// ---- Character classes ----

// A byte that starts a two-byte character wherever text is stepped through by
// characters (records, layout lines, wrapping, title cut, /T names).
constexpr bool is_lead_byte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// The stricter Shift-JIS rule of the break lists and the character reduction.
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_sjis_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

constexpr bool is_ascii_digit(unsigned char b) { return b >= '0' && b <= '9'; }

// ---- Scanning eight bytes at a time ----
// The scans for the bytes that end a run (line ends, item delimiters, lead
// bytes, blanks) test a word of eight bytes at once. A test marks the top bit
// of each byte that may end the run; the first mark is exact, marks behind it
// may be false, so a scan goes to the first mark and looks at that byte.

using scan_word = std::uint64_t;
constexpr std::size_t scan_word_size = sizeof(scan_word);

// A word of eight bytes b.
constexpr scan_word bytes_of(unsigned char b) { return 0x0101010101010101u * b; }

// The eight bytes at text (all readable) as a word, the first byte lowest.
inline scan_word load_scan_word(const char* text)
{
  scan_word word;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big)
    word = __builtin_bswap64(word);
  return word;
}

// Marks the bytes of word below n (n at most 0x80).
constexpr scan_word marks_below(scan_word word, unsigned char n) { return (word - bytes_of(n)) & ~word & bytes_of(0x80); }
// Marks the bytes of word equal to b.
constexpr scan_word marks_equal(scan_word word, unsigned char b) { return marks_below(word ^ bytes_of(b), 1); }
// Marks the bytes of word from 0x80 up.
constexpr scan_word marks_high(scan_word word) { return word & bytes_of(0x80); }
// Position in its word of the first marked byte (marks not 0).
constexpr std::size_t first_mark(scan_word marks) { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }

// ---- Scanning sixteen bytes at a time ----
// Where the machine has 16-byte vectors (SSE2, always there on x86-64) the
// hot scans of the input path test sixteen bytes at once. A test gives one
// bit for each byte, the first byte lowest, and every bit is exact. The
// word-at-a-time scans stay the way on other machines; both are compiled
// where vectors exist, so that the two can be compared.

#if defined(__SSE2__)
constexpr bool have_scan_vectors = true;
#else
constexpr bool have_scan_vectors = false;
#endif
constexpr std::size_t scan_vector_size = 16;
using scan_bits = std::uint64_t;  // one bit a byte of a vector (four vectors at most)

#if defined(__SSE2__)
using scan_vector = __m128i;

// The sixteen bytes at text (all readable) as a vector.
inline scan_vector load_scan_vector(const char* text) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)); }
// Writes the sixteen bytes of vector to out (room for all of them).
inline void store_scan_vector(char* out, scan_vector vector) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), vector); }
// Bits of the bytes of vector below n (n from 1 up).
inline scan_bits bits_below(scan_vector vector, unsigned char n)
{
  scan_vector low = _mm_min_epu8(vector, _mm_set1_epi8(static_cast<char>(n - 1)));
  return static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, vector))));
}
// Bits of the bytes of vector equal to b.
inline scan_bits bits_equal(scan_vector vector, unsigned char b)
{
  scan_vector same = _mm_cmpeq_epi8(vector, _mm_set1_epi8(static_cast<char>(b)));
  return static_cast<scan_bits>(static_cast<unsigned>(_mm_movemask_epi8(same)));
}
#endif

// Position of the first set bit (bits not 0).
constexpr std::size_t first_bit(scan_bits bits) { return static_cast<std::size_t>(std::countr_zero(bits)); }

// ---- Copying short texts in chunks ----
// Lines and items are short, and a library copy costs more to call than to
// do; where the buffers on both sides have room behind the text, the text
// is copied in whole chunks of 16 bytes, the bytes behind it along.

constexpr std::size_t copy_chunk_size = 16;

// Bytes that a chunked copy of n bytes touches: n rounded up to whole chunks.
constexpr std::size_t chunked_size(std::size_t n) { return (n + copy_chunk_size - 1) / copy_chunk_size * copy_chunk_size; }

// Copies n bytes from "from" to "to" in whole chunks: both have room for
// chunked_size(n) bytes, and the bytes behind the n are copied along.
inline void copy_in_chunks(char* to, const char* from, std::size_t n)
{
  for (std::size_t i = 0; i < n; i += copy_chunk_size)
    std::memcpy(to + i, from + i, copy_chunk_size);
}

// ---- Character steps (lead-byte rule); a lead byte that ends the text is one
// character of one byte, so every step advances ----

// Bytes of the character that starts at pos (pos < text.size()): 1 or 2.
inline std::size_t char_length(std::string_view text, std::size_t pos)
{
  return is_lead_byte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}
// Number of characters in text.
std::size_t char_count(std::string_view text);

// ---- Numbers in arguments ----

// Optional blanks (space, TAB, LF, VT, FF, CR), an optional sign, then ASCII
// digits up to the first non-digit; no digit gives 0. The result is the low
// 16 bits of the number read, as a signed 16-bit number.
i16 read_decimal(std::string_view text);

// Writes value in decimal (a minus sign when negative) into out; returns the
// number of bytes written. out has room for 24 bytes.
std::size_t format_decimal(long value, char* out);

// ---- UTF-8 mode: conversion between Shift-JIS (CP932) and UTF-8 ----
// (text_utf8.cpp) The tables come from the platform's iconv, each part filled
// once per process when a converter first needs it. Both converters take
// whole characters only and carry nothing from one call to the next: a
// character cut off at the end of a source that goes on is left untaken, and
// the caller hands it in again in front of the next bytes. The stand-ins for
// codes without a Unicode form are listed in docs/utf8-mode.md.

// What one call of a converter did.
struct conversion_step {
  std::size_t taken = 0;    // bytes of the source converted
  std::size_t written = 0;  // bytes written to the destination
};

// Most bytes one Shift-JIS byte becomes in UTF-8 (a half-width katakana).
constexpr std::size_t utf8_bytes_per_sjis_byte = 3;

// The stand-ins of the three codes outside the standard set that the defaults
// use, and of every other two-byte code without a Unicode form. Each is a
// character of East Asian Width W, two columns wide in every terminal.
constexpr char32_t stand_in_86a2 = 0x2F00;  // ⼀ KANGXI RADICAL ONE: the rule after records
constexpr char32_t stand_in_86a3 = 0x2F06;  // ⼆ KANGXI RADICAL TWO: the division rule
constexpr char32_t stand_in_86ab = 0xFE45;  // ﹅ SESAME DOT: the group heading mark
constexpr char32_t stand_in_unmapped = 0x3013;  // 〓 GETA MARK: any other code without a form

// Opens iconv's CP932 converters for the process and fills the first parts
// of the tables; false when the platform has no CP932 converter. Later calls
// return at once with the first result. The converters below need it done.
bool build_utf8_tables();

// Shift-JIS to UTF-8 (built tables). A lead byte (0x81-0x9F, 0xE0-0xFC) and a
// trail byte (0x40-0x7E, 0x80-0xFC) are one two-column character; every other
// byte is one column. A byte without a Unicode form becomes "?", a pair
// without one its stand-in. A lead byte that ends the source is left untaken
// unless source_ends. Stops early when destination has no room for the next
// character (utf8_bytes_per_sjis_byte per byte is always enough).
conversion_step sjis_to_utf8(std::string_view source, std::span<char> destination, bool source_ends);

// The ASCII runs of both converters are taken a block of this many bytes at
// a time.
constexpr std::size_t ascii_block_size = 16;

// Bytes at the start of the ascii_block_size bytes at block before the first
// byte from 0x80 up, or ascii_block_size when there is none. vector picks the
// SSE2 scan where the machine has it; the word scan is the other machines'
// (and is kept so that the two can be compared).
std::size_t ascii_prefix_length(const char* block, bool vector);

// UTF-8 to Shift-JIS (built tables). A character without a Shift-JIS form
// becomes "〓" (0x81AC) when it is East Asian Width W or F, "?" otherwise; the
// stand-ins above become their codes again. Each maximal invalid piece of
// UTF-8 (a stray byte, a cut or overlong sequence, a surrogate) becomes one
// "?". A character cut off at the end of the source is left untaken unless
// source_ends. No character takes more bytes in Shift-JIS than in UTF-8, so
// destination may begin at the source's first byte (conversion in place).
conversion_step utf8_to_sjis(std::string_view source, std::span<char> destination, bool source_ends);

// Whether a code point is East Asian Width W or F (two columns wide).
bool is_wide_code_point(char32_t code_point);

// ---- The system's own texts, as their exact Shift-JIS bytes ----
// Each constant carries its reading in the comment above it; a unit test
// converts every reading to Shift-JIS and compares the bytes.
namespace texts {

// Error messages, written by fatal() between the frame pieces below.
// ＦＲＭファイルが存在しない (layout file missing or unopenable)
inline constexpr std::string_view frm_missing = "\x82" "e\x82q\x82l\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2";
// フィールド数が多すぎる (layout file defines too many fields)
inline constexpr std::string_view too_many_frm_fields = "\x83t\x83" "B\x81[\x83\x8B\x83h\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xE9";
// メモリが不足 (a working buffer cannot be allocated)
inline constexpr std::string_view out_of_memory = "\x83\x81\x83\x82\x83\x8A\x82\xAA\x95s\x91\xAB";
// 飾り文字が長すぎ (/W parameter longer than 2 bytes)
inline constexpr std::string_view marks_too_long = "\x8F\xFC\x82\xE8\x95\xB6\x8E\x9A\x82\xAA\x92\xB7\x82\xB7\x82\xAC";
// オプションパラメタが長すぎる (an option exceeded a capacity)
inline constexpr std::string_view parameter_too_long = "\x83I\x83v\x83V\x83\x87\x83\x93\x83p\x83\x89\x83\x81\x83^\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9";
// フィールドが多すぎる (more than 60 field specifications)
inline constexpr std::string_view too_many_fields = "\x83t\x83" "B\x81[\x83\x8B\x83h\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xE9";
// フィールド全長が長すぎる (widths add up to more than 256)
inline constexpr std::string_view table_too_wide = "\x83t\x83" "B\x81[\x83\x8B\x83h\x91S\x92\xB7\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9";
// ファイルが存在しない (data file cannot be opened)
inline constexpr std::string_view file_missing = "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2";
// 項目のデータが長すぎる (an item longer than 2048 bytes)
inline constexpr std::string_view item_too_long = "\x8D\x80\x96\xDA\x82\xCC\x83" "f\x81[\x83^\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9";
// ファイルが読めない (a read error on the data file)
inline constexpr std::string_view file_unreadable = "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x93\xC7\x82\xDF\x82\xC8\x82\xA2";
// 文字コードの変換ができない (UTF-8 mode without a CP932 converter; context utf8_context)
inline constexpr std::string_view utf8_unavailable = "\x95\xB6\x8E\x9A\x83R\x81[\x83h\x82\xCC\x95\xCF\x8A\xB7\x82\xAA\x82\xC5\x82\xAB\x82\xC8\x82\xA2";
// CP932
inline constexpr std::string_view utf8_context = "CP932";

// The frame of the error report: "\a\n\n\a***エラー: " message " :" context "\a\n".
inline constexpr std::string_view error_open = "\a\n\n\a" "***\x83G\x83\x89\x81[: ";
inline constexpr std::string_view error_middle = " :";
inline constexpr std::string_view error_close = "\a\n";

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

// The command words, each recognised only in its one place: --utf8 as the
// first argument, --help and --version as the only one.
inline constexpr std::string_view utf8_word = "--utf8";
inline constexpr std::string_view help_word = "--help";
inline constexpr std::string_view version_word = "--version";
// gridlay <version> (the answer to --version, ended by a newline)
inline constexpr std::string_view version_text = "gridlay " GRIDLAY_VERSION "\n";

}  // namespace texts

}  // namespace gridlay
