// yardstick: the least a program must do to print GRIDLAY's cut columns, as
// fast as this machine allows; bench/run reports gridlay's times as ratios to
// it. It is no part of gridlay and shares none of its code.
//
//   yardstick [--rule] FILE SPEC...
//
// Every SPEC is a field as gridlay takes it: one that begins with a digit or
// "-" is a data field of that width (negative: right-aligned), whatever
// letters follow, and every data field is cut at its width; any other SPEC is
// a literal ("!" first: one column of fill behind it). An argument that
// begins with "/" is passed over, so a layout's whole argument list can be
// given. The records are read as gridlay reads them: items separated by
// commas, a record spanning lines until it has one item for each data field,
// the rest of its last line ignored, double-quoted items with "" for a quote,
// a two-byte character never split, CR and NUL dropped, 0x1A ending the data,
// lines taken in pieces of 4095 bytes. Rows are filled and trimmed as gridlay
// fills and trims a row of one line, and end in CR LF; with --rule each row is
// followed by a line of the table's width in the rule character 0x86A2.
//
// No wrapping, reduction, headings, pages or groups, no debug lines and no
// UTF-8 mode: this is the job of the cut-column layout and nothing more. Its
// output is gridlay's own on such a layout (tests/bench/yardstick_test.sh).
//
// How: the data comes in blocks of 64 KiB. A first pass over a block makes
// bit masks of 64 bytes at a time (one vector compare per byte class): the
// separators (commas and LFs that start a character), the second bytes of
// two-byte characters (found from the runs of lead bytes with one addition, so
// nothing walks back), and the rare bytes that need the careful way (CR not
// before an LF, NUL, 0x1A, a line end right behind a lead byte). It lists the
// positions of the line ends. The second pass goes line by line and item by
// item from the masks, copying each shown item from the block straight into
// the row, which lies in the output buffer. A line with a rare byte, or longer
// than a piece, goes through a byte-by-byte reader that follows the same rules.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using u8 = unsigned char;

constexpr std::size_t block_size = 64 * 1024;      // bytes read at once
constexpr std::size_t carry_max = 8 * 1024;        // an unfinished line moved to the next block
constexpr std::size_t slack = 192;                 // room behind a buffer for whole-vector copies
constexpr std::size_t in_size = carry_max + block_size;
constexpr std::size_t words_max = in_size / 64 + 2;
constexpr std::size_t piece_max = 4095;            // a line piece, as gridlay reads lines
constexpr std::size_t item_max = 2048;             // gridlay's longest item
constexpr std::size_t fields_max = 60;
constexpr std::size_t out_flush = 256 * 1024;      // output written when it holds this much
constexpr std::size_t row_max = 64 * 1024;         // a row, its rule and line ends
constexpr std::size_t lines_max = in_size + 1;     // line ends of one block, at most one a byte

struct field {
  std::size_t width = 0;         // magnitude
  bool right = false;            // right-aligned
  bool fill = true;              // filled to its width (all but the table's last field)
  std::vector<u8> before;        // the literals between the previous data field and this one, filled
  std::ptrdiff_t before_keep = -1;  // the end of the last text of `before` that a trim keeps, or -1
};

// A data field as the row is made: the literals before it in a buffer of
// their own.
struct field_plan {
  std::size_t width = 0;
  bool right = false;
  bool fill = true;
  std::size_t before_length = 0;
  std::ptrdiff_t before_keep = -1;
  const u8* before = nullptr;
};

// ---- The layout ----

struct layout {
  std::vector<field> data;       // one per data field, in order
  std::vector<u8> tail;          // the literals behind the last data field (the last one unfilled)
  std::ptrdiff_t tail_keep = -1;
  int total_width = 0;
  bool rule = false;
} lay;
std::size_t data_count = 0;
std::array<field_plan, fields_max> plan;  // lay.data where the row is made
// The literals before the data fields, one after the other (their widths add
// up to 256 at most), with room behind for whole-vector copies.
std::array<u8, 256 + 192> literal_pool;

int spec_number(const char* s) {
  long v = std::strtol(s, nullptr, 10);
  return static_cast<int>(static_cast<std::int16_t>(v));
}

