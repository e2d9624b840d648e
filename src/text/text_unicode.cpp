// UTF-8 mode: the grapheme cluster rules and the columns of a cluster.
#include <algorithm>
#include <array>
#include <cstdint>

#include "text/text_unicode_data.hpp"
#include "text/unicode.hpp"

namespace gridlay {

namespace {

constexpr char32_t emoji_presentation_selector = 0xFE0F;

// Bits of unicode_data::code_range::flags.
constexpr unsigned flag_wide = 1;
constexpr unsigned flag_pictographic = 2;
constexpr unsigned flag_emoji = 4;
constexpr unsigned flag_modifier = 8;

}  // namespace

std::string_view unicode_version() { return unicode_data::version; }

namespace {

// The ranges' class and flags of every code point below low_code_points
// (ASCII and Latin-1, what the converter looks at most), one byte each:
// the class in the low four bits, the flags above.
constexpr char32_t low_code_points = 0x300;
constexpr std::array<std::uint8_t, low_code_points> make_low_classes()
{
  std::array<std::uint8_t, low_code_points> classes{};
  for (const auto& r : unicode_data::ranges)
    for (char32_t c = r.first; c <= r.last && c < low_code_points; ++c)
      classes[c] = static_cast<std::uint8_t>(r.grapheme_class | r.flags << 4);
  return classes;
}
constexpr std::array<std::uint8_t, low_code_points> low_classes = make_low_classes();

code_point_class class_from(unsigned kind, unsigned flags)
{
  code_point_class c;
  c.kind = static_cast<grapheme_class>(kind);
  c.wide = (flags & flag_wide) != 0;
  c.pictographic = (flags & flag_pictographic) != 0;
  c.emoji = (flags & flag_emoji) != 0;
  c.modifier = (flags & flag_modifier) != 0;
  return c;
}

}  // namespace

code_point_class class_of(char32_t code_point)
{
  if (code_point < low_code_points)
    return class_from(low_classes[code_point] & 0x0Fu, low_classes[code_point] >> 4);
  const auto& ranges = unicode_data::ranges;
  auto it = std::upper_bound(ranges.begin(), ranges.end(), code_point,
                             [](char32_t c, const unicode_data::code_range& r) { return c < r.first; });
  if (it == ranges.begin())
    return {};
  --it;
  if (code_point > it->last)
    return {};
  return class_from(it->grapheme_class, it->flags);
}

namespace {

// Notes the code point c for the width, behind what the walk has seen.
void note_for_width(cluster_walk& walk, char32_t code_point, const code_point_class& c)
{
  if (!walk.have_base && c.kind != grapheme_class::prepend) {
    walk.have_base = true;
    walk.base = c;
  } else if (walk.have_base) {
    if (code_point == emoji_presentation_selector)
      walk.emoji_selector = true;
    if (c.modifier)
      walk.modifier_seen = true;
  }
  if (c.kind == grapheme_class::regional_indicator)
    ++walk.regional_count;
}

void step(cluster_walk& walk, const code_point_class& c)
{
  const bool run_before = walk.pictographic_run;
  walk.pictographic_run = c.pictographic || (run_before && c.kind == grapheme_class::extend);
  walk.pictographic_zwj = run_before && c.kind == grapheme_class::zwj;
  walk.odd_regional = c.kind == grapheme_class::regional_indicator && !walk.odd_regional;
  walk.last = c.kind;
}

}  // namespace

void begin_cluster(cluster_walk& walk, char32_t code_point)
{
  walk = {};
  const code_point_class c = class_of(code_point);
  note_for_width(walk, code_point, c);
  step(walk, c);
}

bool joins(cluster_walk& walk, char32_t code_point)
{
  using enum grapheme_class;
  const code_point_class c = class_of(code_point);
  const grapheme_class before = walk.last;
  const grapheme_class after = c.kind;
  bool join;
  if (before == cr && after == lf)
    join = true;  // GB3
  else if (before == cr || before == lf || before == control || after == cr || after == lf || after == control)
    join = false;  // GB4, GB5
  else if (before == l && (after == l || after == v || after == lv || after == lvt))
    join = true;  // GB6
  else if ((before == lv || before == v) && (after == v || after == t))
    join = true;  // GB7
  else if ((before == lvt || before == t) && after == t)
    join = true;  // GB8
  else if (after == extend || after == zwj || after == spacing_mark || before == prepend)
    join = true;  // GB9, GB9a, GB9b
  else if (before == zwj && walk.pictographic_zwj && c.pictographic)
    join = true;  // GB11
  else if (before == regional_indicator && after == regional_indicator && walk.odd_regional)
    join = true;  // GB12, GB13
  else
    join = false;  // GB999
  if (!join)
    return false;
  note_for_width(walk, code_point, c);
  step(walk, c);
  return true;
}

std::size_t cluster_columns(const cluster_walk& walk)
{
  if (!walk.have_base)
    return 1;
  const code_point_class& base = walk.base;
  if (base.wide)
    return 2;
  if (base.kind == grapheme_class::regional_indicator && walk.regional_count >= 2)
    return 2;  // a flag
  if (base.emoji && (walk.emoji_selector || walk.modifier_seen))
    return 2;  // an emoji presentation sequence, a skin tone
  return 1;
}

}  // namespace gridlay
