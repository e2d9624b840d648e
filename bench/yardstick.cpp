// yardstick: the least a program must do to print GRIDLAY's columns, as fast
// as this machine allows; bench/run reports gridlay's times as ratios to it.
// It is no part of gridlay and shares none of its code.
//
//   yardstick [--rule] [--wrap] FILE SPEC...
//   yardstick --copy FILE
//
// Every SPEC is a field as gridlay takes it: one that begins with a digit or
// "-" is a data field of that width (negative: right-aligned); any other SPEC
// is a literal ("!" first: one column of fill behind it). Without --wrap every
// data field is cut at its width, whatever letters follow. With --wrap a data
// field wraps unless its letter (the byte after the digits and minus signs)
// is C or c; a reduction level is passed over (no field is reduced). Of the
// arguments that begin with "/", /N (no trim), /R (forced-break characters,
// added), /V (overflow-break characters, replacing the eight of punctuation)
// and /I (the indent of a continuation line) count; every other one is passed
// over, so a layout's whole argument list can be given.
//
// The records are read as gridlay reads them: items separated by commas, a
// record spanning lines until it has one item for each data field, the rest
// of its last line ignored, double-quoted items with "" for a quote, a
// two-byte character never split (a lead byte before an LF stands alone),
// CR and NUL dropped, 0x1A ending the data,
// lines taken in pieces of 4095 bytes. Rows are filled and trimmed as gridlay
// fills and trims them, and end in CR LF; with --rule each row is followed by
// a line of the table's width in the rule character 0x86A2.
//
// A wrapped cell's lines: a line ends at a forced-break character (not
// shown), else at the last blank within the column (a space, or a full-width
// space where a character starts; the blank is dropped) or behind the last
// overflow-break character within it, whichever is later, else at the
// column's edge; a two-byte character, or a half-width kana with its voicing
// mark, is never split; an overflow-break character of two bytes that starts
// at the column's last byte hangs over the edge. The blanks after a break
// are skipped, and the rest goes on behind the indent (when no forced break
// ended the line and a quarter of the width is more than the indent), for 25
// lines at most. Leading spaces count toward the width and never break a
// line; spaces that fill the column are the line. A forced break across the
// edge still ends the line before the character, and the rest goes on.
//
// No reduction, headings, pages or groups, no /M, no debug lines and no UTF-8
// mode: this is the job of the columns and nothing more. Its output is
// gridlay's own on such a layout (tests/bench/yardstick_test.sh).
//
// --copy is the copy loop: the same reads and writes, every byte copied once
// into the output buffer and nothing else looked at; bench/run shows it beside
// cat as what memory allows.
//
// How: the data comes in blocks of 256 KiB. One pass over a block finds the
// line ends and the bytes 0x1A 64 bytes at a time (a vector compare a word,
// AVX-512 where the machine has it), 4 KiB at a time written out as a list
// without a branch a word, and takes the lines of each 4 KiB in turn. A
// line's items are found from bit masks of 64 bytes from the line's start,
// made only as far as the items the layout takes reach (commas, lead bytes,
// CR and NUL): the second bytes of two-byte characters come from the runs of
// lead bytes by one addition, so nothing walks back, and the separators are
// the commas that start a character. Each shown item is copied from the
// block straight into the row, which lies in the output buffer; the trim is
// looked at once a row, at its end. Every cell's first line stands at a
// fixed place in the row: a row starts as a copy of the blank row and each
// item is stored at its place (one masked store with AVX-512). A line with CR or NUL among its items,
// 0x1A, or a line longer than a piece goes through a byte-by-byte reader that
// follows the same rules. A wrapped line is found from masks of 64 bytes of
// its text too (the second bytes, the kana with their marks, where a blank
// or a break entry starts a unit): the first forced break, the last place to
// break, the unit across the edge; the tests of one kind (the candidates,
// the lead bytes) are put together as vectors before one mask is made of
// them, and a line of a column narrower than 64 bytes is one window without
// a loop. Rows are made at fixed places where no forced-break character is
// set; a row with a character hanging over a column's edge (which moves the
// cells behind it) is made the other way.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#if defined(__AVX2__) || defined(__AVX512BW__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using u8 = unsigned char;
using u64 = std::uint64_t;

constexpr std::size_t block_size = 256 * 1024;     // bytes read at once
constexpr std::size_t carry_max = 8 * 1024;        // an unfinished line moved to the next block
constexpr std::size_t slack = 192;                 // room behind a buffer for whole-vector reads and copies
constexpr std::size_t in_size = carry_max + block_size;
constexpr std::size_t piece_max = 4095;            // a line piece, as gridlay reads lines
constexpr std::size_t item_max = 2048;             // gridlay's longest item
constexpr std::size_t fields_max = 60;
constexpr std::size_t out_flush = 256 * 1024;      // output written when it holds this much
constexpr std::size_t row_lines_max = 25;          // lines of a row at most
constexpr std::size_t width_max = 256;             // the table's width at most
// A row: 25 lines of the table's width, each line one hanging byte wider at
// every cell, or a first line of items over their columns; its rule and line ends.
constexpr std::size_t row_max = 128 * 1024;
constexpr std::size_t window_count = piece_max / 64 + 2;  // 64-byte windows of a line
constexpr std::size_t indent_max = 64;                    // an indent is below a quarter of 256
constexpr std::size_t rest_room = item_max + 2 * indent_max + slack;  // a wrapped cell's rest
constexpr std::size_t breaks_max = 20;                    // entries of a break list