// The end of what trimming keeps of text[0, n) when text starts at a
// character: spaces, and 0x81 0x40 where a character starts, come off the end.
std::ptrdiff_t kept_end(const u8* text, std::size_t n) {
  std::size_t end = n;
  while (end > 0) {
    if (text[end - 1] == ' ') {
      --end;
      continue;
    }
    if (end >= 2 && text[end - 2] == 0x81 && text[end - 1] == 0x40) {
      std::size_t p = 0;  // is end - 2 where a character starts?
      while (p < end - 2) p += ((text[p] >= 0x80 && text[p] <= 0x9F) || text[p] >= 0xE0) ? 2 : 1;
      if (p == end - 2) {
        end -= 2;
        continue;
      }
    }
    break;
  }
  return static_cast<std::ptrdiff_t>(end);
}

void add_literal(std::vector<u8>& to, std::ptrdiff_t& keep, std::string_view spec, bool fill) {
  std::string_view text = (!spec.empty() && spec[0] == '!') ? spec.substr(1) : spec;
  std::size_t start = to.size();
  to.insert(to.end(), text.begin(), text.end());
  std::ptrdiff_t k = kept_end(to.data() + start, text.size());
  if (k > 0) keep = static_cast<std::ptrdiff_t>(start) + k;
  if (fill) to.resize(start + spec.size(), ' ');
}

bool build_layout(std::span<char*> specs) {
  std::vector<const char*> fields;
  for (char* a : specs)
    if (a[0] != '/') fields.push_back(a);
  if (fields.size() > fields_max) return false;
  std::vector<u8> pending;
  std::ptrdiff_t pending_keep = -1;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    std::string_view s = fields[f];
    bool last = f + 1 == fields.size();
    if (!s.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-')) {
      field d;
      int w = spec_number(fields[f]);
      d.right = w < 0;
      d.width = static_cast<std::size_t>(w < 0 ? -w : w);
      d.fill = !last;
      d.before = pending;
      d.before_keep = pending_keep;
      pending.clear();
      pending_keep = -1;
      lay.data.push_back(d);
      lay.total_width += static_cast<int>(d.width);
    } else {
      add_literal(pending, pending_keep, s, !last);
      lay.total_width += static_cast<int>(s.size());
    }
  }
  lay.tail = pending;
  lay.tail_keep = pending_keep;
  data_count = lay.data.size();
  if (data_count == 0 || lay.total_width > 256) return false;
  std::size_t pooled = 0;
  for (std::size_t i = 0; i < data_count; ++i) {
    const field& d = lay.data[i];
    std::copy(d.before.begin(), d.before.end(), literal_pool.begin() + static_cast<std::ptrdiff_t>(pooled));
    plan[i] = {d.width, d.right, d.fill, d.before.size(), d.before_keep, literal_pool.data() + pooled};
    pooled += d.before.size();
  }
  return true;
}

// ---- Output ----

alignas(64) std::array<u8, out_flush + row_max + slack> out_buf;
std::array<u8, 256 + 4> rule_line;  // CR LF, the rule, CR LF
std::size_t rule_length = 0;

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

// ---- The row in hand ----

// Kept in locals while a block's lines are taken (stores through the bytes
// of the row could otherwise be stores to any of them).
struct row_state {
  u8* out;                 // the end of the output so far
  u8* start;               // where the row in hand starts
  u8* keep;                // the end of what trimming keeps of the row so far
  std::size_t item = 0;    // items of the record taken so far
} row{out_buf.data(), out_buf.data(), out_buf.data()};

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

