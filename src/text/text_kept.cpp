// UTF-8 mode: the clusters kept as they came, each under a kept code of its
// columns (utf8.hpp).
#include <algorithm>
#include <cstring>

#include "text/chars.hpp"
#include "text/text_utf8_tables.hpp"
#include "text/utf8.hpp"

namespace gridlay {

kept_clusters_record kept_clusters;

namespace {

constexpr std::size_t slot_count = std::tuple_size_v<decltype(kept_clusters_record::slots)>;
static_assert((slot_count & (slot_count - 1)) == 0 && slot_count >= 2 * kept_code_count);

std::size_t hash_of(std::string_view bytes)
{
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : bytes)
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash & (slot_count - 1);
}

std::string_view bytes_of(const kept_clusters_record::entry& e)
{
  return {kept_clusters.store.data() + e.offset, e.length};
}

// The cluster's own bytes, without the blank of a padded one.
std::string_view cluster_of(const kept_clusters_record::entry& e)
{
  std::string_view bytes = bytes_of(e);
  return e.padded ? bytes.substr(0, bytes.size() - 1) : bytes;
}

void enter_in_slots(std::size_t place)
{
  std::size_t slot = hash_of(cluster_of(kept_clusters.entries[place]));
  while (kept_clusters.slots[slot] != 0)
    slot = (slot + 1) & (slot_count - 1);
  kept_clusters.slots[slot] = static_cast<std::uint16_t>(place + 1);
}

// The first free place of a cluster of columns, or kept_place_none.
std::size_t free_place(std::size_t columns)
{
  const std::size_t first = columns == 1 ? 0 : kept_single_bytes.size();
  const std::size_t end = columns == 1 ? kept_single_bytes.size() : kept_place_count;
  for (std::size_t place = first; place < end; ++place)
    if (kept_clusters.entries[place].length == 0 && !is_stand_in_code(kept_code_at(place)))
      return place;
  return kept_place_none;
}

}  // namespace

void reset_kept_clusters(bool keeping)
{
  kept_clusters.keeping = keeping;
  kept_clusters.entries.fill({});
  kept_clusters.slots.fill(0);
  kept_clusters.store_used = 0;
  kept_clusters.unpinned = 0;
  kept_clusters.replaced = 0;
  kept_clusters.invalid = 0;
  kept_clusters.first_replaced = {};
  kept_clusters.first_invalid = {};
}

unsigned keep_cluster(std::string_view bytes, std::size_t columns)
{
  for (std::size_t slot = hash_of(bytes); kept_clusters.slots[slot] != 0; slot = (slot + 1) & (slot_count - 1)) {
    const std::size_t place = kept_clusters.slots[slot] - 1u;
    const auto& e = kept_clusters.entries[place];
    // The same bytes may be kept once for each width (a lone character
    // whose code reads back as another keeps its code's width).
    if (cluster_of(e) == bytes && (place < kept_single_bytes.size() || e.padded) == (columns == 1))
      return kept_code_at(place);
  }
  std::size_t place = free_place(columns);
  // Once the one-column codes are all in use, a one-column cluster takes a
  // two-column code and a blank behind it: kept, and the columns still
  // line up, one column wider than the cluster.
  const bool padded = place == kept_place_none && columns == 1;
  if (padded)
    place = free_place(2);
  const std::size_t length = bytes.size() + (padded ? 1 : 0);
  if (bytes.empty() || bytes.size() > kept_cluster_bytes_max || kept_clusters.store.size() - kept_clusters.store_used < length)
    return 0;
  if (place == kept_place_none)
    return 0;
  auto& e = kept_clusters.entries[place];
  e.offset = static_cast<std::uint32_t>(kept_clusters.store_used);
  e.length = static_cast<std::uint8_t>(length);
  e.pinned = false;
  e.padded = padded;
  std::memcpy(kept_clusters.store.data() + kept_clusters.store_used, bytes.data(), bytes.size());
  if (padded)
    kept_clusters.store[kept_clusters.store_used + bytes.size()] = ' ';
  kept_clusters.store_used += length;
  ++kept_clusters.unpinned;
  enter_in_slots(place);
  return kept_code_at(place);
}

std::string_view kept_cluster_bytes(unsigned code)
{
  if (kept_clusters.store_used == 0)  // nothing kept (every Shift-JIS run): asked for every character drawn
    return {};
  const std::size_t place = kept_place_of(code);
  if (place == kept_place_none)
    return {};
  return bytes_of(kept_clusters.entries[place]);
}

void pin_kept_clusters()
{
  for (auto& e : kept_clusters.entries)
    if (e.length != 0)
      e.pinned = true;
  kept_clusters.unpinned = 0;
}

bool kept_clusters_want_room()
{
  if (kept_clusters.unpinned == 0)
    return false;
  // Fewer than one_column_codes_wanted one-column codes free (a
  // record of many accented letters needs several), half the two-column
  // codes in use, or half the store.
  constexpr std::size_t one_column_codes_wanted = 12;
  std::size_t free_one_column = 0;
  for (std::size_t place = 0; place < kept_single_bytes.size(); ++place)
    if (kept_clusters.entries[place].length == 0)
      ++free_one_column;
  return free_one_column < one_column_codes_wanted || kept_clusters.unpinned > kept_code_count / 2 ||
         kept_clusters.store_used > kept_store_size / 2;
}

void recycle_kept_clusters(std::span<const std::string_view> keep)
{
  // The codes that stand in the texts to keep stay.
  std::array<bool, kept_code_count> stays{};
  for (std::string_view text : keep) {
    for (std::size_t pos = 0; pos < text.size();) {
      const auto first = static_cast<unsigned char>(text[pos]);
      unsigned code = first;
      std::size_t length = 1;
      if (is_sjis_lead(first) && pos + 1 < text.size() && is_sjis_trail(static_cast<unsigned char>(text[pos + 1]))) {
        code = unsigned{first} << 8 | static_cast<unsigned char>(text[pos + 1]);
        length = 2;
      }
      if (const std::size_t place = kept_place_of(code); place != kept_place_none)
        stays[place] = true;
      pos += length;
    }
  }
  // Their bytes moved to the front of the store, in the order they lie.
  std::size_t used = 0;
  std::array<std::size_t, kept_code_count> order{};
  std::size_t count = 0;
  kept_clusters.unpinned = 0;
  for (std::size_t place = 0; place < kept_code_count; ++place) {
    auto& e = kept_clusters.entries[place];
    if (e.length == 0)
      continue;
    if (!e.pinned && !stays[place]) {
      e = {};
      continue;
    }
    if (!e.pinned)
      ++kept_clusters.unpinned;
    order[count++] = place;
  }
  std::sort(order.begin(), order.begin() + static_cast<long>(count),
            [](std::size_t a, std::size_t b) { return kept_clusters.entries[a].offset < kept_clusters.entries[b].offset; });
  for (std::size_t i = 0; i < count; ++i) {
    auto& e = kept_clusters.entries[order[i]];
    std::memmove(kept_clusters.store.data() + used, kept_clusters.store.data() + e.offset, e.length);
    e.offset = static_cast<std::uint32_t>(used);
    used += e.length;
  }
  kept_clusters.store_used = used;
  kept_clusters.slots.fill(0);
  for (std::size_t i = 0; i < count; ++i)
    enter_in_slots(order[i]);
}

}  // namespace gridlay