inline bool is_lead(u8 b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

// ---- The layout ----

struct field {
  std::size_t width = 0;         // magnitude
  bool right = false;            // right-aligned
  bool fill = true;              // filled to its width (all but the table's last field)
  bool cut = true;               // cut, not wrapped
  std::vector<u8> before;        // the literals between the previous data field and this one, filled
  std::ptrdiff_t before_keep = -1;  // the end of the last text of `before` that a trim keeps, or -1
};

// A data field as the row is made: the literals before it in a buffer of
// their own.
struct field_plan {
  std::size_t width = 0;
  bool right = false;
  bool fill = true;
  bool cut = true;
  bool plain_cut = true;         // cut, and no forced-break character is set
  std::size_t before_length = 0;
  std::ptrdiff_t before_keep = -1;
  const u8* before = nullptr;
  std::size_t blanks_before = 0;  // below the first line: the blanks of the fields before it
};

struct break_entry {
  u8 first = 0, second = 0;
  std::size_t length = 0;
};

struct layout {
  std::vector<field> data;       // one per data field, in order
  std::vector<u8> tail;          // the literals behind the last data field (the last one unfilled)
  std::ptrdiff_t tail_keep = -1;
  std::size_t tail_blanks = 0;   // below the first line: the tail's filled part
  int total_width = 0;
  bool rule = false;
  bool wrap = false;
  bool no_trim = false;
  long indent = 0;
  std::vector<break_entry> forced;
  std::vector<break_entry> overflow;
} lay;
std::size_t data_count = 0;
bool forced_any = false;     // a forced-break character is set
std::size_t all_blanks = 0;  // below the first line: the blanks of every data field and its literals
std::array<field_plan, fields_max> plan;  // lay.data where the row is made
// The literals before the data fields, one after the other (their widths add
// up to 256 at most), with room behind for whole-vector copies.
std::array<u8, width_max + slack> literal_pool;

// A test of where a set of break entries starts in 64 bytes: a first byte,
// alone or followed by a second byte from second to second + span.
struct match_op {
  u8 first = 0, second = 0, span = 0;
  bool pair = false;
};
// A set of tests: the first bytes of one-byte entries, and the pairs.
struct op_set {
  std::array<u8, breaks_max + 2> single{};
  std::size_t single_count = 0;
  std::array<match_op, breaks_max + 2> pair{};
  std::size_t pair_count = 0;
  bool empty() const { return single_count + pair_count == 0; }
};
op_set forced_ops;     // the forced-break entries
op_set candidate_ops;  // blanks and overflow-break entries: where a line may break
// The length of the overflow-break entry that starts a pair of bytes (first
// << 8 | second), or a byte that ends the text: 0 where none does.
std::array<u8, 65536> overflow_at_pair;
std::array<u8, 256> overflow_at_last;

// The tests for list, two-byte entries of one first byte and consecutive
// second bytes made one test.
void add_ops(op_set& set, const std::vector<break_entry>& list) {
  std::vector<match_op> ops;
  for (const break_entry& e : list) {
    if (e.length == 1) {
      ops.push_back({e.first, 0, 0, false});
      continue;
    }
    bool joined = false;
    for (match_op& o : ops) {
      if (!o.pair || o.first != e.first) continue;
      if (e.second >= o.second && e.second <= o.second + o.span) joined = true;
      else if (e.second == o.second + o.span + 1) o.span = static_cast<u8>(o.span + 1), joined = true;
      else if (e.second + 1 == o.second) o.second = e.second, o.span = static_cast<u8>(o.span + 1), joined = true;
      if (joined) break;
    }
    if (!joined) ops.push_back({e.first, e.second, 0, true});
  }
  for (const match_op& o : ops) {
    if (!o.pair) set.single[set.single_count++] = o.first;
    else set.pair[set.pair_count++] = o;
  }
}

int spec_number(const char* s) {
  long v = std::strtol(s, nullptr, 10);
  return static_cast<int>(static_cast<std::int16_t>(v));
}

// The end of what trimming keeps of text[0, n) when text starts at a
// character: spaces, and 0x81 0x40 where a character starts, come off the end.
std::size_t kept_end(const u8* text, std::size_t n) {
  std::size_t end = n;
  while (end > 0) {
    if (text[end - 1] == ' ') {
      --end;
      continue;
    }
    if (end >= 2 && text[end - 2] == 0x81 && text[end - 1] == 0x40) {
      std::size_t p = 0;  // is end - 2 where a character starts?
      while (p < end - 2) p += is_lead(text[p]) ? 2u : 1u;
      if (p == end - 2) {
        end -= 2;
        continue;
      }
    }
    break;
  }
  return end;
}

// kept_end, quick where the text ends in neither a space nor 0x40.
inline std::size_t kept_length(const u8* text, std::size_t n) {
  if (n == 0 || (text[n - 1] != ' ' && text[n - 1] != 0x40)) return n;
  return kept_end(text, n);
}

void add_literal(std::vector<u8>& to, std::ptrdiff_t& keep, std::string_view spec, bool fill) {
  std::string_view text = (!spec.empty() && spec[0] == '!') ? spec.substr(1) : spec;
  std::size_t start = to.size();
  to.insert(to.end(), text.begin(), text.end());
  std::size_t k = kept_end(to.data() + start, text.size());
  if (k > 0) keep = static_cast<std::ptrdiff_t>(start + k);
  if (fill) to.resize(start + spec.size(), ' ');
}

// The characters of a /R or /V parameter, appended to list.
void add_breaks(std::vector<break_entry>& list, std::string_view s) {
  for (std::size_t i = 0; i < s.size() && list.size() < breaks_max;) {
    const u8 b = static_cast<u8>(s[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (lead && i + 1 < s.size()) {
      const u8 t = static_cast<u8>(s[i + 1]);
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) list.push_back({b, t, 2});
      else list.push_back({b, 0, 1});
      i += 2;
    } else {
      list.push_back({b, 0, 1});
      ++i;
    }
  }
}

// Length of the first entry of list that matches at t[p], 0 when none does.
std::size_t match_break(const std::vector<break_entry>& list, const u8* t, std::size_t p, std::size_t n) {
  for (const break_entry& e : list) {
    if (e.first != t[p]) continue;
    if (e.length == 1) return 1;
    if (p + 1 < n && e.second == t[p + 1]) return 2;
  }
  return 0;
}

bool build_layout(std::span<char*> specs) {
  std::vector<const char*> fields;
  add_breaks(lay.overflow, ",.\xA4\xA1\x81\x41\x81\x42\x81\x43\x81\x44");
  for (char* a : specs) {
    if (a[0] != '/') {
      fields.push_back(a);
      continue;
    }
    const char letter = static_cast<char>(a[1] >= 'a' && a[1] <= 'z' ? a[1] - 'a' + 'A' : a[1]);
    const std::string_view parameter = a[1] != '\0' ? std::string_view(a + 2) : std::string_view();
    if (letter == 'N') lay.no_trim = true;
    if (letter == 'R') add_breaks(lay.forced, parameter);
    if (letter == 'V') {
      lay.overflow.clear();
      add_breaks(lay.overflow, parameter);
    }
    if (letter == 'I') lay.indent = std::max(0, spec_number(a + 2));
  }
  if (fields.size() > fields_max) return false;
  std::vector<u8> pending;
  std::ptrdiff_t pending_keep = -1;
  std::size_t pending_blanks = 0;  // the filled literals of pending
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::string_view s = fields[f];
    bool last = f + 1 == fields.size();
    if (!s.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-')) {
      field d;
      int w = spec_number(fields[f]);
      d.right = w < 0;
      d.width = static_cast<std::size_t>(w < 0 ? -w : w);
      d.fill = !last;
      std::size_t letter = s.find_first_not_of("0123456789-");
      d.cut = !lay.wrap || (letter != std::string_view::npos && (s[letter] == 'C' || s[letter] == 'c'));
      d.before = pending;
      d.before_keep = pending_keep;
      pending.clear();
      pending_keep = -1;
      pending_blanks = 0;
      lay.data.push_back(d);
      lay.total_width += static_cast<int>(d.width);
    } else {
      add_literal(pending, pending_keep, s, !last);
      if (!last) pending_blanks = pending.size();
      lay.total_width += static_cast<int>(s.size());
    }
  }
  lay.tail = pending;
  lay.tail_keep = pending_keep;
  lay.tail_blanks = pending_blanks;
  data_count = lay.data.size();
  if (data_count == 0 || lay.total_width > static_cast<int>(width_max)) return false;
  std::size_t pooled = 0, blanks = 0;
  for (std::size_t i = 0; i < data_count; ++i) {
    const field& d = lay.data[i];
    std::copy(d.before.begin(), d.before.end(), literal_pool.begin() + static_cast<std::ptrdiff_t>(pooled));
    plan[i] = {d.width, d.right, d.fill, d.cut, d.cut && lay.forced.empty(), d.before.size(), d.before_keep,
               literal_pool.data() + pooled, blanks};
    pooled += d.before.size();
    blanks += d.before.size() + (d.fill ? d.width : 0);
  }
  all_blanks = blanks;
  forced_any = !lay.forced.empty();
  add_ops(forced_ops, lay.forced);
  std::vector<break_entry> candidates{{' ', 0, 1}, {0x81, 0x40, 2}};
  candidates.insert(candidates.end(), lay.overflow.begin(), lay.overflow.end());
  add_ops(candidate_ops, candidates);
  for (std::size_t b = 0; b < (lay.wrap ? 256u : 0u); ++b) {
    const u8 one[1] = {static_cast<u8>(b)};
    overflow_at_last[b] = static_cast<u8>(match_break(lay.overflow, one, 0, 1));
    bool pairs = false;
    for (const break_entry& e : lay.overflow) pairs = pairs || (e.length == 2 && e.first == b);
    for (std::size_t c = 0; c < 256; ++c) {
      const u8 two[2] = {static_cast<u8>(b), static_cast<u8>(c)};
      overflow_at_pair[b << 8 | c] = pairs ? static_cast<u8>(match_break(lay.overflow, two, 0, 2)) : overflow_at_last[b];
    }
  }
  return true;
}

// ---- Output ----

alignas(64) std::array<u8, out_flush + row_max + slack> out_buf;
std::array<u8, width_max + 4 + slack> rule_line;  // CR LF, the rule, CR LF
std::size_t rule_length = 0;
std::size_t rule_from = 0;  // where rule_line starts for a row: 0 with the rule, the last CR LF without
bool plain_rows = false;    // no literal behind the last data field

void write_all(const u8* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(1, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::perror("yardstick: write");
      std::exit(1);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void flush_out(u8*& out) {
  write_all(out_buf.data(), static_cast<std::size_t>(out - out_buf.data()));
  out = out_buf.data();
}

inline void copy_short(u8* to, const u8* from, std::size_t n) {
  // The sources and the output have `slack` bytes behind them.
  if (n <= 32) {
#if defined(__AVX2__)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
#elif defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
#else
    std::memcpy(to, from, 32);
#endif
  } else {
    std::memcpy(to, from, n);
  }
}

inline void spaces(u8* to, std::size_t n) {
  if (n <= 32) {
#if defined(__AVX2__)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_set1_epi8(' '));
#elif defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi8(' '));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_set1_epi8(' '));
#else
    std::memset(to, ' ', 32);
#endif
  } else {
    std::memset(to, ' ', n);
  }
}

// ---- The wrap ----

// The result of a test of 64 bytes, one lane a byte: a mask where the
// machine has mask registers, else vectors, put together (and, or) before
// they are made a mask once.
#if defined(__AVX2__) && !defined(__AVX512BW__)
struct lanes {
  __m256i lo, hi;
};
inline lanes operator|(lanes a, lanes b) { return {_mm256_or_si256(a.lo, b.lo), _mm256_or_si256(a.hi, b.hi)}; }
inline lanes operator&(lanes a, lanes b) { return {_mm256_and_si256(a.lo, b.lo), _mm256_and_si256(a.hi, b.hi)}; }
inline lanes no_lanes() { return {_mm256_setzero_si256(), _mm256_setzero_si256()}; }
inline u64 bits(lanes a) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a.lo)) |
         static_cast<u64>(static_cast<std::uint32_t>(_mm256_movemask_epi8(a.hi))) << 32;
}
#else
using lanes = u64;
inline lanes no_lanes() { return 0; }
inline u64 bits(lanes a) { return a; }
#endif