inline bool is_lead(u8 b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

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
  std::array<bool, 258> second{};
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

// Item number r.item of the record, its text text[0, n), goes into the row.
// `second` answers for the bytes of the text up to its cut.
template <class second_fn>
inline void put_item(row_state& r, const u8* text, std::size_t n, second_fn second) {
  const field_plan& d = plan[r.item];
  u8*& out = r.out;
  if (d.before_length != 0) {
    copy_short(out, d.before, d.before_length);
    if (d.before_keep >= 0) r.keep = out + d.before_keep;
    out += d.before_length;
  }
  const std::size_t w = d.width;
  u8* cell = out;
  std::size_t shown;
  if (n <= w) {
    if (d.right && n < w) {
      spaces(out, w - n);
      copy_short(out + (w - n), text, n);
      shown = w;
    } else {
      copy_short(out, text, n);
      shown = n;
    }
  } else {
    shown = cut_end(text, w, second);
    copy_short(out, text, shown);
  }
  if (shown > 0) {
    u8 last = cell[shown - 1];
    if (last != ' ' && last != 0x40) {
      r.keep = cell + shown;
    } else {
      std::ptrdiff_t k = kept_end(cell, shown);
      if (k > 0) r.keep = cell + k;
    }
  }
  if (d.fill && shown < w) {
    spaces(cell + shown, w - shown);
    out = cell + w;
  } else {
    out = cell + shown;
  }
  ++r.item;
}

// The record has all its items: the row is trimmed and ended, or dropped when
// nothing of it is left after the trim.
inline void end_record(row_state& r) {
  u8*& out = r.out;
  if (!lay.tail.empty()) {
    std::memcpy(out, lay.tail.data(), lay.tail.size());
    if (lay.tail_keep >= 0) r.keep = out + lay.tail_keep;
  }
  if (r.keep == r.start) {
    out = r.start;
  } else {
    out = r.keep;
    if (lay.rule) {
      std::memcpy(out, rule_line.data(), rule_length);
      out += rule_length;
    } else {
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
    }
    if (static_cast<std::size_t>(out - out_buf.data()) >= out_flush) flush_out(out);
  }
  r.item = 0;
  r.start = r.keep = out;
}

// ---- The careful way: one line piece, byte by byte ----

std::array<u8, piece_max + 1 + slack> piece;
std::size_t piece_length = 0;
std::array<u8, piece_max + 1 + slack> work;
bool data_ended = false;

[[noreturn]] void item_too_long() {
  row.out = row.start;  // the rows before it stay written
  flush_out(row.out);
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
    if (n > item_max) item_too_long();
    std::size_t shown_max = std::min<std::size_t>(n, 257);
    put_item(row, work.data(), n, seconds_from_start(work.data(), shown_max - (shown_max > 0 ? 1 : 0)));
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

// ---- The fast way: masks of a block ----

alignas(64) std::array<u8, in_size + slack> in_buf;
alignas(64) std::array<std::uint64_t, words_max> sep_mask;     // commas and LFs that start a character
alignas(64) std::array<std::uint64_t, words_max> second_mask;  // second bytes of two-byte characters
std::array<std::uint32_t, lines_max> line_ends;                 // every LF of the block
std::array<std::uint32_t, lines_max> rare_at;                   // CR, NUL, 0x1A, an LF after a lead byte
std::size_t line_count = 0, rare_count = 0;

struct masks64 {
  std::uint64_t sep, lf, odd, lead;  // sep: commas and LFs; odd: CR, NUL, 0x1A
};

inline masks64 classify(const u8* p) {
  masks64 m;
#if defined(__AVX2__)
  const __m256i v0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i v1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 32));
  auto bits = [](__m256i lo, __m256i hi) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lo)) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
  };
  const __m256i comma = _mm256_set1_epi8(','), lf = _mm256_set1_epi8('\n');
  const __m256i lf0 = _mm256_cmpeq_epi8(v0, lf), lf1 = _mm256_cmpeq_epi8(v1, lf);
  // Lead bytes (0x80 to 0x9F, 0xE0 to 0xFF) flipped by 0x40 are -96 to -33.
  auto lead = [](__m256i v) {
    const __m256i f = _mm256_xor_si256(v, _mm256_set1_epi8(0x40));
    return _mm256_and_si256(_mm256_cmpgt_epi8(f, _mm256_set1_epi8(-97)), _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), f));
  };
  // CR, NUL and 0x1A by their low half: a byte equals its entry only there.
  const __m256i odd_table = _mm256_setr_epi8(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1A, -1, -1, 0x0D, -1, -1,
                                             0, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0x1A, -1, -1, 0x0D, -1, -1);
  auto odd = [&](__m256i v) { return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(odd_table, v), v); };
  m.sep = bits(_mm256_or_si256(_mm256_cmpeq_epi8(v0, comma), lf0), _mm256_or_si256(_mm256_cmpeq_epi8(v1, comma), lf1));
  m.lf = bits(lf0, lf1);
  m.lead = bits(lead(v0), lead(v1));
  m.odd = bits(odd(v0), odd(v1));
