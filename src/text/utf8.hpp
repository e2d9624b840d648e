// UTF-8 mode: the conversion between Shift-JIS (CP932) and UTF-8, and the
// width of a code point (text_utf8_tables.cpp, text_sjis_to_utf8.cpp,
// text_utf8_to_sjis.cpp).
//
// Both converters take whole characters only and carry nothing from one call
// to the next: a character cut off at the end of a source that goes on is
// left untaken, and the caller hands it in again in front of the next bytes.
// The stand-ins for codes without a Unicode form are listed in
// docs/utf8-mode.md.
//
// Kept clusters (text_kept.cpp): a cluster read from UTF-8 that has no
// Shift-JIS code of its own (a character CP932 lacks, a base with a mark
// CP932 lacks, a flag, an emoji sequence) stands in the Shift-JIS text as a
// kept code of its columns, which every step of the layout takes as an
// ordinary character: one of 17 bytes (0xA0, which has no Unicode form, and
// the control bytes 0x0E-0x19 and 0x1C-0x1F) for a cluster of one column, a
// pair of the rows
// 0x85, 0x86, 0xEB, 0xEC and 0xEF (none has a Unicode form) for one of two.
// sjis_to_utf8 writes the cluster's own bytes for its code.
//
// Run state (reset by reset_kept_clusters, from start_run): kept_clusters,
// the clusters kept with their codes, and the counts of what UTF-8 mode
// could not keep. Process caches: none. The conversion tables are constant
// data of the program (utf8_tables, text_utf8_tables.hpp), made at compile
// time from CP932 as glibc's iconv maps it, the same on every platform; no
// converter is needed at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gridlay {

// What one call of a converter did.
struct conversion_step {
  std::size_t taken = 0;    // bytes of the source converted
  std::size_t written = 0;  // bytes written to the destination
  bool line_with_kept = false;  // utf8_to_sjis stopped behind a line that holds a kept cluster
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

// Shift-JIS to UTF-8. A lead byte (0x81-0x9F, 0xE0-0xFC) and a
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

// UTF-8 to Shift-JIS, a grapheme cluster at a time where a character lacks a
// Shift-JIS code: a cluster whose every character has its code is written
// as those codes, any other is kept (kept_cluster_code) while the run keeps
// clusters and has a code free; otherwise it becomes "〓" (0x81AC) when it
// is two columns wide, "?" otherwise (a character whose code reads back as
// another, such as U+00A5 as 0x5C, becomes that code), and is counted. The
// stand-ins above become their codes again. Each maximal invalid piece of
// UTF-8 (a stray byte, a cut or overlong sequence, a surrogate) becomes one
// "?". A character cut off at the end of the source is left untaken unless
// source_ends. No character takes more bytes in Shift-JIS than in UTF-8, so
// destination may begin at the source's first byte (conversion in place).
conversion_step utf8_to_sjis(std::string_view source, std::span<char> destination, bool source_ends);
// Bytes behind the source of utf8_to_sjis_followed that it may read.
constexpr std::size_t utf8_source_slack = ascii_block_size;
// utf8_to_sjis of a whole source (source_ends) that is followed in memory by
// at least utf8_source_slack more bytes that may be read (they are not
// converted): the usual runs then go on to the source's end. A destination
// that overlaps the source or those bytes is converted the usual way.
conversion_step utf8_to_sjis_followed(std::string_view source, std::span<char> destination);
// The same, but stopping behind the LF of the first line in which a kept
// cluster was given a code (line_with_kept), so that a caller converting
// many lines at once never holds the codes of lines ahead.
conversion_step utf8_lines_to_sjis(std::string_view source, std::span<char> destination, bool source_ends);

// ---- Kept clusters ----

// Most bytes of one kept cluster; a longer cluster is kept in pieces.
constexpr std::size_t kept_cluster_bytes_max = 128;
// The kept codes: 17 bytes and five rows of 188 pairs (three of them the
// stand-ins, never given).
constexpr std::size_t kept_code_count = 17 + 5 * 188;
// Room for the bytes of the clusters kept at once.
constexpr std::size_t kept_store_size = 64 * 1024;

// Where a cluster that was not kept came from, for the report.
constexpr unsigned long text_place_elsewhere = ~0ul;  // the arguments or the layout file
struct text_place {
  unsigned long line = 0;  // line of the data file, from 1; 0: none yet
  long field = 0;          // item of the line, from 1
};

struct kept_clusters_record {
  bool keeping = false;    // clusters are kept: the output is UTF-8 or a PDF
  // For each kept code (its place, kept_place_of): where its bytes are in
  // store, and whether it stays for the whole run.
  struct entry {
    std::uint32_t offset = 0;
    std::uint8_t length = 0;  // 0: the code is free
    bool pinned = false;
    // A one-column cluster under a two-column code, once the one-column
    // codes are all in use: its bytes end in a blank that fills the second
    // column.
    bool padded = false;
  };
  std::array<entry, kept_code_count> entries{};
  std::array<std::uint16_t, 2048> slots{};  // hash of the bytes: place + 1, 0 for an empty slot
  std::array<char, kept_store_size> store{};
  std::size_t store_used = 0;
  std::size_t unpinned = 0;  // codes in use that do not stay for the run
  // What could not be kept, for the line on standard error.
  unsigned long replaced = 0;  // clusters written as "〓" or "?"
  unsigned long invalid = 0;   // invalid pieces of UTF-8, each written as "?"
  text_place first_replaced;
  text_place first_invalid;
};
extern kept_clusters_record kept_clusters;

// No cluster kept, nothing counted; keeping says whether the run keeps them.
void reset_kept_clusters(bool keeping = false);
// The clusters kept so far stay for the whole run (the headings, the title,
// literals and rules, set before the first record).
void pin_kept_clusters();
// Whether the codes should be given again before the next record: the
// clusters of the records read so far fill a good part of the room.
bool kept_clusters_want_room();
// Frees every code that is not pinned and does not stand in one of the
// texts of keep; the caller has written out every text that holds one.
void recycle_kept_clusters(std::span<const std::string_view> keep);
// The bytes kept for a kept code (lead * 256 + trail, or the byte), empty
// when none are.
std::string_view kept_cluster_bytes(unsigned code);

// Whether a code point is East Asian Width W or F (two columns wide).
bool is_wide_code_point(char32_t code_point);

// Whether the pair lead, trail reads in UTF-8 as a character of East Asian
// Width A (ambiguous), which most UTF-8 terminals draw one column wide: 306
// pairs of CP932 (※ ○ ● □ ■ △ → ← ①-⑳ Ⅰ № Greek, Cyrillic, box drawing).
// The user-defined area (0xF040-0xF9FC, the private use area in UTF-8) is
// not among them.
bool is_ambiguous_pair(unsigned char lead, unsigned char trail);

}  // namespace gridlay