// 64 bytes as a vector, for masks of their byte values.
struct vec64 {
#if defined(__AVX512BW__)
  __m512i v;
  explicit vec64(const u8* p) : v(_mm512_loadu_si512(p)) {}
  lanes eq(u8 c) const { return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(c))); }
  // Bytes from lo to lo + span.
  lanes in(u8 lo, u8 span) const {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                  _mm512_set1_epi8(static_cast<char>(span)));
  }
  // Lead bytes (0x80 to 0x9F, 0xE0 to 0xFF): flipped by 0x40, 0xA0 to 0xDF.
  lanes lead() const {
    return _mm512_cmple_epu8_mask(
        _mm512_sub_epi8(_mm512_xor_si512(v, _mm512_set1_epi8(0x40)), _mm512_set1_epi8(static_cast<char>(0xA0))),
        _mm512_set1_epi8(0x3F));
  }
#elif defined(__AVX2__)
  __m256i lo_half, hi_half;
  explicit vec64(const u8* p)
      : lo_half(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
        hi_half(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))) {}
  lanes eq(u8 c) const {
    const __m256i x = _mm256_set1_epi8(static_cast<char>(c));
    return {_mm256_cmpeq_epi8(lo_half, x), _mm256_cmpeq_epi8(hi_half, x)};
  }
  lanes in(u8 lo, u8 span) const {
    const __m256i l = _mm256_set1_epi8(static_cast<char>(lo)), s = _mm256_set1_epi8(static_cast<char>(span));
    auto one = [&](__m256i v) {
      const __m256i d = _mm256_sub_epi8(v, l);
      return _mm256_cmpeq_epi8(_mm256_min_epu8(d, s), d);
    };
    return {one(lo_half), one(hi_half)};
  }
  // Lead bytes flipped by 0x40 are -96 to -33.
  lanes lead() const {
    auto one = [](__m256i v) {
      const __m256i f = _mm256_xor_si256(v, _mm256_set1_epi8(0x40));
      return _mm256_and_si256(_mm256_cmpgt_epi8(f, _mm256_set1_epi8(-97)), _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), f));
    };
    return {one(lo_half), one(hi_half)};
  }
#else
  const u8* p;
  explicit vec64(const u8* q) : p(q) {}
  lanes eq(u8 c) const {
    u64 m = 0;
    for (unsigned i = 0; i < 64; ++i) m |= static_cast<u64>(p[i] == c) << i;
    return m;
  }
  lanes in(u8 lo, u8 span) const {
    u64 m = 0;
    for (unsigned i = 0; i < 64; ++i) m |= static_cast<u64>(static_cast<u8>(p[i] - lo) <= span) << i;
    return m;
  }
  lanes lead() const {
    u64 m = 0;
    for (unsigned i = 0; i < 64; ++i) m |= static_cast<u64>(is_lead(p[i])) << i;
    return m;
  }
#endif
};

// Where the tests of a set find an entry in 64 bytes: v at p, next at p + 1.
// The one-byte entries and the pairs are each put together as lanes first.
inline u64 matches(const op_set& ops, const vec64& v, const vec64& next, u64 pairs_fit) {
  lanes one = no_lanes(), two = no_lanes();
  for (std::size_t i = 0; i < ops.single_count; ++i) one = one | v.eq(ops.single[i]);
  for (std::size_t i = 0; i < ops.pair_count; ++i) {
    const match_op& o = ops.pair[i];
    two = two | (v.eq(o.first) & next.in(o.second, o.span));
  }
  u64 m = bits(one);
  if (ops.pair_count != 0) m |= bits(two) & pairs_fit;
  return m;
}

// One line of a wrapped (or, with forced breaks, cut) cell of width w from
// text t[0, n): the line is t[0, end); when `more`, the next line's text is
// `spaces` blanks and then t[resume, n).
struct line_break {
  std::size_t end = 0, resume = 0, spaces = 0;
  bool more = false;
};

// The units of the line are found from masks of 64 bytes at a time, as far
// as the column and its one byte over the edge reach: the second bytes of
// two-byte characters from the runs of lead bytes, the voicing marks that go
// with a half-width kana, and where a blank or a break entry starts a unit.
// The scan visits every unit from the first byte that is no space up to the
// edge; the line ends at the first forced break among them, else (wrapped)
// at the last blank or behind the last overflow-break character, else at the
// edge, one byte short of it where a two-byte unit crosses it.
// The usual line: wrapped, no forced-break character set, a column narrower
// than 64 bytes and a text wider than it (0 < w < 64, n > w). Its units are
// all in one window: next_line's scan without the carries and the loop.
[[gnu::always_inline]] inline line_break narrow_line(const u8* t, std::size_t n, std::size_t w) {
  line_break l;
  std::size_t start = 0;
  while (start < n && t[start] == ' ') ++start;
  if (start == n) start = 0;
  std::size_t p = w;  // spaces that fill the column are the line
  if (start < w) {
    constexpr u64 even_bits = 0x5555555555555555ULL;
    const vec64 v(t), next(t + 1);
    const u64 valid = n >= 64 ? ~u64{0} : (u64{1} << n) - 1;
    const u64 pairs_fit = n > 64 ? ~u64{0} : (u64{1} << (n - 1)) - 1;
    const u64 lead = bits(v.lead()) & valid;
    const u64 follows_lead = lead << 1;
    u64 even_runs = (lead & ~even_bits & ~follows_lead) + lead;
    const u64 second = (even_bits ^ (even_runs << 1)) & follows_lead;
    const u64 marks = (bits(v.in(0xB6, 0xCE - 0xB6) & next.in(0xDE, 1)) & ~second & pairs_fit) << 1;
    const u64 unit_second = (second | marks) & valid;
    const u64 visit = ~unit_second & (~u64{0} << start) & ((u64{1} << w) - 1);
    const u64 c = matches(candidate_ops, v, next, pairs_fit) & visit;
    if ((unit_second >> w) & 1) p = w - 1;  // a two-byte unit crosses the edge
    if (c != 0 && (w != 1 || p == 1)) {
      // Behind an overflow-break character that starts there, else before the blank.
      std::size_t candidate = 63 - static_cast<unsigned>(__builtin_clzll(c));
      candidate += candidate + 1 < n ? overflow_at_pair[static_cast<std::size_t>(t[candidate]) << 8 | t[candidate + 1]]
                                     : overflow_at_last[t[candidate]];
      p = candidate;
    }
  }
  l.end = p;
  l.more = w != 1 || p == 1;
  if (l.more) {
    std::size_t r = p;
    while (r < n && (t[r] == ' ' || (t[r] == 0x81 && r + 1 < n && t[r + 1] == 0x40))) r += t[r] == ' ' ? 1 : 2;
    l.resume = r;
    if (static_cast<long>(w / 4) > lay.indent) l.spaces = static_cast<std::size_t>(lay.indent);
    if (l.spaces + (n - r) == 0) l.more = false;
  }
  return l;
}