#elif defined(__SSE2__)
  m = {};
  for (unsigned q = 0; q < 4; ++q) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    auto bits = [](__m128i x) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(x))); };
    const __m128i f = _mm_xor_si128(v, _mm_set1_epi8(0x40));
    const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(f, _mm_set1_epi8(-97)), _mm_cmplt_epi8(f, _mm_set1_epi8(-32)));
    const __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1A))),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
    const unsigned shift = 16 * q;
    m.sep |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), lf)) << shift;
    m.lf |= bits(lf) << shift;
    m.lead |= bits(lead) << shift;
    m.odd |= bits(odd) << shift;
  }
#else
  m = {};
  for (unsigned i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const u8 b = p[i];
    if (b == ',' || b == '\n') m.sep |= bit;
    if (b == '\n') m.lf |= bit;
    if (is_lead(b)) m.lead |= bit;
    if (b == 0 || b == 0x1A || b == '\r') m.odd |= bit;
  }
#endif
  return m;
}

// Masks of in_buf[0, valid); in_buf[0] starts a character.
void make_masks(std::size_t valid) {
  const std::size_t words = (valid + 63) / 64;
  std::memset(in_buf.data() + valid, 0, words * 64 + 64 - valid);  // what follows the data is no data
  constexpr std::uint64_t even_bits = 0x5555555555555555ULL;
  std::uint64_t carried_second = 0;  // the next word's first byte is a second byte
  std::size_t lines = 0, rares = 0;
  masks64 next = classify(in_buf.data());
  for (std::size_t w = 0; w < words; ++w) {
    masks64 m = next;
    next = classify(in_buf.data() + 64 * (w + 1));
    // Second bytes: in each run of lead bytes that starts a character, every
    // byte at an odd distance from the run's start, and the byte after a run
    // of odd length. A run starting on an odd bit, added to the run, carries
    // to the run's end; the carries tell the runs by the parity of their start.
    const std::uint64_t lead = m.lead & ~carried_second;
    const std::uint64_t follows_lead = (lead << 1) | carried_second;
    const std::uint64_t odd_starts = lead & ~even_bits & ~follows_lead;
    std::uint64_t even_runs;
    carried_second = __builtin_add_overflow(odd_starts, lead, &even_runs) ? 1 : 0;
    const std::uint64_t second = (even_bits ^ (even_runs << 1)) & follows_lead;
    second_mask[w] = second;
    sep_mask[w] = m.sep & ~second;
    // Rare: NUL, 0x1A, a CR but right before an LF, a CR or LF that a lead
    // byte takes. (A NUL or 0x1A right before an LF is found by the line.)
    const std::uint64_t before_lf = (m.lf >> 1) | (next.lf << 63);
    std::uint64_t rare = (m.odd & ~before_lf) | ((m.odd | m.lf) & second);
    for (std::uint64_t b = m.lf; b != 0; b &= b - 1)
      line_ends[lines++] = static_cast<std::uint32_t>(64 * w + static_cast<unsigned>(__builtin_ctzll(b)));
    for (; rare != 0; rare &= rare - 1)
      rare_at[rares++] = static_cast<std::uint32_t>(64 * w + static_cast<unsigned>(__builtin_ctzll(rare)));
  }
  // The zeros behind the data are no NUL bytes of it.
  while (rares > 0 && rare_at[rares - 1] >= valid) --rares;
  sep_mask[words] = ~std::uint64_t{0};
  rare_at[rares] = UINT32_MAX;
  line_count = lines;
  rare_count = rares;
}

inline std::size_t next_sep(std::size_t from) {
  std::size_t w = from / 64;
  std::uint64_t bits = sep_mask[w] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) bits = sep_mask[++w];
  return 64 * w + static_cast<unsigned>(__builtin_ctzll(bits));
}