line_break next_line(const u8* t, std::size_t n, std::size_t w, bool cut) {
  line_break l;
  if (w == 0) return l;  // no text shows
  if (forced_ops.empty()) {
    if (n <= w) {  // the whole text fits
      l.end = n;
      return l;
    }
    if (!cut && w < 64) return narrow_line(t, n, w);
  }
  std::size_t start = 0;
  while (start < n && t[start] == ' ') ++start;
  if (start == n) start = 0;
  std::size_t p;
  std::size_t candidate = 0;
  bool has_candidate = false, forced = false;
  std::size_t forced_at = 0;
  if (start >= w) {
    p = w;  // spaces that fill the column are the line
  } else {
    constexpr u64 even_bits = 0x5555555555555555ULL;
    const std::size_t reach = std::min(n, w + 1);   // the bytes that can matter
    const std::size_t visit_end = std::min(n, w);   // units starting before it are visited
    u64 carried_second = 0, carried_mark = 0;
    p = visit_end;  // where the scan ends, unless a forced break or a unit across the edge ends it
    for (std::size_t k = 0; 64 * k < reach; ++k) {
      const std::size_t from = 64 * k;
      const vec64 v(t + from), next(t + from + 1);
      const u64 valid = n - from >= 64 ? ~u64{0} : (u64{1} << (n - from)) - 1;
      const u64 pairs_fit = n - from > 64 ? ~u64{0} : (u64{1} << (n - from - 1)) - 1;  // a byte after it in the text
      const u64 lead_bits = bits(v.lead()) & valid;
      const u64 lead = lead_bits & ~carried_second;
      const u64 follows_lead = (lead << 1) | carried_second;
      const u64 odd_starts = lead & ~even_bits & ~follows_lead;
      u64 even_runs;
      carried_second = __builtin_add_overflow(odd_starts, lead, &even_runs) ? 1 : 0;
      const u64 second = (even_bits ^ (even_runs << 1)) & follows_lead;
      // A kana that starts a unit and takes the mark after it.
      const u64 kana_pairs = bits(v.in(0xB6, 0xCE - 0xB6) & next.in(0xDE, 1)) & ~second & pairs_fit;
      const u64 marks = (kana_pairs << 1) | carried_mark;
      carried_mark = kana_pairs >> 63;
      const u64 unit_second = (second | marks) & valid;
      // Lead bytes that end the text are units of one byte: their next byte
      // is no second byte of the text.
      const u64 starts = ~unit_second & valid;
      const u64 visit = starts & (from + 64 <= start ? 0 : ~u64{0} << (start > from ? start - from : 0)) &
                        (visit_end >= from + 64 ? ~u64{0} : visit_end > from ? (u64{1} << (visit_end - from)) - 1 : 0);
      if (!forced_ops.empty()) {
        const u64 f = matches(forced_ops, v, next, pairs_fit) & visit;
        if (f != 0) {
          forced = true;
          forced_at = from + static_cast<unsigned>(__builtin_ctzll(f));
          p = forced_at + match_break(lay.forced, t, forced_at, n);
          const u64 before = (u64{1} << (forced_at - from)) - 1;
          if (!cut) {
            const u64 c = matches(candidate_ops, v, next, pairs_fit) & visit & before;
            if (c != 0) {
              candidate = from + 63 - static_cast<unsigned>(__builtin_clzll(c));
              has_candidate = true;
            }
          }
          break;
        }
      }
      if (!cut) {
        const u64 c = matches(candidate_ops, v, next, pairs_fit) & visit;
        if (c != 0) {
          candidate = from + 63 - static_cast<unsigned>(__builtin_clzll(c));
          has_candidate = true;
        }
      }
      // A two-byte unit that starts at w - 1 crosses the edge.
      if (n > w && w >= from && w < from + 64 && ((unit_second >> (w - from)) & 1) != 0) p = w - 1;
    }
    if (has_candidate && !cut) {
      // Behind an overflow-break character that starts there, else before the blank.
      candidate += candidate + 1 < n ? overflow_at_pair[static_cast<std::size_t>(t[candidate]) << 8 | t[candidate + 1]]
                                     : overflow_at_last[t[candidate]];
    }
  }
  l.more = !cut && (w != 1 || p == 1 || forced) && (n > w || forced);
  if (forced) {
    l.end = forced_at;
  } else if (l.more && has_candidate) {
    l.end = p = candidate;
  } else {
    l.end = p;
  }
  if (l.more) {
    std::size_t r = p;
    while (r < n && (t[r] == ' ' || (t[r] == 0x81 && r + 1 < n && t[r + 1] == 0x40))) r += t[r] == ' ' ? 1 : 2;
    l.resume = r;
    if (!forced && static_cast<long>(w / 4) > lay.indent) l.spaces = static_cast<std::size_t>(lay.indent);
    if (l.spaces + (n - r) == 0) l.more = false;
  }
  return l;
}

// ---- The row in hand ----

// A wrapped cell that goes on below the first line: its field and the text
// of its next line, in a room of its own.
struct tall_cell {
  std::size_t field = 0;
  u8* text = nullptr;
  std::size_t length = 0;
  std::size_t lines = 1;  // lines laid out so far
};
std::array<std::array<u8, rest_room>, fields_max> rests;  // the rooms, one a field
std::array<tall_cell, fields_max> tall;
std::size_t tall_count = 0;  // entries of tall in use

// Kept in locals while a block's lines are taken (stores through the bytes
// of the row could otherwise be stores to any of them).
struct row_state {
  u8* out;                 // the end of the output so far
  u8* start;               // where the row in hand starts
  std::size_t item = 0;    // items of the record taken so far
} row{out_buf.data(), out_buf.data()};

std::array<u8, width_max + slack> aligned;     // a right-aligned text that a forced break may split
std::array<u8*, fields_max> cell_at;           // each cell's text on the first line
std::array<std::size_t, fields_max> cell_len;  // its length there

// Where a cut at `width` ends text[0, n), n > width: a unit of two bytes
// (a two-byte character, a half-width kana with its voicing mark) that starts
// at width - 1 goes with the rest. `second` tells whether a byte of the text
// is the second byte of a two-byte character.
template <class second_fn>
inline std::size_t cut_end(const u8* text, std::size_t width, second_fn second) {
  if (width == 0) return 0;
  if (second(width)) return width - 1;
  u8 b = text[width];
  if ((b == 0xDE || b == 0xDF) && text[width - 1] >= 0xB6 && text[width - 1] <= 0xCE && !second(width - 1))
    return width - 1;
  return width;
}

// The second bytes of two-byte characters in text[0, width], found from its start.
struct seconds_from_start {
  std::array<bool, width_max + 2> second{};
  seconds_from_start(const u8* text, std::size_t width) {
    for (std::size_t p = 0; p < width;) {
      if (is_lead(text[p])) {
        second[p + 1] = true;
        p += 2;
      } else {
        ++p;
      }
    }
  }
  bool operator()(std::size_t i) const { return second[i]; }
};

// The cell of data field i, text[0, n), goes on below its first line l:
// the rest of its text is kept in the field's room.
inline void keep_rest(std::size_t i, const u8* text, std::size_t n, const line_break& l) {
  tall_cell& t = tall[tall_count++];
  t.field = i;
  t.text = rests[i].data() + indent_max;
  t.length = l.spaces + (n - l.resume);
  if (l.spaces != 0) std::memset(t.text, ' ', l.spaces);
  std::memcpy(t.text + l.spaces, text + l.resume, n - l.resume);
  t.lines = 1;
}

// The first line of the wrapped cell of data field i (or of a cut one, with
// forced breaks), its text text[0, n), written at cell; returns its length.
// A cell that goes on keeps the rest of its text for the lines below.
[[gnu::noinline]] std::size_t wrapped_first_line(u8* cell, std::size_t i, const u8* text, std::size_t n) {
  const field_plan& d = plan[i];
  const std::size_t w = d.width;
  if (d.right && n < w) {  // aligned before it is wrapped
    spaces(aligned.data(), w - n);
    std::memcpy(aligned.data() + (w - n), text, n);
    text = aligned.data();
    n = w;
  }
  const line_break l = next_line(text, n, w, d.cut);
  copy_short(cell, text, l.end);
  if (l.more) keep_rest(i, text, n, l);
  return l.end;
}

// Item i of the record, its text text[0, n), goes into the row at out.
// `second` answers for the bytes of the text up to its cut. Inlined where
// the items are taken: out stays in a register.
template <class second_fn>
[[gnu::always_inline]] inline void put_item(u8*& out, std::size_t i, const u8* text, std::size_t n, second_fn second) {
  const field_plan& d = plan[i];
  const std::size_t w = d.width;
  const std::size_t before_length = d.before_length;
  const bool right = d.right, fill = d.fill;
  if (before_length != 0) copy_short(out, d.before, before_length);
  u8* cell = out + before_length;
  std::size_t shown;
  if (n <= w && (n == 0 || !forced_any)) {
    if (right && n < w) {
      spaces(cell, w - n);
      copy_short(cell + (w - n), text, n);
      shown = w;
    } else {
      copy_short(cell, text, n);
      shown = n;
    }
  } else if (d.plain_cut) {
    shown = cut_end(text, w, second);
    copy_short(cell, text, shown);
  } else {
    shown = wrapped_first_line(cell, i, text, n);
  }
  cell_at[i] = cell;
  cell_len[i] = shown;
  if (fill && shown < w) {
    spaces(cell + shown, w - shown);
    out = cell + w;
  } else {
    out = cell + shown;
  }
}

// The end of what the trim keeps of the first line [r.start, end), where its
// last byte may be a blank: from the right, the first text of a literal or a
// cell that keeps something.
u8* trimmed_first_line(const row_state& r, u8* end) {
  if (lay.tail_keep >= 0) return end - lay.tail.size() + static_cast<std::size_t>(lay.tail_keep);
  for (std::size_t i = data_count; i-- > 0;) {
    if (std::size_t k = kept_end(cell_at[i], cell_len[i]); k > 0) return cell_at[i] + k;
    if (plan[i].before_keep >= 0)
      return cell_at[i] - plan[i].before_length + static_cast<std::size_t>(plan[i].before_keep);
  }
  return r.start;
}

// The lines below the first of a row whose wrapped cells go on, written from
// out on; returns the end. `printed`: whether a line of the row was written.
u8* lines_below(u8* out, bool printed) {
  for (std::size_t line = 1; line < row_lines_max && tall_count > 0; ++line) {
    u8* const line_start = out + (printed ? 2 : 0);  // room for the line end before it
    u8* at = line_start;
    u8* keep = line_start;
    std::size_t blanks = 0;  // blanks owed before the next text
    std::size_t next = 0;    // the first field whose blanks are not yet counted
    std::size_t kept_tall = 0;
    for (std::size_t k = 0; k < tall_count; ++k) {
      tall_cell& t = tall[k];
      const field_plan& d = plan[t.field];
      const line_break l = next_line(t.text, t.length, d.width, false);
      blanks += d.blanks_before - (next < data_count ? plan[next].blanks_before : all_blanks) + d.before_length;
      next = t.field + 1;
      if (l.end > 0) {
        spaces(at, blanks);
        at += blanks;
        blanks = 0;
        copy_short(at, t.text, l.end);
        const std::size_t k_end = lay.no_trim ? l.end : kept_length(t.text, l.end);
        if (k_end > 0) keep = at + k_end;
        at += l.end;
      }
      if (d.fill && l.end < d.width) blanks += d.width - l.end;
      // The next line's text.
      if (l.more && t.lines + 1 < row_lines_max) {
        std::size_t rest = t.length - l.resume;
        if (l.resume >= l.spaces) {
          t.text += l.resume - l.spaces;
        } else {
          u8* room = rests[t.field].data() + indent_max;
          std::memmove(room + l.spaces, t.text + l.resume, rest);
          t.text = room;
        }
        if (l.spaces != 0) std::memset(t.text, ' ', l.spaces);
        t.length = l.spaces + rest;
        ++t.lines;
        tall[kept_tall++] = t;
      }
    }
    if (lay.no_trim) {
      // Untrimmed: every field filled but the last, whose text is the line's end.
      blanks += all_blanks - (next < data_count ? plan[next].blanks_before : all_blanks) + lay.tail_blanks;
      if (at != line_start || blanks > 0) {
        std::memset(at, ' ', blanks);
        keep = at + blanks;
      }
    }
    tall_count = kept_tall;
    if (keep != line_start) {
      if (printed) {
        out[0] = '\r';
        out[1] = '\n';
      }
      out = keep;
      printed = true;
    }
  }
  tall_count = 0;
  return out;
}

// The record has all its items: the row is trimmed and ended, or dropped when
// nothing of it is left after the trim.
inline void end_record(row_state& r) {
  u8* out = r.out;
  if (!lay.tail.empty()) {
    std::memcpy(out, lay.tail.data(), lay.tail.size());
    out += lay.tail.size();
  }
  if (!lay.no_trim && out != r.start && (out[-1] == ' ' || out[-1] == 0x40)) out = trimmed_first_line(r, out);
  if (tall_count > 0) out = lines_below(out, out != r.start);
  if (out != r.start) {
    std::memcpy(out, rule_line.data() + rule_from, rule_length - rule_from);
    out += rule_length - rule_from;
    if (static_cast<std::size_t>(out - out_buf.data()) >= out_flush) flush_out(out);
  }
  r.item = 0;
  r.start = r.out = out;
}

// ---- The careful way: one line piece, byte by byte ----

std::array<u8, piece_max + 1 + slack> piece;
std::size_t piece_length = 0;
std::array<u8, piece_max + 1 + slack> work;
bool data_ended = false;

// An item over 2048 bytes ends the run; the rows before the one in hand,
// which starts at row_start, stay written.
[[noreturn]] void item_too_long(u8* row_start) {
  flush_out(row_start);
  std::fputs("yardstick: an item is longer than 2048 bytes\n", stderr);
  std::exit(1);
}

void take_piece() {
  const u8* p = piece.data();
  std::size_t end = piece_length, c = 0;
  // An LF is never a second byte: a lead byte before it stands alone.
  auto pair_at = [&](std::size_t i) { return is_lead(p[i]) && i + 1 < end && p[i + 1] != '\n'; };
  while (row.item < data_count) {
    std::size_t n = 0;
    if (c < end && p[c] == '"') {
      while (c < end && p[c] == '"') {
        ++c;
        while (c < end && p[c] != '"' && p[c] != '\n') {
          if (pair_at(c)) work[n++] = p[c++];
          work[n++] = p[c++];
        }
        if (c < end) ++c;
        if (c < end && p[c] == '"') work[n++] = '"';
        else break;
      }
      while (c < end && p[c] != ',' && p[c] != '\n') c += pair_at(c) ? 2u : 1u;
    } else {
      while (c < end && p[c] != ',' && p[c] != '\n') {
        if (pair_at(c)) work[n++] = p[c++];
        work[n++] = p[c++];
      }
    }
    if (n > item_max) item_too_long(row.start);
    std::size_t shown_max = std::min<std::size_t>(n, width_max + 1);
    put_item(row.out, row.item++, work.data(), n, seconds_from_start(work.data(), shown_max - (shown_max > 0 ? 1 : 0)));
    if (c < end && (p[c] == ',' || p[c] == '\n')) ++c;
    if (row.item == data_count) {
      end_record(row);
      break;
    }
    if (c >= end) break;
  }
  piece_length = 0;
}