inline bool second_at(std::size_t i) { return (second_mask[i / 64] >> (i % 64)) & 1; }

// A line in_buf[s, lf] with its LF, no longer than a piece, without rare
// bytes but for a CR right before the LF (cr_before), which is dropped: the
// line's LF then stands, for the items, at lf - 1.
inline void take_line(row_state& r, std::size_t s, std::size_t lf, bool cr_before) {
  const u8* p = in_buf.data();
  const std::size_t le = cr_before ? lf - 1 : lf;
  std::size_t c = s;
  while (true) {
    std::size_t next;  // the separator that ended the item, le for the LF
    if (p[c] != '"') {
      std::size_t e = std::min(next_sep(c), le);
      if (e - c > item_max) item_too_long();
      put_item(r, p + c, e - c, [c](std::size_t i) { return second_at(c + i); });
      next = e;
    } else {
      // A quoted text, read in place unless it holds a doubled quote. No
      // lead byte stands right before le here, so a pair never reaches it.
      const std::size_t from = c + 1;
      std::size_t q = from, n = 0;
      bool in_place = true;
      bool line_done = false;
      while (true) {
        while (q < le && p[q] != '"') {
          std::size_t unit = second_at(q + 1) ? 2 : 1;
          if (!in_place) {
            std::memcpy(work.data() + n, p + q, unit);
            n += unit;
          }
          q += unit;
        }
        if (q >= le) {  // no closing quote: the text ends with the line
          line_done = true;
          break;
        }
        if (p[q + 1] != '"') {
          ++q;  // past the closing quote
          break;
        }
        if (in_place) {
          n = q - from;
          std::memcpy(work.data(), p + from, n);
          in_place = false;
        }
        work[n++] = '"';
        q += 2;
      }
      if (in_place) {
        std::size_t text_end = line_done ? le : q - 1;
        if (text_end - from > item_max) item_too_long();
        put_item(r, p + from, text_end - from, [from](std::size_t i) { return second_at(from + i); });
      } else {
        if (n > item_max) item_too_long();
        std::size_t shown_max = std::min<std::size_t>(n, 257);
        put_item(r, work.data(), n, seconds_from_start(work.data(), shown_max - (shown_max > 0 ? 1 : 0)));
      }
      next = line_done ? le : std::min(next_sep(q), le);
    }
    if (r.item == data_count) {
      end_record(r);
      return;
    }
    if (next >= le) return;  // past the LF: the record goes on with the next line
    c = next + 1;
  }
}

// Takes every whole line of in_buf[0, valid); returns where the rest begins.
std::size_t take_block(std::size_t valid, std::size_t start) {
  make_masks(valid);
  row_state r = row;
  std::size_t s = start, rare = 0;
  for (std::size_t l = 0; l < line_count; ++l) {
    std::size_t lf = line_ends[l];
    if (lf < s) continue;
    while (rare_at[rare] < s) ++rare;
    const u8 before = lf > s ? in_buf[lf - 1] : 0xFF;
    bool careful = rare_at[rare] <= lf || before == 0 || before == 0x1A;
    bool cr_before = before == '\r';
    std::size_t length = lf - s + 1 - (cr_before ? 1 : 0);
    if (careful || length > piece_max) {
      row = r;
      std::size_t taken = feed_carefully(in_buf.data() + s, lf + 1 - s);
      r = row;
      if (data_ended) {
        row = r;
        return valid;
      }
      s += taken;
      continue;
    }
    take_line(r, s, lf, cr_before);
    s = lf + 1;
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

}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  if (a < argc && std::strcmp(argv[a], "--rule") == 0) {
    lay.rule = true;
    ++a;
  }
  if (argc - a < 2) {
    std::fputs("usage: yardstick [--rule] FILE SPEC...\n", stderr);
    return 2;
  }
  const char* file = argv[a++];
  if (!build_layout(std::span<char*>(argv + a, static_cast<std::size_t>(argc - a)))) {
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
  int fd = std::strcmp(file, "-") == 0 ? 0 : ::open(file, O_RDONLY);
  if (fd < 0) {
    std::perror(file);
    return 1;
  }
  run(fd);
  return 0;
}