// Feeds bytes of the data the careful way; returns how many it took: up to
// and with the first LF, or all of them.
std::size_t feed_carefully(const u8* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    u8 b = p[i];
    if (b == 0x1A) {
      data_ended = true;
      return n;
    }
    if (b == '\r' || b == 0) continue;
    piece[piece_length++] = b;
    if (b == '\n') {
      take_piece();
      return i + 1;
    }
    if (piece_length == piece_max) take_piece();
  }
  return n;
}

// ---- The fast way: masks of a line ----

alignas(64) std::array<u8, in_size + slack> in_buf;

// The line ends and the bytes 0x1A of 64 bytes at p (aligned).
struct end_bits {
  u64 lf, sub;
};
inline end_bits lf_bits(const u8* p) {
#if defined(__AVX512BW__)
  const __m512i v = _mm512_load_si512(p);
  return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')), _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x1A))};
#elif defined(__AVX2__)
  const __m256i v0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i v1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i lf = _mm256_set1_epi8('\n'), sub = _mm256_set1_epi8(0x1A);
  return {bits(lanes{_mm256_cmpeq_epi8(v0, lf), _mm256_cmpeq_epi8(v1, lf)}),
          bits(lanes{_mm256_cmpeq_epi8(v0, sub), _mm256_cmpeq_epi8(v1, sub)})};
#elif defined(__SSE2__)
  end_bits m{0, 0};
  for (unsigned q = 0; q < 4; ++q) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    m.lf |= static_cast<u64>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))) << (16 * q);
    m.sub |= static_cast<u64>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A))))) << (16 * q);
  }
  return m;
#else
  end_bits m{0, 0};
  for (unsigned i = 0; i < 64; ++i) {
    m.lf |= static_cast<u64>(p[i] == '\n') << i;
    m.sub |= static_cast<u64>(p[i] == 0x1A) << i;
  }
  return m;
#endif
}

struct window_bits {
  u64 comma, lead, odd;  // odd: CR and NUL
};

// The byte classes of 64 bytes at p (not aligned).
inline window_bits classify(const u8* p) {
  window_bits m;
#if defined(__AVX512BW__)
  const __m512i v = _mm512_loadu_si512(p);
  m.comma = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(','));
  m.lead = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(0x80))), _mm512_set1_epi8(0x20)) |
           _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xE0)));
  m.odd = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512()) | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
#elif defined(__AVX2__)
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i comma = _mm256_set1_epi8(',');
  // Lead bytes (0x80 to 0x9F, 0xE0 to 0xFF) flipped by 0x40 are -96 to -33.
  auto lead = [](__m256i v) {
    const __m256i f = _mm256_xor_si256(v, _mm256_set1_epi8(0x40));
    return _mm256_and_si256(_mm256_cmpgt_epi8(f, _mm256_set1_epi8(-97)), _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), f));
  };
  auto odd = [](__m256i v) {
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')));
  };
  m.comma = bits(lanes{_mm256_cmpeq_epi8(v0, comma), _mm256_cmpeq_epi8(v1, comma)});
  m.lead = bits(lanes{lead(v0), lead(v1)});
  m.odd = bits(lanes{odd(v0), odd(v1)});
#elif defined(__SSE2__)
  m = {};
  for (unsigned q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    auto bits = [](__m128i x) { return static_cast<u64>(static_cast<unsigned>(_mm_movemask_epi8(x))); };
    const __m128i f = _mm_xor_si128(v, _mm_set1_epi8(0x40));
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(f, _mm_set1_epi8(-97)), _mm_cmplt_epi8(f, _mm_set1_epi8(-32)));
    const __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    const unsigned shift = 16 * q;
    m.comma |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(','))) << shift;
    m.lead |= bits(lead) << shift;
    m.odd |= bits(odd) << shift;
  }
#else
  m = {};
  for (unsigned i = 0; i < 64; ++i) {
    const u64 bit = u64{1} << i;
    const u8 b = p[i];
    if (b == ',') m.comma |= bit;
    if (is_lead(b)) m.lead |= bit;
    if (b == 0 || b == '\r') m.odd |= bit;
  }
#endif
  return m;
}

// The masks of one line, made 64 bytes at a time from its start as far as
// the items taken reach. Position `limit` (the CR before the LF, or the LF)
// ends the last item; the separators are the commas that start a character,
// and the limit.
struct line_masks {
  const u8* base = nullptr;
  std::size_t limit = 0;
  std::size_t made = 0;        // windows made
  u64 carried_second = 0;      // the next window's first byte is a second byte
  bool odd = false;            // a CR or NUL among the bytes looked at
  std::array<u64, window_count> second;

  void start(const u8* line, std::size_t n) {
    base = line;
    limit = n;
    made = 0;
    carried_second = 0;
    odd = false;
  }
  // Makes the next window; returns its separators.
  [[gnu::always_inline]] u64 make() {
    constexpr u64 even_bits = 0x5555555555555555ULL;
    const std::size_t k = made++;
    const window_bits m = classify(base + 64 * k);
    // Second bytes: in each run of lead bytes that starts a character, every
    // byte at an odd distance from the run's start, and the byte after a run
    // of odd length. A run starting on an odd bit, added to the run, carries
    // to the run's end; the carries tell the runs by the parity of their start.
    const u64 lead = m.lead & ~carried_second;
    const u64 follows_lead = (lead << 1) | carried_second;
    const u64 odd_starts = lead & ~even_bits & ~follows_lead;
    u64 even_runs;
    carried_second = __builtin_add_overflow(odd_starts, lead, &even_runs) ? 1 : 0;
    const u64 sec = (even_bits ^ (even_runs << 1)) & follows_lead;
    second[k] = sec;
    const std::size_t from = 64 * k;
    if (limit >= from + 64) {
      odd |= m.odd != 0;
      return m.comma & ~sec;
    }
    const u64 below_limit = (u64{1} << (limit - from)) - 1;
    odd |= (m.odd & below_limit) != 0;
    return (m.comma & ~sec & below_limit) | (u64{1} << (limit - from));
  }
  // Whether byte i of the line, in a window made, is a second byte.
  bool second_at(std::size_t i) const { return (second[i / 64] >> (i % 64)) & 1; }
};
line_masks masks;

// A line in_buf[s, s + n) and its line end, no longer than a piece, without
// 0x1A; n stops before a CR right before the LF. False, with nothing taken
// for good, where the line needs the careful way.
inline bool take_line(row_state& r, std::size_t s, std::size_t n) {
  const u8* p = in_buf.data() + s;
  line_masks& m = masks;
  m.start(p, n);
  u8* out = r.out;
  std::size_t item = r.item;
  std::size_t c = 0;     // where the item starts
  std::size_t at = 0;    // where the window of `bits` starts
  u64 bits = m.make();   // the separators at or after c in that window
  while (true) {
    std::size_t from = c, end = 0;  // the item's text
    if (p[c] == '"') {
      // A quoted text, read in place unless it holds a doubled quote.
      from = c + 1;
      std::size_t q = from, k = 0;
      bool in_place = true;
      bool line_done = false;
      while (true) {
        while (q < n && p[q] != '"') {
          const std::size_t unit = is_lead(p[q]) && q + 1 < n ? 2 : 1;  // one before the line end stands alone
          if (!in_place) {
            std::memcpy(work.data() + k, p + q, unit);
            k += unit;
          }
          q += unit;
        }
        if (q >= n) {  // no closing quote: the text ends with the line
          line_done = true;
          break;
        }
        if (p[q + 1] != '"') {
          ++q;  // past the closing quote
          break;
        }
        if (in_place) {
          k = q - from;
          std::memcpy(work.data(), p + from, k);
          in_place = false;
        }
        work[k++] = '"';
        q += 2;
      }
      end = line_done ? n : q - 1;
      // The separators from q on.
      while (at + 64 <= q) {
        at += 64;
        bits = m.make();
      }
      bits &= ~u64{0} << (q - at);
      if (!in_place) {
        while (bits == 0) {
          at += 64;
          bits = m.make();
        }
        const std::size_t e = at + static_cast<unsigned>(__builtin_ctzll(bits));
        bits &= bits - 1;
        if (m.odd) return false;
        if (k > item_max) item_too_long(r.start);
        const std::size_t shown_max = std::min<std::size_t>(k, width_max + 1);
        put_item(out, item, work.data(), k, seconds_from_start(work.data(), shown_max - (shown_max > 0 ? 1 : 0)));
        if (++item == data_count) break;
        if (e == n) break;
        c = e + 1;
        continue;
      }
    }
    while (bits == 0) {
      at += 64;
      bits = m.make();
    }
    const std::size_t e = at + static_cast<unsigned>(__builtin_ctzll(bits));  // the separator
    bits &= bits - 1;
    if (m.odd) return false;  // CR or NUL bytes, which the careful way drops
    if (from == c) end = e;
    if (end - from > item_max) item_too_long(r.start);
    put_item(out, item, p + from, end - from, [from, &m](std::size_t i) { return m.second_at(from + i); });
    if (++item == data_count) break;
    if (e == n) break;  // past the line end: the record goes on with the next line
    c = e + 1;
  }
  r.out = out;
  r.item = item;
  if (item == data_count) {
    // A row of one line that keeps all its bytes, the usual case, ends here.
    if (plain_rows && tall_count == 0 && out != r.start && (lay.no_trim || (out[-1] != ' ' && out[-1] != 0x40))) {
      copy_short(out, rule_line.data() + rule_from, rule_length - rule_from);
      out += rule_length - rule_from;
      if (static_cast<std::size_t>(out - out_buf.data()) >= out_flush) flush_out(out);
      r.item = 0;
      r.start = r.out = out;
    } else {
      end_record(r);
    }
  }
  return true;
}

// ---- Rows at fixed places ----
//
// Every field but the last fills its width, so each cell's first line
// stands at the same place in every row, unless a character hangs over an
// edge or a forced break (which may end a line anywhere) is set. A row starts as a copy of
// the layout's blank row (its literals between spaces), and each item is
// stored at its place: with AVX-512 in one masked store of its bytes, without
// it as a store of 32 bytes and the blank row's bytes put back behind them
// (the next cell is stored after that). Nothing follows a chain of stores
// through the row; the trim is looked at at the row's end.

struct fixed_field {
  std::uint32_t at = 0;     // the cell's place in the row
  std::uint32_t width = 0;
  bool right = false;
  bool cut = true;
};
bool fixed_rows = false;  // no forced-break character is set
std::array<fixed_field, fields_max> fixed_plan;
std::size_t blank_words = 0;  // 64-byte words of blank_row a row starts from
std::size_t fixed_tail = 0;   // where the literals behind the last data field start
alignas(64) std::array<u8, width_max + 64 + slack> blank_row;

// The blank row of the layout: literals at their places, spaces elsewhere.
void build_fixed_rows() {
  fixed_rows = !forced_any;
  std::fill(blank_row.begin(), blank_row.end(), ' ');
  std::size_t at = 0;
  for (std::size_t i = 0; i < data_count; ++i) {
    const field_plan& d = plan[i];
    std::copy(d.before, d.before + d.before_length, blank_row.begin() + static_cast<std::ptrdiff_t>(at));
    at += d.before_length;
    fixed_plan[i] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(d.width), d.right, d.cut};
    at += d.width;
  }
  blank_words = (at + 63) / 64;
  fixed_tail = at;
}

// Text t[0, n) stored at to, where the blank row's bytes from `blank` stand
// behind it; what a wider store wrote past the text is the blank row again.
[[gnu::always_inline]] inline void store_at(u8* to, const u8* blank, const u8* t, std::size_t n) {
#if defined(__AVX512BW__)
  if (n <= 64) {
    _mm512_mask_storeu_epi8(to, _bzhi_u64(~u64{0}, static_cast<unsigned>(n)), _mm512_loadu_si512(t));
    return;
  }
  std::memcpy(to, t, n);
#else
  copy_short(to, t, n);
  copy_short(to + n, blank + n, 32);
#endif
  (void)blank;
}

// take_line for rows at fixed places, a line that starts a record and holds
// all of it: false, with nothing taken but the rests of wrapped cells, where
// take_line must read it (a doubled quote, too few items, CR or NUL, a row
// the trim would shorten, a character over an edge). A wrapped cell's lines
// below the first follow as in end_record.
// The first quote at or after `from` (where a character starts) in p[0, n)
// that is no second byte, or n. With vectors, from a mask of the 64 bytes at
// from; a quote further on is looked for byte by byte.
inline std::size_t closing_quote(const u8* p, std::size_t from, std::size_t n) {
#if defined(__AVX2__)
  constexpr u64 even_bits = 0x5555555555555555ULL;
  const vec64 v(p + from);
  const u64 lead = bits(v.lead());
  const u64 follows_lead = lead << 1;
  const u64 second = (even_bits ^ (((lead & ~even_bits & ~follows_lead) + lead) << 1)) & follows_lead;
  u64 quotes = bits(v.eq('"')) & ~second;
  if (n - from < 64) quotes &= (u64{1} << (n - from)) - 1;
  if (quotes != 0) return from + static_cast<unsigned>(__builtin_ctzll(quotes));
  if (n - from <= 64) return n;
#endif
  std::size_t q = from;
  while (q < n && p[q] != '"') q += is_lead(p[q]) && q + 1 < n ? 2u : 1u;
  return std::min(q, n);
}

// `wrapping`: some column wraps (else the tests of wrapped cells are left out).
template <bool wrapping>
inline bool take_fixed_line(row_state& r, std::size_t s, std::size_t n) {
  const u8* p = in_buf.data() + s;
  line_masks& m = masks;
  m.start(p, n);
  u8* const row_at = r.out;
  for (std::size_t k = 0; k < blank_words; ++k) copy_short(row_at + 64 * k, blank_row.data() + 64 * k, 64);
  std::size_t c = 0;    // where the item starts
  std::size_t at = 0;   // where the window of `bits` starts
  u64 bits = m.make();  // the separators at or after c in that window
  u8* out = row_at;
  for (std::size_t item = 0;; ++item) {
    std::size_t from = c, end = 0;
    if (p[c] == '"') {
      // A quoted text without a doubled quote, closed before a separator.
      from = c + 1;
      const std::size_t q = closing_quote(p, from, n);
      if (q >= n || p[q + 1] == '"') return false;
      end = q;
      while (at + 64 <= q) {
        at += 64;
        bits = m.make();
      }
      bits &= ~u64{0} << (q - at);
    }
    while (bits == 0) {
      at += 64;
      bits = m.make();
    }
    const std::size_t e = at + static_cast<unsigned>(__builtin_ctzll(bits));  // the separator
    bits &= bits - 1;
    if (from == c) end = e;
    const std::size_t len = end - from;
    if (len > item_max) return false;
    const fixed_field f = fixed_plan[item];
    const u8* text = p + from;
    std::size_t place = f.at, shown = len;
    if (len > f.width && (!wrapping || f.cut)) {
      shown = cut_end(text, f.width, [from, &m](std::size_t i) { return m.second_at(from + i); });
    } else if (wrapping && len > f.width) {
      const line_break l = next_line(text, len, f.width, false);
      if (l.end > f.width) return false;  // a character hangs over the edge: the cells behind move
      shown = l.end;
      if (l.more && lay.indent == 0) {
        // Without an indent the lines below are read where the text lies in
        // the block: nothing writes there.
        tall[tall_count++] = {item, const_cast<u8*>(text + l.resume), len - l.resume, 1};
      } else if (l.more) {
        keep_rest(item, text, len, l);
      }
    } else if (f.right) {
      place += f.width - len;
    }
    store_at(row_at + place, blank_row.data() + place, text, shown);
    if (item + 1 == data_count) {
      out = row_at + place + shown;
      break;
    }
    if (e == n) return false;  // the record goes on with the next line
    c = e + 1;
  }
  if (m.odd) return false;  // CR or NUL bytes, which the careful way drops
  if (!lay.tail.empty()) {
    out = row_at + fixed_tail;  // the last cell filled: literals follow it
    std::memcpy(out, lay.tail.data(), lay.tail.size());
    out += lay.tail.size();
  }
  if (out == row_at || (!lay.no_trim && (out[-1] == ' ' || out[-1] == 0x40))) return false;
  if (wrapping && tall_count > 0) out = lines_below(out, true);
  copy_short(out, rule_line.data() + rule_from, rule_length - rule_from);
  out += rule_length - rule_from;
  if (static_cast<std::size_t>(out - out_buf.data()) >= out_flush) flush_out(out);
  r.start = r.out = out;
  return true;
}

// take_fixed_line where columns wrap: the rests it kept are dropped when it
// leaves the line to take_line.
[[gnu::noinline]] bool take_wrapped_fixed_line(row_state& r, std::size_t s, std::size_t n) {
  if (take_fixed_line<true>(r, s, n)) return true;
  tall_count = 0;
  return false;
}

// The line ends of a stretch of a block, one after the other: the words of
// a stretch are looked at first, each word's LFs written out without a
// branch (two at once; more only where lines are shorter than 32 bytes), so
// that the loop over the lines does not stop to guess at every word.
constexpr std::size_t stretch_words = 64;
std::array<std::uint32_t, 64 * stretch_words + 2> line_ends;

// Takes every whole line of in_buf[start, valid); returns where the rest begins.
std::size_t take_block(std::size_t valid, std::size_t start) {
  std::memset(in_buf.data() + valid, 0, 64);  // what follows the data is no line end
  std::size_t sub_at = valid;  // the first 0x1A found
  row_state r = row;
  std::size_t s = start;
  const std::size_t words = (valid + 63) / 64;
  for (std::size_t w0 = start / 64; w0 < words; w0 += stretch_words) {
    const std::size_t w_end = std::min(words, w0 + stretch_words);
    std::uint32_t* e = line_ends.data();
    for (std::size_t w = w0; w < w_end; ++w) {
      const end_bits found = lf_bits(in_buf.data() + 64 * w);
      u64 lfs = found.lf;
      if (64 * w < start) lfs &= ~u64{0} << (start - 64 * w);
      if (found.sub != 0 && sub_at == valid) {
        sub_at = 64 * w + static_cast<unsigned>(std::countr_zero(found.sub));
      }
      const auto base = static_cast<std::uint32_t>(64 * w);
      const auto count = static_cast<unsigned>(std::popcount(lfs));
      // With bit 63 set the count of trailing zeros needs no branch for a
      // word without LFs; an entry past the count is not read.
      constexpr u64 top = u64{1} << 63;
      e[0] = base + static_cast<std::uint32_t>(std::countr_zero(lfs | top));
      lfs &= lfs - 1;
      e[1] = base + static_cast<std::uint32_t>(std::countr_zero(lfs | top));
      if (count > 2) {
        lfs &= lfs - 1;
        for (std::uint32_t* x = e + 2; lfs != 0; lfs &= lfs - 1) *x++ = base + static_cast<std::uint32_t>(std::countr_zero(lfs));
      }
      e += count;
    }
    for (const std::uint32_t* x = line_ends.data(); x != e; ++x) {
      const std::size_t lf = *x;
      const std::size_t n = lf - s - (lf > s && in_buf[lf - 1] == '\r' ? 1 : 0);
      const row_state before = r;
      const std::size_t tall_before = tall_count;
      if (lf < sub_at && lf - s < piece_max &&
          ((fixed_rows && r.item == 0 && (lay.wrap ? take_wrapped_fixed_line(r, s, n) : take_fixed_line<false>(r, s, n))) ||
           take_line(r, s, n))) {
        s = lf + 1;
        continue;
      }
      r = before;
      tall_count = tall_before;
      row = r;
      feed_carefully(in_buf.data() + s, lf + 1 - s);
      r = row;
      if (data_ended) return valid;
      s = lf + 1;
    }
  }
  row = r;
  return s;
}

void run(int fd) {
  std::size_t carried = 0;
  bool careful_line = false;  // the line in hand is being read the careful way
  while (!data_ended) {
    ssize_t got = ::read(fd, in_buf.data() + carried, block_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::perror("yardstick: read");
      std::exit(1);
    }
    if (got == 0) break;
    std::size_t valid = carried + static_cast<std::size_t>(got);
    std::size_t start = 0;
    if (careful_line) {
      start = feed_carefully(in_buf.data(), valid);
      if (start < valid || in_buf[valid - 1] == '\n') careful_line = false;
      if (careful_line || data_ended) {
        carried = 0;
        continue;
      }
    }
    std::size_t rest = take_block(valid, start);
    if (data_ended) break;
    std::size_t left = valid - rest;
    if (left <= carry_max) {
      std::memmove(in_buf.data(), in_buf.data() + rest, left);
      carried = left;
    } else {
      feed_carefully(in_buf.data() + rest, left);
      careful_line = !data_ended;
      carried = 0;
    }
  }
  if (!data_ended && carried > 0) feed_carefully(in_buf.data(), carried);
  if (piece_length > 0) take_piece();
  row.out = row.start;  // a record the data ended in prints nothing
  flush_out(row.out);
}

// The copy loop: every byte read is copied into the output buffer once.
void copy_loop(int fd) {
  u8* out = out_buf.data();
  while (true) {
    ssize_t got = ::read(fd, in_buf.data(), block_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::perror("yardstick: read");
      std::exit(1);
    }
    if (got == 0) break;
    std::memcpy(out, in_buf.data(), static_cast<std::size_t>(got));
    out += got;
    if (static_cast<std::size_t>(out - out_buf.data()) >= out_flush) flush_out(out);
  }
  flush_out(out);
}

}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  bool copy = false;
  for (; a < argc && std::strncmp(argv[a], "--", 2) == 0; ++a) {
    if (std::strcmp(argv[a], "--rule") == 0) lay.rule = true;
    else if (std::strcmp(argv[a], "--wrap") == 0) lay.wrap = true;
    else if (std::strcmp(argv[a], "--copy") == 0) copy = true;
    else break;
  }
  if (argc - a < (copy ? 1 : 2)) {
    std::fputs("usage: yardstick [--rule] [--wrap] FILE SPEC...\n       yardstick --copy FILE\n", stderr);
    return 2;
  }
  const char* file = argv[a++];
  if (!copy && !build_layout(std::span<char*>(argv + a, static_cast<std::size_t>(argc - a)))) {
    std::fputs("yardstick: no data field, more than 60 fields, or wider than 256\n", stderr);
    return 2;
  }
  rule_length = 0;
  rule_line[rule_length++] = '\r';
  rule_line[rule_length++] = '\n';
  for (int i = 0; i < lay.total_width / 2; ++i) {
    rule_line[rule_length++] = 0x86;
    rule_line[rule_length++] = 0xA2;
  }
  rule_line[rule_length++] = '\r';
  rule_line[rule_length++] = '\n';
  rule_from = lay.rule ? 0 : rule_length - 2;
  plain_rows = lay.tail.empty();
  build_fixed_rows();
  int fd = std::strcmp(file, "-") == 0 ? 0 : ::open(file, O_RDONLY);
  if (fd < 0) {
    std::perror(file);
    return 1;
  }
  if (copy) copy_loop(fd);
  else run(fd);
  return 0;
}
