// The PDF output's drawing module: the document made with cairo (the PDF
// and its lines), pango (the text, each character shaped once at a type
// size, its glyphs kept and placed in its cells) and fontconfig (the font). Built as a module of its own that the program
// loads when a run asks for a PDF; it exports the drawing table alone, and
// uses nothing of the program but the constants of the PDF header.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "pdf/pdf_drawing.hpp"

namespace gridlay {

namespace {

using pdf_drawing::double_rule_gap;
using pdf_drawing::line_thickness_min;
using pdf_drawing::middle_depth;
using pdf_drawing::rule_thickness;

// Where lines and marks stand on a line, in type sizes from the line's top.
constexpr double em_top = (line_pitch - 1.0) / 2;  // the top of the type's em box
constexpr double baseline_depth = em_top + 0.88;   // the baseline (a CJK face's ascent)
constexpr double underline_depth = em_top + 1.04;  // just under the em box, at the least
constexpr double missing_box_inset = 0.12;          // a missing glyph's box, inside its cells by this share
constexpr double underline_gap = 0.05;             // between the lowest descender and the underline
constexpr double mark_side = 0.5;                  // a solid mark's side
// The letters whose descenders an underline passes below.
constexpr std::string_view descender_letters = "gjpqy_";

// The document's bytes held before they go to the program.
constexpr std::size_t out_buffer_size = 64 * 1024;

// cairo takes and frees a few hundred KiB for every sheet (the sheet's
// recorded drawing, the compressor of its content): the C library keeps
// this much free at the top of its heap, and takes as much more at a time,
// rather than handing the memory back to the system after every sheet and
// faulting it in again for the next.
constexpr int heap_kept_free = 64 * 1024 * 1024;
constexpr int heap_taken_more = 4 * 1024 * 1024;

// The glyphs one character is drawn with at most from the cache; a
// character that shapes into more, or into glyphs of several fonts, is
// shaped again each time it is drawn.
constexpr std::size_t glyphs_per_char_max = 4;

// An entry of the outline: the number of its parent entry (0: none), its
// title, the sheet it leads to.
struct outline_entry {
  int parent = 0;
  std::string title;
  long sheet = 0;
};

// Where a character's ink lies, in points: across from its pen's start,
// down from the baseline.
struct ink_box {
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  bool empty = true;  // no glyph draws anything
};

// A character shaped once at the sheet's type size: its font and glyphs.
struct shaped_char {
  PangoFont* font = nullptr;               // a reference held by the cache; nullptr: shaped each time
  cairo_scaled_font_t* scaled = nullptr;   // the font's own
  std::size_t glyph_count = 0;
  std::array<PangoGlyphInfo, glyphs_per_char_max> glyphs{};
  double width = 0.0;                      // the glyphs' advances, points
  ink_box ink;                             // the glyphs' ink
  // The half width of the cells that holds the ink centred in them (the
  // slack of fit_slack taken off), and whether the line holds it: whether
  // the glyphs fit their cells, told at once (see fits_cells).
  double reach = 0.0;
  bool fits_line = true;
  bool picture = false;                    // drawn as a colour picture (see colour_glyph)
};

// A font drawn smaller for the glyphs that would pass their cells (see
// fit_scale): the font's face and matrix, and the share of its size.
using fitted_key = std::tuple<cairo_font_face_t*, double, double, double, double, double>;

// A colour picture of the font's own to be painted: its image (a reference
// held) and the box it fills, in points.
struct placed_picture {
  cairo_surface_t* image = nullptr;
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// The glyphs of a sheet not yet shown, all of one font, with the text they
// stand for, one cluster a character; and the pictures painted after them
// (which stand for no text).
struct glyph_batch {
  cairo_scaled_font_t* font = nullptr;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  std::vector<placed_picture> pictures;
};

// The colour pictures decoded from the fonts' PNGs (see picture_image), by
// the font's face and the glyph: at most pictures_kept_max, the one used
// longest ago let go for a new one. Each face is numbered in the order the
// document first draws from it (the faces referenced till it ends).
//
// cairo holds every image a sheet paints, decoded, until the sheet ends:
// the different pictures of a sheet take at most sheet_pictures_bytes_max
// of decoded pixels, and a picture past that is drawn by cairo as a glyph
// with no PNG is (a sheet of small type can hold every emoji there is).
constexpr std::size_t pictures_kept_max = 64;  // about 70 KiB each for a 136x128 emoji
constexpr std::size_t sheet_pictures_bytes_max = 16 * 1024 * 1024;  // 240 of those

using picture_key = std::pair<std::size_t, hb_codepoint_t>;  // the face's number, the glyph

struct kept_picture {
  cairo_surface_t* image = nullptr;  // nullptr: the glyph's PNG does not decode
  std::uint64_t used = 0;            // when it was last asked for
};

struct picture_cache {
  std::vector<hb_face_t*> faces;  // by number
  std::map<picture_key, kept_picture> kept;
  std::uint64_t asked = 0;
  std::set<picture_key> on_sheet;  // the pictures the sheet in hand paints
  std::size_t sheet_bytes = 0;     // their decoded pixels
};

// The text of the characters drawn otherwise than by a glyph of theirs (as
// a colour picture; in a tagged document, as lines too): a font of blank
// glyphs of our own (a cairo user font), one glyph for each different text
// and width, whose text the PDF's map of the font (ToUnicode) gives. One
// glyph of a real font for all such texts needs cairo's marked spans of
// actual text for all but the first, and readers of a tagged PDF's
// structure lose text at such a span.
//
// Every glyph is half an em wide; the font is drawn as wide as the cells
// (twice the type size across for two cells), because a reader of the PDF
// guesses a Type 3 font's type size from the width of its first glyph.
// Bounded by the different characters of the document, and at most
// held_texts_max: further texts take the blank glyph of the document's font.
constexpr std::size_t held_texts_max = 65536;
constexpr std::size_t held_cells_max = 2;  // a character's cells
constexpr double held_advance = 0.5;       // a held glyph's advance, in the font's units (one cell)

struct held_texts {
  cairo_font_face_t* face = nullptr;
  std::array<cairo_scaled_font_t*, held_cells_max> scaled{};  // by cells less one, at the sheet's type size
  std::unordered_map<std::string, unsigned long> glyphs;      // by the cells' count and the text
};

struct drawing_record {
  std::size_t unknown_glyphs = 0;                // characters drawn as boxes: no font has them
  pdf_drawing::write_function write = nullptr;  // where the document's bytes go
  bool failed = false;                           // a write failed, or the document was let go
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* font_map = nullptr;
  PangoContext* context = nullptr;
  PangoAttrList* attributes = nullptr;
  PangoAttrList* backslash_attributes = nullptr;  // the face of U+005C, when it is not the font's
  std::string family;  // the font
  double size = 0.0;   // the type size of the sheet in hand
  double underline_middle = 0.0;  // points below a line's top, at this size
  // Every character drawn at this size, by its UTF-8 bytes (at most four,
  // packed): bounded by the characters the sheets can hold, and emptied at
  // every new type size.
  std::unordered_map<std::uint32_t, shaped_char> glyph_cache;
  // The fonts drawn smaller, made as a glyph needs one: bounded by the
  // fonts and characters drawn at this size, and emptied with the cache.
  std::map<fitted_key, cairo_scaled_font_t*> fitted_fonts;
  glyph_batch batch;
  held_texts held;
  picture_cache pictures;
  std::vector<unsigned char> out;      // the document's bytes not yet handed over
  bool tagged = false;                 // the structure is tagged
  bool catalog_done = false;           // the catalog has its additions
  bool startxref_next = false;         // the next piece begins with the cross-reference table's place
  bool startxref_done = false;         // that place is moved
  std::vector<const char*> open_tags;  // the structure's elements begun and not ended
  std::string title;                  // the document information, given as it ends
  std::string date;
  std::vector<outline_entry> outline;  // the outline, in order, given as the document ends
};
drawing_record drawing;

// Hands the bytes in the buffer to the program; false once a write failed.
bool write_out()
{
  if (!drawing.out.empty() && !drawing.failed && !drawing.write(drawing.out.data(), drawing.out.size()))
    drawing.failed = true;
  drawing.out.clear();
  return !drawing.failed;
}

// Takes the document's bytes, a buffer at a time.
bool take_bytes(const unsigned char* data, std::size_t length)
{
  if (drawing.out.size() + length > out_buffer_size && !write_out())
    return false;
  if (length > out_buffer_size) {
    if (!drawing.write(data, length))
      drawing.failed = true;
  } else {
    drawing.out.insert(drawing.out.end(), data, data + length);
  }
  return !drawing.failed;
}

bool take_text(std::string_view text) { return take_bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size()); }

// cairo 1.16 has no call for the document's viewer preferences: they go
// into its catalog as it is written, the catalog being the last object
// before the cross-reference table, whose place (after startxref) moves by
// as many bytes.
constexpr std::string_view catalog_start = "<< /Type /Catalog\n";
constexpr std::string_view catalog_additions = "   /PageMode /UseOutlines\n   /ViewerPreferences << /DisplayDocTitle true >>\n";
constexpr std::string_view startxref_keyword = "startxref\n";

// The bytes of a piece of the document, the catalog's additions put in and
// the place of the cross-reference table moved by their length.
bool take_piece(std::string_view piece)
{
  if (!drawing.catalog_done) {
    if (const std::size_t at = piece.find(catalog_start); at != std::string_view::npos) {
      drawing.catalog_done = true;
      const std::size_t end = at + catalog_start.size();
      return take_text(piece.substr(0, end)) && take_text(catalog_additions) && take_piece(piece.substr(end));
    }
  }
  if (drawing.catalog_done && !drawing.startxref_done) {
    std::size_t digits = std::string_view::npos;
    if (drawing.startxref_next) {
      digits = 0;
    } else if (const std::size_t at = piece.find(startxref_keyword); at != std::string_view::npos) {
      digits = at + startxref_keyword.size();
      if (digits == piece.size()) {
        drawing.startxref_next = true;
        return take_text(piece);
      }
    }
    if (digits != std::string_view::npos) {
      std::size_t end = digits;
      unsigned long long place = 0;
      while (end < piece.size() && piece[end] >= '0' && piece[end] <= '9')
        place = place * 10 + static_cast<unsigned>(piece[end++] - '0');
      if (end > digits) {
        drawing.startxref_done = true;
        const std::string moved = std::to_string(place + catalog_additions.size());
        return take_text(piece.substr(0, digits)) && take_text(moved) && take_text(piece.substr(end));
      }
    }
  }
  return take_text(piece);
}

// cairo writes its document in pieces of a few dozen bytes: they go to the
// program a buffer at a time.
cairo_status_t write_to_sink(void*, const unsigned char* data, unsigned int length)
{
  if (drawing.failed)
    return CAIRO_STATUS_WRITE_ERROR;
  take_piece(std::string_view(reinterpret_cast<const char*>(data), length));
  return drawing.failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}


// Whether fontconfig lists a font of the family.
bool font_installed(const char* family)
{
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr)
    FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

double points(int units) { return static_cast<double>(units) / PANGO_SCALE; }

void empty_glyph_cache()
{
  for (auto& [key, shaped] : drawing.glyph_cache) {
    if (shaped.font != nullptr)
      g_object_unref(shaped.font);
  }
  drawing.glyph_cache.clear();
  for (auto& [key, font] : drawing.fitted_fonts)
    cairo_scaled_font_destroy(font);
  drawing.fitted_fonts.clear();
}

// Where the underline runs at the type size: under the em box, and below
// the lowest descender of the font's letters.
double find_underline_middle(double size, double thickness)
{
  double lowest = 0.0;  // ink below the baseline, points
  const auto length = static_cast<int>(descender_letters.size());
  GList* items = pango_itemize(drawing.context, descender_letters.data(), 0, length, drawing.attributes, nullptr);
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = static_cast<PangoItem*>(node->data);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape(descender_letters.data() + item->offset, item->length, &item->analysis, glyphs);
    PangoRectangle ink;
    pango_glyph_string_extents(glyphs, item->analysis.font, &ink, nullptr);
    lowest = std::max(lowest, points(ink.y + ink.height));
    pango_glyph_string_free(glyphs);
    pango_item_free(item);
  }
  g_list_free(items);
  const double below_descenders = size * baseline_depth + lowest + size * underline_gap + thickness / 2;
  // At the most halfway into the room above the next line's em box.
  return std::min(std::max(size * underline_depth, below_descenders), size * (line_pitch + em_top / 2) - thickness / 2);
}

double thin_thickness() { return std::max(line_thickness_min, drawing.size * rule_thickness); }

// A glyph of the held texts' font: blank, half an em wide, its box the em
// box over its advance (where a reader of the PDF finds the character, and
// a viewer marks it when it is selected).
cairo_status_t held_glyph(cairo_scaled_font_t*, unsigned long, cairo_t*, cairo_text_extents_t* extents)
{
  extents->x_advance = held_advance;
  extents->x_bearing = 0.0;
  extents->y_bearing = em_top - baseline_depth;
  extents->width = held_advance;
  extents->height = 1.0;
  return CAIRO_STATUS_SUCCESS;
}

// The held texts' fonts at the type size (the face made once a document
// starts).
void make_held_font(double size)
{
  held_texts& held = drawing.held;
  if (held.face == nullptr) {
    held.face = cairo_user_font_face_create();
    cairo_user_font_face_set_render_glyph_func(held.face, held_glyph);
  }
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_matrix_t device;
  cairo_matrix_init_identity(&device);
  for (std::size_t cells = 1; cells <= held_cells_max; ++cells) {
    cairo_scaled_font_t*& scaled = held.scaled[cells - 1];
    if (scaled != nullptr)
      cairo_scaled_font_destroy(scaled);
    cairo_matrix_t font_matrix;
    cairo_matrix_init_scale(&font_matrix, size * static_cast<double>(cells), size);
    scaled = cairo_scaled_font_create(held.face, &font_matrix, &device, options);
  }
  cairo_font_options_destroy(options);
}

void drop_held_font()
{
  held_texts& held = drawing.held;
  for (cairo_scaled_font_t* scaled : held.scaled) {
    if (scaled != nullptr)
      cairo_scaled_font_destroy(scaled);
  }
  if (held.face != nullptr)
    cairo_font_face_destroy(held.face);
  held = held_texts{};
}

// ---- Whether a font fits the grid ----

// Letters the widest of a font's half-width ones are found among, and the
// kanji and kana that a Japanese font has of its own.
constexpr std::array<hb_codepoint_t, 6> wide_letters{'W', 'M', 'm', 'w', '@', '%'};
constexpr std::array<hb_codepoint_t, 2> japanese_sample{0x6F22, 0x3042};  // 漢 あ
// How much wider than half a kanji a half-width letter may be: rounding in
// the font's own units.
constexpr double half_width_slack = 1.05;
// Room for the families fontconfig lists for Japanese.
constexpr std::size_t listed_fonts_max = 256;

pdf_drawing::font_fit check_font(const char* family)
{
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family);
  pango_font_description_set_absolute_size(description, type_size_max * PANGO_SCALE);
  PangoFont* font = pango_font_map_load_font(map, context, description);
  pango_font_description_free(description);
  pdf_drawing::font_fit fit = pdf_drawing::font_fit::no_kanji;
  if (font != nullptr) {
    hb_font_t* hb = pango_font_get_hb_font(font);
    hb_codepoint_t glyph = 0;
    hb_position_t full = 0;  // a kanji's advance
    bool own = hb != nullptr;
    for (hb_codepoint_t c : japanese_sample) {
      own = own && hb_font_get_nominal_glyph(hb, c, &glyph);
      if (own)
        full = std::max(full, hb_font_get_glyph_h_advance(hb, glyph));
    }
    if (own && full > 0) {
      fit = pdf_drawing::font_fit::fits;
      for (hb_codepoint_t c : wide_letters) {
        if (hb_font_get_nominal_glyph(hb, c, &glyph) &&
            hb_font_get_glyph_h_advance(hb, glyph) > static_cast<double>(full) / 2 * half_width_slack)
          fit = pdf_drawing::font_fit::too_wide;
      }
    }
    g_object_unref(font);
  }
  g_object_unref(context);
  g_object_unref(map);
  return fit;
}

std::size_t fitting_fonts(char* buffer, std::size_t size)
{
  FcPattern* pattern = FcPatternCreate();
  FcLangSet* japanese = FcLangSetCreate();
  FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, japanese);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  std::vector<std::string> families;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && families.size() < listed_fonts_max; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
      families.emplace_back(reinterpret_cast<const char*>(name));
  }
  if (fonts != nullptr)
    FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcLangSetDestroy(japanese);
  FcPatternDestroy(pattern);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  std::size_t used = 0;
  for (const std::string& family : families) {
    if (used + family.size() + 1 > size)
      break;
    if (check_font(family.c_str()) != pdf_drawing::font_fit::fits)
      continue;
    std::copy(family.begin(), family.end(), buffer + used);
    used += family.size();
    buffer[used++] = '\0';
  }
  return used;
}

void set_type_size(double size)
{
  empty_glyph_cache();
  drawing.size = size;
  make_held_font(size);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, drawing.family.c_str());
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  pango_context_set_font_description(drawing.context, description);
  pango_font_description_free(description);
  drawing.underline_middle = find_underline_middle(size, thin_thickness());
}

void fill_band(double left, double right, double middle, double thickness)
{
  cairo_rectangle(drawing.cr, left, middle - thickness / 2, right - left, thickness);
  cairo_fill(drawing.cr);
}

// ---- The entry points ----

void drop();
void start_drawing_thread();
void begin_tag_now(pdf_drawing::structure_tag tag);

// The C library's heap kept for the sheets to come (see heap_kept_free);
// a process setting, made once a document is started.
void keep_heap()
{
#if defined(M_TRIM_THRESHOLD) && defined(M_TOP_PAD)
  mallopt(M_TRIM_THRESHOLD, heap_kept_free);
  mallopt(M_TOP_PAD, heap_taken_more);
#endif
}

void start(const pdf_drawing::document_start* document)
{
  drop();
  keep_heap();
  drawing.family = document->family;
  drawing.write = document->write;
  drawing.tagged = document->tagged;
  drawing.out.reserve(out_buffer_size);
  drawing.surface =
      cairo_pdf_surface_create_for_stream(write_to_sink, nullptr, document->sheet_width, document->sheet_height);
  cairo_pdf_surface_set_metadata(drawing.surface, CAIRO_PDF_METADATA_CREATOR, document->creator);
  drawing.cr = cairo_create(drawing.surface);
  drawing.font_map = pango_cairo_font_map_new();
  drawing.context = pango_font_map_create_context(drawing.font_map);
  pango_cairo_context_set_resolution(drawing.context, 72.0);
  cairo_font_options_t* font_options = cairo_font_options_create();
  cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(drawing.context, font_options);
  cairo_font_options_destroy(font_options);
  pango_context_set_round_glyph_positions(drawing.context, FALSE);
  pango_context_set_language(drawing.context, pango_language_from_string("ja"));
  pango_cairo_update_context(drawing.cr, drawing.context);
  drawing.attributes = pango_attr_list_new();
  if (document->backslash_family != nullptr) {
    drawing.backslash_attributes = pango_attr_list_new();
    pango_attr_list_insert(drawing.backslash_attributes, pango_attr_family_new(document->backslash_family));
  }
  set_type_size(type_size_max);
  start_drawing_thread();
}

void start_sheet_now(double sheet_width, double sheet_height, double size)
{
  cairo_pdf_surface_set_size(drawing.surface, sheet_width, sheet_height);
  // A tagged document's sheets are parts of one document element, begun on
  // the first sheet once it has its size (setting a sheet's size starts its
  // drawing anew).
  if (drawing.tagged && drawing.open_tags.empty())
    begin_tag_now(pdf_drawing::structure_tag::document);
  if (size != drawing.size)
    set_type_size(size);
  cairo_set_source_rgb(drawing.cr, 0, 0, 0);
}

void draw_rule_now(pdf_drawing::rule_kind kind, double left, double right, double top, long marks)
{
  using pdf_drawing::rule_kind;
  const double size = drawing.size;
  const double thickness = thin_thickness();
  switch (kind) {
  case rule_kind::thin:
    fill_band(left, right, top + size * middle_depth, thickness);
    return;
  case rule_kind::double_:
    fill_band(left, right, top + size * (middle_depth - double_rule_gap / 2), thickness);
    fill_band(left, right, top + size * (middle_depth + double_rule_gap / 2), thickness);
    return;
  case rule_kind::underline:
    fill_band(left, right, top + drawing.underline_middle, thickness);
    return;
  case rule_kind::mark: {
    const double side = size * mark_side;
    const double step = marks > 0 ? (right - left) / static_cast<double>(marks) : 0.0;
    for (long i = 0; i < marks; ++i) {
      const double middle = left + step * (static_cast<double>(i) + 0.5);
      cairo_rectangle(drawing.cr, middle - side / 2, top + size * middle_depth - side / 2, side, side);
    }
    cairo_fill(drawing.cr);
    return;
  }
  }
}

// ---- Glyphs fitted to their cells ----
//
// A character's glyphs whose ink would pass its cells or its line (a colour
// emoji font's pictures are a quarter of an em wider than their two cells,
// a fallback font's letter may be wider than its one) are drawn smaller, at
// the largest share of the type size that fits, scaled about the middle of
// the cells and the line, their shape kept. Glyphs that fit are drawn at the
// type size where they are placed, as before.

// Ink passing its cells by less than this share of the type size is left
// as it is: the glyphs' extents are rounded, and some glyphs reach the
// edges of their advance.
constexpr double fit_slack = 0.005;
// A picture that would pass its cells is fitted to them less this much
// (points) on each side: one painted from the font's PNG lies exactly in
// its box, and keeps a gap to a picture beside it; one that cairo 1.16
// draws (a glyph with no PNG) is an image of whole points placed at a
// whole point, up to half a point off, and still stays inside.
constexpr double picture_inset = 0.5;

bool colour_glyph(PangoFont* font, PangoGlyph glyph);

// The ink of a glyph at `x` across from the pen's start added to the box.
void add_ink(ink_box& box, PangoFont* font, const PangoGlyphInfo& glyph, double x)
{
  if (font == nullptr || glyph.glyph == PANGO_GLYPH_EMPTY || (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
    return;
  PangoRectangle ink{};
  hb_font_t* hb = pango_font_get_hb_font(font);
  hb_glyph_extents_t extents{};
  if (hb != nullptr && colour_glyph(font, glyph.glyph) && hb_font_get_glyph_extents(hb, glyph.glyph, &extents)) {
    // A picture's extents as the font's tables give them: cairo's would
    // decode its image once more.
    ink = {extents.x_bearing, -extents.y_bearing, extents.width, -extents.height};
  } else {
    pango_font_get_glyph_extents(font, glyph.glyph, &ink, nullptr);
  }
  if (ink.width <= 0 || ink.height <= 0)
    return;
  const double left = x + points(glyph.geometry.x_offset + ink.x);
  const double top = points(glyph.geometry.y_offset + ink.y);
  const double right = left + points(ink.width);
  const double bottom = top + points(ink.height);
  if (box.empty) {
    box = {left, right, top, bottom, false};
    return;
  }
  box.left = std::min(box.left, left);
  box.right = std::max(box.right, right);
  box.top = std::min(box.top, top);
  box.bottom = std::max(box.bottom, bottom);
}

// The middle of a character's cells and line, about which its glyphs are
// scaled.
struct fit_centre {
  double x = 0.0;
  double y = 0.0;
};

fit_centre centre_of(const pdf_drawing::text_cell& cell, double baseline)
{
  return {cell.left + cell.width / 2, baseline - drawing.size * (baseline_depth - line_pitch / 2)};
}

// The share of the type size the character's glyphs are drawn at, their
// ink at `x` across and at the baseline: 1 where it lies inside the cells
// and the line. A picture that does not is fitted to them less
// picture_inset.
double fit_scale(const ink_box& ink, double x, double baseline, const pdf_drawing::text_cell& cell, bool picture)
{
  if (ink.empty)
    return 1.0;
  const fit_centre centre = centre_of(cell, baseline);
  const double half_width = cell.width / 2;
  const double half_height = drawing.size * line_pitch / 2;
  const double slack = drawing.size * fit_slack;
  const double inset = picture ? std::min(picture_inset, half_width / 4) : 0.0;
  const double left = x + ink.left;
  const double right = x + ink.right;
  const double top = baseline + ink.top;
  const double bottom = baseline + ink.bottom;
  if (left >= centre.x - half_width - slack && right <= centre.x + half_width + slack &&
      top >= centre.y - half_height - slack && bottom <= centre.y + half_height + slack)
    return 1.0;
  // Each side's room from the middle over the ink's reach from it.
  double scale = 1.0;
  if (left < centre.x - (half_width - inset))
    scale = std::min(scale, (half_width - inset) / (centre.x - left));
  if (right > centre.x + (half_width - inset))
    scale = std::min(scale, (half_width - inset) / (right - centre.x));
  if (top < centre.y - (half_height - inset))
    scale = std::min(scale, (half_height - inset) / (centre.y - top));
  if (bottom > centre.y + (half_height - inset))
    scale = std::min(scale, (half_height - inset) / (bottom - centre.y));
  return scale;
}

// The font drawn at the share of its size (made the first time).
cairo_scaled_font_t* fitted_font(cairo_scaled_font_t* font, double scale)
{
  cairo_matrix_t matrix;
  cairo_scaled_font_get_font_matrix(font, &matrix);
  cairo_font_face_t* face = cairo_scaled_font_get_font_face(font);
  const fitted_key key{face, matrix.xx, matrix.yx, matrix.xy, matrix.yy, scale};
  if (auto found = drawing.fitted_fonts.find(key); found != drawing.fitted_fonts.end())
    return found->second;
  cairo_matrix_t ctm;
  cairo_scaled_font_get_ctm(font, &ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_get_font_options(font, options);
  cairo_matrix_scale(&matrix, scale, scale);
  cairo_scaled_font_t* fitted = cairo_scaled_font_create(face, &matrix, &ctm, options);
  cairo_font_options_destroy(options);
  return drawing.fitted_fonts.emplace(key, fitted).first->second;
}

// A glyph placed at (x, y) moved as its character is scaled about the centre.
cairo_glyph_t fitted_glyph(unsigned long glyph, double x, double y, fit_centre centre, double scale)
{
  return {glyph, centre.x + (x - centre.x) * scale, centre.y + (y - centre.y) * scale};
}

// Whether a cached character's glyphs, centred in the cells, lie inside
// them and the line (within the slack), told from what the cache holds.
bool fits_cells(const shaped_char& shaped, const pdf_drawing::text_cell& cell)
{
  return shaped.ink.empty || (shaped.fits_line && cell.width / 2 >= shaped.reach);
}

// ---- Colour pictures in the text layer ----
//
// A colour emoji font's glyph is a picture (a PNG of the font's, or layers
// of colour). cairo 1.16 draws such a glyph into the PDF as an image and
// leaves its text out of the text layer; later versions may draw it as a
// glyph with its text. So a picture is drawn with no text of its own (a
// cluster of no bytes), after a blank glyph of the held texts' font in the
// character's cells that holds its text (hold_place): the text layer has
// the character once, whichever way cairo draws the picture. The blank
// glyph comes first: cairo 1.16 fails a tagged document (invalid tag
// nesting) whose sheet begins with such a picture.

void show_batch();
void hold_place(std::string_view bytes, const pdf_drawing::text_cell& cell, double baseline);

// The batch made ready for glyphs of the font: drawn first if it holds
// another font's.
void use_batch_font(cairo_scaled_font_t* font)
{
  glyph_batch& batch = drawing.batch;
  if (batch.font != font) {
    show_batch();
    batch.font = font;
  }
}

// Glyphs of the font added to the batch as one cluster, standing for the
// text.
void batch_glyphs(cairo_scaled_font_t* font, std::span<const cairo_glyph_t> glyphs, std::string_view text)
{
  use_batch_font(font);
  glyph_batch& batch = drawing.batch;
  batch.glyphs.insert(batch.glyphs.end(), glyphs.begin(), glyphs.end());
  batch.text.append(text);
  batch.clusters.push_back({static_cast<int>(text.size()), static_cast<int>(glyphs.size())});
}

// Whether the font draws the glyph as a colour picture.
bool colour_glyph(PangoFont* font, PangoGlyph glyph)
{
  hb_font_t* hb = font != nullptr ? pango_font_get_hb_font(font) : nullptr;
  if (hb == nullptr || glyph == PANGO_GLYPH_EMPTY || (glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
    return false;
  hb_face_t* face = hb_font_get_face(hb);
  if (hb_ot_color_has_png(face)) {
    hb_blob_t* png = hb_ot_color_glyph_reference_png(hb, glyph);
    const bool drawn = hb_blob_get_length(png) > 0;
    hb_blob_destroy(png);
    if (drawn)
      return true;
  }
  unsigned int none = 0;
  return hb_ot_color_has_layers(face) && hb_ot_color_glyph_get_layers(face, glyph, 0, &none, nullptr) > 0;
}

// ---- Colour pictures painted from the font's PNG ----
//
// cairo 1.16 draws a colour glyph as an image of one pixel a point, placed
// at a whole point: a 12 pt emoji is a 12x12 image, blurred on paper. A
// glyph whose picture is a PNG of the font's (CBDT, sbix) is painted from
// that PNG instead, at the PNG's own resolution, scaled into the glyph's
// box (its ink as the font's tables give it, fitted to the cells as any
// glyph) exactly where cairo would put its image. cairo's PDF holds one
// image for each unique id its surfaces are given: the id names the face
// (by its number in the document) and the glyph, so a picture is one image
// of the document however often it is drawn, and also when it is decoded
// again after it left the cache. A glyph with no PNG (layers of colour) or
// whose PNG does not decode is drawn by cairo as before.

// The bytes of a PNG, read by cairo in pieces.
struct png_bytes {
  std::span<const unsigned char> data;
  std::size_t at = 0;
};

cairo_status_t read_png(void* closure, unsigned char* data, unsigned int length)
{
  auto& png = *static_cast<png_bytes*>(closure);
  if (png.data.size() - png.at < length)
    return CAIRO_STATUS_READ_ERROR;
  std::copy_n(png.data.begin() + static_cast<std::ptrdiff_t>(png.at), length, data);
  png.at += length;
  return CAIRO_STATUS_SUCCESS;
}

void free_unique_id(void* id) { delete static_cast<std::string*>(id); }

// The face's number in the document (a new face: the next number).
std::size_t face_number(hb_face_t* face)
{
  std::vector<hb_face_t*>& faces = drawing.pictures.faces;
  const auto found = std::find(faces.begin(), faces.end(), face);
  if (found != faces.end())
    return static_cast<std::size_t>(found - faces.begin());
  faces.push_back(hb_face_reference(face));
  return faces.size() - 1;
}

// The picture decoded from the PNG the font has for the glyph (nullptr:
// none, or it does not decode), kept for the glyphs to come.
cairo_surface_t* decoded_picture(const picture_key& key, hb_font_t* hb, hb_codepoint_t glyph)
{
  picture_cache& cache = drawing.pictures;
  ++cache.asked;
  if (auto found = cache.kept.find(key); found != cache.kept.end()) {
    found->second.used = cache.asked;
    return found->second.image;
  }
  if (cache.kept.size() >= pictures_kept_max) {
    const auto oldest = std::min_element(cache.kept.begin(), cache.kept.end(),
                                         [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    if (oldest->second.image != nullptr)
      cairo_surface_destroy(oldest->second.image);
    cache.kept.erase(oldest);
  }
  hb_blob_t* blob = hb_ot_color_glyph_reference_png(hb, glyph);
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  cairo_surface_t* image = nullptr;
  if (data != nullptr && length > 0) {
    png_bytes png{{reinterpret_cast<const unsigned char*>(data), length}};
    image = cairo_image_surface_create_from_png_stream(read_png, &png);
    auto* id = new std::string("gridlay picture " + std::to_string(key.first) + " " + std::to_string(glyph));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(image) <= 0 ||
        cairo_image_surface_get_height(image) <= 0 ||
        cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(id->data()),
                                    id->size(), free_unique_id, id) != CAIRO_STATUS_SUCCESS) {
      delete id;
      cairo_surface_destroy(image);
      image = nullptr;
    }
  }
  hb_blob_destroy(blob);
  cache.kept.emplace(key, kept_picture{image, cache.asked});
  return image;
}

// The glyph's picture to paint on the sheet in hand: nullptr where it has
// none, or where the sheet's pictures already take sheet_pictures_bytes_max.
cairo_surface_t* picture_image(hb_font_t* hb, hb_codepoint_t glyph)
{
  picture_cache& cache = drawing.pictures;
  const picture_key key{face_number(hb_font_get_face(hb)), glyph};
  cairo_surface_t* image = decoded_picture(key, hb, glyph);
  if (image == nullptr || cache.on_sheet.count(key) != 0)
    return image;
  const auto bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(image)) *
                     static_cast<std::size_t>(cairo_image_surface_get_height(image));
  if (cache.sheet_bytes + bytes > sheet_pictures_bytes_max)
    return nullptr;
  cache.on_sheet.insert(key);
  cache.sheet_bytes += bytes;
  return image;
}

// Glyphs of a colour font placed (each drawn at `scale` of the type size)
// whose pictures go into the batch from the font's PNG, painted where cairo
// would draw them; the others, for cairo to draw, moved to the front, and
// their count.
std::size_t queue_pictures(PangoFont* font, std::span<cairo_glyph_t> placed, double scale)
{
  hb_font_t* hb = font != nullptr ? pango_font_get_hb_font(font) : nullptr;
  if (hb == nullptr || !hb_ot_color_has_png(hb_font_get_face(hb)))
    return placed.size();
  std::size_t left_over = 0;
  for (const cairo_glyph_t& glyph : placed) {
    const auto index = static_cast<hb_codepoint_t>(glyph.index);
    hb_glyph_extents_t extents{};
    cairo_surface_t* image = nullptr;
    if (hb_font_get_glyph_extents(hb, index, &extents) && extents.width > 0 && extents.height < 0)
      image = picture_image(hb, index);
    if (image == nullptr) {
      placed[left_over++] = glyph;
      continue;
    }
    drawing.batch.pictures.push_back({cairo_surface_reference(image), glyph.x + scale * points(extents.x_bearing),
                                      glyph.y - scale * points(extents.y_bearing), scale * points(extents.width),
                                      -scale * points(extents.height)});
  }
  return left_over;
}

// A picture painted into its box.
void paint_picture(const placed_picture& picture)
{
  cairo_t* cr = drawing.cr;
  cairo_save(cr);
  cairo_translate(cr, picture.left, picture.top);
  cairo_scale(cr, picture.width / cairo_image_surface_get_width(picture.image),
              picture.height / cairo_image_surface_get_height(picture.image));
  cairo_set_source_surface(cr, picture.image, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The pictures let go, those in the batch and those kept, and the faces.
void drop_pictures()
{
  for (const placed_picture& picture : drawing.batch.pictures)
    cairo_surface_destroy(picture.image);
  drawing.batch.pictures.clear();
  for (auto& [key, kept] : drawing.pictures.kept) {
    if (kept.image != nullptr)
      cairo_surface_destroy(kept.image);
  }
  for (hb_face_t* face : drawing.pictures.faces)
    hb_face_destroy(face);
  drawing.pictures = picture_cache{};
}

// Whether every glyph the string draws is a colour picture (and it draws one).
bool all_pictures(PangoFont* font, const PangoGlyphString* glyphs)
{
  bool any = false;
  for (int g = 0; g < glyphs->num_glyphs; ++g) {
    const PangoGlyph glyph = glyphs->glyphs[g].glyph;
    if (glyph == PANGO_GLYPH_EMPTY)
      continue;
    if (!colour_glyph(font, glyph))
      return false;
    any = true;
  }
  return any;
}

// Glyphs of a colour font drawn as they are placed, with no text.
void show_pictures(PangoFont* font, const PangoGlyphString* glyphs, double x, double baseline)
{
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  if (scaled == nullptr)
    return;
  std::vector<cairo_glyph_t> placed;
  for (int g = 0; g < glyphs->num_glyphs; ++g) {
    const PangoGlyphInfo& glyph = glyphs->glyphs[g];
    if (glyph.glyph != PANGO_GLYPH_EMPTY)
      placed.push_back({glyph.glyph, x + points(glyph.geometry.x_offset), baseline + points(glyph.geometry.y_offset)});
    x += points(glyph.geometry.width);
  }
  placed.resize(queue_pictures(font, placed, 1.0));
  if (placed.empty())
    return;
  const cairo_text_cluster_t no_text{0, static_cast<int>(placed.size())};
  cairo_set_scaled_font(drawing.cr, scaled);
  cairo_show_text_glyphs(drawing.cr, "", 0, placed.data(), static_cast<int>(placed.size()), &no_text, 1,
                         cairo_text_cluster_flags_t{});
}

// A run of text and its characters' cells, and the bytes of a piece of it
// shaped in one font.
struct shaped_run {
  std::string_view utf8;
  std::span<const pdf_drawing::text_cell> cells;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Glyphs drawn as their outlines filled: in the PDF a shape, which stands
// for no text. (Glyphs shown with a cluster of no bytes are marked as
// having no text, but poppler's reading of a tagged PDF's structure then
// takes their font's text for them, and loses the text after them.)
void fill_glyphs(cairo_scaled_font_t* font, std::span<const cairo_glyph_t> glyphs)
{
  show_batch();
  if (glyphs.empty())
    return;
  cairo_set_scaled_font(drawing.cr, font);
  cairo_glyph_path(drawing.cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_fill(drawing.cr);
}

// Glyphs shaped and placed (a glyph's pen position at `x`, each glyph in
// its character's cells), drawn with each character's glyphs fitted to its
// cells at its share of the type size. With own_text, the glyphs of a
// character stand for its text and for that of the characters after it
// that draw none; glyphs drawn smaller are filled outlines, their text held
// apart. Pictures stand for none (their text is held apart before), nor,
// without own_text, do other glyphs (filled outlines).
void show_fitted(PangoFont* font, const PangoGlyphString* glyphs, std::span<const std::size_t> glyph_chars,
                 std::span<const double> scales, const shaped_run& run, bool pictures, bool own_text, double x,
                 double baseline)
{
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  if (scaled == nullptr)
    return;
  // Which characters draw a glyph, and where each one's text begins.
  std::vector<bool> draws(run.cells.size(), false);
  for (int g = 0; g < glyphs->num_glyphs; ++g) {
    if (glyphs->glyphs[g].glyph != PANGO_GLYPH_EMPTY)
      draws[glyph_chars[static_cast<std::size_t>(g)]] = true;
  }
  auto text_begin = [&](std::size_t i) { return std::clamp(run.cells[i].byte, run.begin, run.end); };
  std::vector<bool> texted(run.cells.size(), false);
  std::vector<cairo_glyph_t> placed;
  for (int g = 0; g < glyphs->num_glyphs;) {
    // The glyphs from g to the next character's are this one's.
    const std::size_t i = glyph_chars[static_cast<std::size_t>(g)];
    const fit_centre centre = centre_of(run.cells[i], baseline);
    placed.clear();
    for (; g < glyphs->num_glyphs && glyph_chars[static_cast<std::size_t>(g)] == i; ++g) {
      const PangoGlyphInfo& glyph = glyphs->glyphs[g];
      if (glyph.glyph != PANGO_GLYPH_EMPTY) {
        const double glyph_x = x + points(glyph.geometry.x_offset);
        const double glyph_y = baseline + points(glyph.geometry.y_offset);
        placed.push_back(scales[i] < 1.0 ? fitted_glyph(glyph.glyph, glyph_x, glyph_y, centre, scales[i])
                                         : cairo_glyph_t{glyph.glyph, glyph_x, glyph_y});
      }
      x += points(glyph.geometry.width);
    }
    if (placed.empty())
      continue;
    std::string_view text;
    if (own_text && !pictures && !texted[i]) {
      texted[i] = true;
      // From the first character that draws (or the piece's start) to the
      // next that draws (or the piece's end).
      const bool first = std::find(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(i), true) ==
                         draws.begin() + static_cast<std::ptrdiff_t>(i);
      std::size_t next = i + 1;
      while (next < run.cells.size() && !draws[next])
        ++next;
      const std::size_t begin = first ? run.begin : text_begin(i);
      const std::size_t end = next < run.cells.size() ? text_begin(next) : run.end;
      text = run.utf8.substr(begin, end - begin);
    }
    if (pictures) {
      placed.resize(queue_pictures(font, placed, scales[i]));
      if (placed.empty())
        continue;
    }
    cairo_scaled_font_t* font_used = scales[i] < 1.0 ? fitted_font(scaled, scales[i]) : scaled;
    if (!pictures && (scales[i] < 1.0 || !own_text)) {
      if (!text.empty())
        hold_place(text, run.cells[i], baseline);
      fill_glyphs(font_used, placed);
      continue;
    }
    batch_glyphs(font_used, placed, text);
  }
}

// A run of text shaped as a whole, each glyph then placed in its
// character's cells: for the characters the cache does not hold. Without
// own_text the glyphs stand for no text (a spread heading's text is held
// apart, see draw_spread).
void draw_text_shaped(const char* text, std::size_t length, const pdf_drawing::text_cell* first_cell,
                      std::size_t cell_count, double top, bool own_text)
{
  if (cell_count == 0 || length == 0)
    return;
  const std::string_view utf8(text, length);
  const std::span<const pdf_drawing::text_cell> cells(first_cell, cell_count);
  const double baseline = top + drawing.size * baseline_depth;
  const auto text_length = static_cast<int>(utf8.size());
  // The character of each byte of the text.
  std::vector<std::size_t> char_of_byte(utf8.size(), 0);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t end = i + 1 < cells.size() ? cells[i + 1].byte : utf8.size();
    for (std::size_t b = cells[i].byte; b < end && b < utf8.size(); ++b)
      char_of_byte[b] = i;
  }
  auto units = [](double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); };
  GList* items = pango_itemize(drawing.context, utf8.data(), 0, text_length, drawing.attributes, nullptr);
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = static_cast<PangoItem*>(node->data);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape_with_flags(utf8.data() + item->offset, item->length, utf8.data(), text_length, &item->analysis, glyphs,
                           PANGO_SHAPE_NONE);
    const int count = glyphs->num_glyphs;
    auto char_at = [&](int glyph) {
      const auto byte = static_cast<std::size_t>(item->offset + glyphs->log_clusters[glyph]);
      return char_of_byte[std::min(byte, utf8.size() - 1)];
    };
    if (count > 0) {
      // Each glyph's pen position is its character's first cell, and the
      // glyph is centred in the character's cells.
      const double origin = cells[char_at(0)].left;
      for (int g = 0; g < count; ++g) {
        const pdf_drawing::text_cell& cell = cells[char_at(g)];
        const bool cluster_start = g == 0 || glyphs->log_clusters[g] != glyphs->log_clusters[g - 1];
        const bool cluster_end = g + 1 == count || glyphs->log_clusters[g + 1] != glyphs->log_clusters[g];
        PangoGlyphGeometry& geometry = glyphs->glyphs[g].geometry;
        const int start = units(cell.left - origin);
        if (cluster_start)
          geometry.x_offset = units(cell.width / 2) - geometry.width / 2;
        const double next = g + 1 < count && cluster_end ? cells[char_at(g + 1)].left : cell.left + cell.width;
        geometry.width = cluster_end ? units(next - origin) - start : 0;
      }
      // A glyph no font has: a box of our own inside its character's cells
      // (pango's box of the code in hex is wider than a cell).
      for (int g = 0; g < count; ++g) {
        if ((glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0)
          continue;
        ++drawing.unknown_glyphs;
        glyphs->glyphs[g].glyph = PANGO_GLYPH_EMPTY;
        const pdf_drawing::text_cell& cell = cells[char_at(g)];
        const double thickness = thin_thickness();
        const double inset = cell.width * missing_box_inset + thickness / 2;
        cairo_rectangle(drawing.cr, cell.left + inset, top + drawing.size * em_top + thickness / 2,
                        cell.width - 2 * inset, drawing.size - thickness);
        cairo_set_line_width(drawing.cr, thickness);
        cairo_stroke(drawing.cr);
      }
      // Each character's ink where its glyphs are placed, and the share of
      // the type size that fits it to its cells.
      std::vector<std::size_t> glyph_chars(static_cast<std::size_t>(count));
      std::vector<ink_box> inks(cells.size());
      double pen = origin;
      for (int g = 0; g < count; ++g) {
        glyph_chars[static_cast<std::size_t>(g)] = char_at(g);
        add_ink(inks[char_at(g)], item->analysis.font, glyphs->glyphs[g], pen);
        pen += points(glyphs->glyphs[g].geometry.width);
      }
      const bool pictures = all_pictures(item->analysis.font, glyphs);
      std::vector<double> scales(cells.size(), 1.0);
      bool fitted = false;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        scales[i] = fit_scale(inks[i], 0.0, baseline, cells[i], pictures);
        fitted = fitted || scales[i] < 1.0;
      }
      if (pictures && own_text) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
          const std::size_t begin = cells[i].byte;
          const std::size_t end = i + 1 < cells.size() ? cells[i + 1].byte : utf8.size();
          const auto item_begin = static_cast<std::size_t>(item->offset);
          if (begin >= item_begin && begin < item_begin + static_cast<std::size_t>(item->length) && begin < end &&
              end <= utf8.size())
            hold_place(utf8.substr(begin, end - begin), cells[i], baseline);
        }
      }
      // The text held so far drawn first, in the text layer's order.
      show_batch();
      if (fitted || !own_text) {
        const shaped_run run{utf8, cells, static_cast<std::size_t>(item->offset),
                             static_cast<std::size_t>(item->offset + item->length)};
        show_fitted(item->analysis.font, glyphs, glyph_chars, scales, run, pictures, own_text, origin, baseline);
      } else if (pictures) {
        show_pictures(item->analysis.font, glyphs, origin, baseline);
      } else {
        PangoGlyphItem glyph_item{item, glyphs, 0, 0, 0};
        cairo_move_to(drawing.cr, origin, baseline);
        pango_cairo_show_glyph_item(drawing.cr, utf8.data(), &glyph_item);
      }
    }
    pango_glyph_string_free(glyphs);
    pango_item_free(item);
  }
  g_list_free(items);
}

// The glyphs of the batch shown, and the batch emptied.
void show_batch()
{
  glyph_batch& batch = drawing.batch;
  if (!batch.glyphs.empty()) {
    cairo_set_scaled_font(drawing.cr, batch.font);
    cairo_show_text_glyphs(drawing.cr, batch.text.data(), static_cast<int>(batch.text.size()), batch.glyphs.data(),
                           static_cast<int>(batch.glyphs.size()), batch.clusters.data(),
                           static_cast<int>(batch.clusters.size()), cairo_text_cluster_flags_t{});
  }
  for (const placed_picture& picture : batch.pictures) {
    paint_picture(picture);
    cairo_surface_destroy(picture.image);
  }
  batch.pictures.clear();
  batch.glyphs.clear();
  batch.clusters.clear();
  batch.text.clear();
  batch.font = nullptr;
}

// The key of a character of at most four UTF-8 bytes: the bytes packed.
// No byte of a character is zero, and the first tells the length.
std::uint32_t cache_key(std::string_view utf8)
{
  std::uint32_t key = 0;
  for (char byte : utf8)
    key = key << 8 | static_cast<unsigned char>(byte);
  return key;
}

// A character as the cache holds it, shaped the first time it is asked for.
const shaped_char& shape_char(std::string_view utf8)
{
  const std::uint32_t key = cache_key(utf8);
  if (auto found = drawing.glyph_cache.find(key); found != drawing.glyph_cache.end())
    return found->second;
  shaped_char shaped;
  PangoAttrList* attributes =
      utf8 == "\\" && drawing.backslash_attributes != nullptr ? drawing.backslash_attributes : drawing.attributes;
  // The yen sign (the byte 0x5C) of a font that draws U+005C as one: that
  // glyph, made for the one cell, not the full-width glyph of U+00A5,
  // which would be drawn smaller to fit the cell (a font switch at every
  // yen sign of an amount). cairo maps the glyph to the text it stands
  // for, U+00A5; U+005C itself then comes from another font.
  if (utf8 == "\xC2\xA5" && std::find(yen_sign_fonts.begin(), yen_sign_fonts.end(), drawing.family) != yen_sign_fonts.end())
    utf8 = "\\";
  const auto length = static_cast<int>(utf8.size());
  GList* items = pango_itemize(drawing.context, utf8.data(), 0, length, attributes, nullptr);
  if (items != nullptr && items->next == nullptr) {
    auto* item = static_cast<PangoItem*>(items->data);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape(utf8.data(), length, &item->analysis, glyphs);
    const auto count = static_cast<std::size_t>(std::max(glyphs->num_glyphs, 0));
    bool cached = count <= glyphs_per_char_max && item->analysis.font != nullptr;
    // A glyph the font lacks is drawn by pango's own path, as a box.
    for (std::size_t g = 0; g < count && cached; ++g)
      cached = (glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0;
    if (cached) {
      shaped.font = PANGO_FONT(g_object_ref(item->analysis.font));
      shaped.scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(shaped.font));
      shaped.glyph_count = count;
      for (std::size_t g = 0; g < count; ++g) {
        shaped.glyphs[g] = glyphs->glyphs[g];
        add_ink(shaped.ink, shaped.font, shaped.glyphs[g], shaped.width);
        shaped.width += points(glyphs->glyphs[g].geometry.width);
      }
      shaped.picture = all_pictures(shaped.font, glyphs);
      if (!shaped.ink.empty) {
        const double middle = shaped.width / 2;
        const double slack = drawing.size * fit_slack;
        shaped.reach = std::max(middle - shaped.ink.left, shaped.ink.right - middle) - slack;
        shaped.fits_line = shaped.ink.top >= -drawing.size * baseline_depth - slack &&
                           shaped.ink.bottom <= drawing.size * (line_pitch - baseline_depth) + slack;
      }
      if (shaped.scaled == nullptr) {
        g_object_unref(shaped.font);
        shaped = shaped_char{};
      }
    }
    pango_glyph_string_free(glyphs);
  }
  for (GList* node = items; node != nullptr; node = node->next)
    pango_item_free(static_cast<PangoItem*>(node->data));
  g_list_free(items);
  return drawing.glyph_cache.emplace(key, shaped).first->second;
}

void add_to_batch(const shaped_char& shaped, std::string_view text, const pdf_drawing::text_cell& cell,
                  double baseline);

// A heading spread over its column: its characters' glyphs as one cluster
// whose text is the characters without the blanks, which cairo gives as
// the glyphs' actual text. Where the characters are not all of one font,
// or one is a colour picture, drawn smaller to fit, or not in the cache,
// each is drawn in its cells standing for no text, and a held glyph in the
// first one's cells holds the word's text: a reader of the PDF then finds
// the heading as one word, not its characters apart. False where a
// character is drawn as lines: the run is then drawn as any other.
bool draw_spread(std::string_view utf8, std::span<const pdf_drawing::text_cell> cells, double baseline)
{
  std::string word;
  std::vector<cairo_glyph_t> glyphs;
  cairo_scaled_font_t* font = nullptr;
  bool apart = false;                   // each character drawn on its own, the text held apart
  std::vector<std::size_t> characters;  // the cells of the characters drawn
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t end = i + 1 < cells.size() ? cells[i + 1].byte : utf8.size();
    if (cells[i].byte >= end || end > utf8.size())
      return false;
    const std::string_view bytes = utf8.substr(cells[i].byte, end - cells[i].byte);
    if (bytes == " " || bytes == "\xE3\x80\x80")
      continue;
    if (cells[i].as_lines)
      return false;
    characters.push_back(i);
    word.append(bytes);
    const shaped_char* shaped = bytes.size() <= sizeof(std::uint32_t) ? &shape_char(bytes) : nullptr;
    if (shaped == nullptr || shaped->font == nullptr || shaped->picture || (font != nullptr && shaped->scaled != font)) {
      apart = true;
      continue;
    }
    font = shaped->scaled;
    double x = cells[i].left + cells[i].width / 2 - shaped->width / 2;
    if (!fits_cells(*shaped, cells[i]))
      apart = true;
    for (std::size_t g = 0; g < shaped->glyph_count; ++g) {
      const PangoGlyphInfo& glyph = shaped->glyphs[g];
      if (glyph.glyph != PANGO_GLYPH_EMPTY)
        glyphs.push_back({glyph.glyph, x + points(glyph.geometry.x_offset), baseline + points(glyph.geometry.y_offset)});
      x += points(glyph.geometry.width);
    }
  }
  if (apart && characters.size() > 1) {
    hold_place(word, cells[characters.front()], baseline);
    const double top = baseline - drawing.size * baseline_depth;
    for (std::size_t i : characters) {
      const std::size_t end = i + 1 < cells.size() ? cells[i + 1].byte : utf8.size();
      const std::string_view bytes = utf8.substr(cells[i].byte, end - cells[i].byte);
      const shaped_char* shaped = bytes.size() <= sizeof(std::uint32_t) ? &shape_char(bytes) : nullptr;
      if (shaped != nullptr && shaped->font != nullptr) {
        add_to_batch(*shaped, {}, cells[i], baseline);
      } else {
        show_batch();
        const pdf_drawing::text_cell alone{0, cells[i].left, cells[i].width};
        draw_text_shaped(bytes.data(), bytes.size(), &alone, 1, top, false);
      }
    }
    return true;
  }
  if (apart || glyphs.empty())
    return false;
  batch_glyphs(font, glyphs, word);
  return true;
}

// A cached character's glyphs in the batch, centred in its cells whatever
// their advance, standing for the text (a picture's: none, a cluster of no
// bytes). Glyphs fitted to their cells are drawn smaller, as filled
// outlines, and a blank glyph of the held texts' font holds the text in
// the cells at the type size, where a reader of the PDF finds the text of
// the characters beside it; other glyphs without text are filled outlines
// too (see fill_glyphs).
void add_to_batch(const shaped_char& shaped, std::string_view text, const pdf_drawing::text_cell& cell,
                  double baseline)
{
  double x = cell.left + cell.width / 2 - shaped.width / 2;
  const double scale = fits_cells(shaped, cell) ? 1.0 : fit_scale(shaped.ink, x, baseline, cell, shaped.picture);
  const fit_centre centre = centre_of(cell, baseline);
  std::array<cairo_glyph_t, glyphs_per_char_max> placed{};
  std::size_t drawn = 0;
  for (std::size_t g = 0; g < shaped.glyph_count; ++g) {
    const PangoGlyphInfo& glyph = shaped.glyphs[g];
    if (glyph.glyph != PANGO_GLYPH_EMPTY) {
      const double glyph_x = x + points(glyph.geometry.x_offset);
      const double glyph_y = baseline + points(glyph.geometry.y_offset);
      placed[drawn++] = scale < 1.0 ? fitted_glyph(glyph.glyph, glyph_x, glyph_y, centre, scale)
                                    : cairo_glyph_t{glyph.glyph, glyph_x, glyph_y};
    }
    x += points(glyph.geometry.width);
  }
  if (!shaped.picture && (scale < 1.0 || text.empty())) {
    if (!text.empty())
      hold_place(text, cell, baseline);
    fill_glyphs(scale < 1.0 ? fitted_font(shaped.scaled, scale) : shaped.scaled, std::span(placed.data(), drawn));
    return;
  }
  if (shaped.picture) {
    drawn = queue_pictures(shaped.font, std::span(placed.data(), drawn), scale);
    if (drawn == 0)
      return;
  }
  cairo_scaled_font_t* font = scale < 1.0 ? fitted_font(shaped.scaled, scale) : shaped.scaled;
  if (drawn > 0)
    batch_glyphs(font, std::span(placed.data(), drawn), text);
  else
    use_batch_font(font);
}

// A character drawn otherwise than by its glyphs (as lines, or as a colour
// picture) has a blank glyph of the held texts' font as wide as its cells in
// its place, with its text, so that the text layer has the character, and
// sees no gap beside it.
// A blank glyph of the document's font (an ideographic space for a
// full-width character) in the cells, standing for the text; cairo writes
// the text as a marked span of actual text where the glyph already stands
// for another.
void hold_place_in_font(std::string_view bytes, const pdf_drawing::text_cell& cell, double baseline)
{
  const bool full_width = cell.width > drawing.size * cell_pitch * 1.5;
  const shaped_char& blank = shape_char(full_width ? std::string_view("\xE3\x80\x80") : std::string_view(" "));
  if (blank.font != nullptr)
    add_to_batch(blank, bytes, cell, baseline);
  else
    show_batch();
}

void hold_place(std::string_view bytes, const pdf_drawing::text_cell& cell, double baseline)
{
  held_texts& held = drawing.held;
  const long counted = std::lround(cell.width / (drawing.size * cell_pitch));
  const auto cells = static_cast<std::size_t>(std::clamp(counted, 1L, static_cast<long>(held_cells_max)));
  cairo_scaled_font_t* font = held.scaled[cells - 1];
  if (font == nullptr || bytes.empty())
    return;
  std::string key(1, static_cast<char>(cells));
  key.append(bytes);
  auto found = held.glyphs.find(key);
  if (found == held.glyphs.end()) {
    if (held.glyphs.size() >= held_texts_max) {
      hold_place_in_font(bytes, cell, baseline);
      return;
    }
    // Glyph 0 left out: the first held text is glyph 1.
    found = held.glyphs.emplace(std::move(key), held.glyphs.size() + 1).first;
  }
  const double width = drawing.size * cell_pitch * static_cast<double>(cells);
  const cairo_glyph_t glyph{found->second, cell.left + cell.width / 2 - width / 2, baseline};
  batch_glyphs(font, std::span(&glyph, 1), bytes);
}

// A character drawn as lines: in a tagged document its place held as a
// picture's is; else by a blank glyph of the document's font. So the bars
// of an untagged sheet go to cairo with its text in one call: with glyphs
// of the held texts' font they made four calls of every row with two bars,
// and cairo's work on a sheet grows with its calls (twice the time for a
// table of bars). A tagged document's cells are calls of their own anyway.
void hold_lines_place(std::string_view bytes, const pdf_drawing::text_cell& cell, double baseline)
{
  if (drawing.tagged)
    hold_place(bytes, cell, baseline);
  else
    hold_place_in_font(bytes, cell, baseline);
}

void draw_text_now(const char* text, std::size_t length, const pdf_drawing::text_cell* first_cell, std::size_t cell_count,
                   double top, bool spread)
{
  if (cell_count == 0 || length == 0)
    return;
  if (spread && draw_spread(std::string_view(text, length), std::span(first_cell, cell_count),
                            top + drawing.size * baseline_depth))
    return;
  const std::string_view utf8(text, length);
  const std::span<const pdf_drawing::text_cell> cells(first_cell, cell_count);
  const double baseline = top + drawing.size * baseline_depth;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const pdf_drawing::text_cell& cell = cells[i];
    const std::size_t end = i + 1 < cells.size() ? cells[i + 1].byte : utf8.size();
    if (cell.byte >= end || end > utf8.size())
      continue;
    const std::string_view bytes = utf8.substr(cell.byte, end - cell.byte);
    // A blank draws nothing; the text layer sees the gap. In a tagged PDF a
    // blank inside a cell is a glyph, so that the structure's text keeps its
    // words apart.
    if (bytes == " " && !drawing.tagged)
      continue;
    if (cell.as_lines) {
      hold_lines_place(bytes, cell, baseline);
      continue;
    }
    const shaped_char* shaped = bytes.size() <= sizeof(std::uint32_t) ? &shape_char(bytes) : nullptr;
    if (shaped == nullptr || shaped->font == nullptr) {
      show_batch();
      const pdf_drawing::text_cell alone{0, cell.left, cell.width};
      draw_text_shaped(bytes.data(), bytes.size(), &alone, 1, top, true);
      continue;
    }
    if (shaped->picture) {
      hold_place(bytes, cell, baseline);
      add_to_batch(*shaped, {}, cell, baseline);
    } else {
      add_to_batch(*shaped, bytes, cell, baseline);
    }
  }
}

// A sheet's lines, each a band of its weight's thickness, in one fill.
void draw_lines_now(const pdf_drawing::line_segment* first, std::size_t count)
{
  const double thin = thin_thickness();
  for (const pdf_drawing::line_segment& segment : std::span(first, count)) {
    const double thickness = segment.weight == pdf_drawing::line_weight::heavy ? thin * pdf_drawing::heavy_thickness : thin;
    const double from = segment.from - thickness / 2;
    const double along = segment.to - segment.from + thickness;
    if (segment.vertical)
      cairo_rectangle(drawing.cr, segment.at - thickness / 2, from, thickness, along);
    else
      cairo_rectangle(drawing.cr, from, segment.at - thickness / 2, along, thickness);
  }
  cairo_fill(drawing.cr);
}

void end_sheet_now()
{
  show_batch();
  cairo_show_page(drawing.cr);
  drawing.pictures.on_sheet.clear();
  drawing.pictures.sheet_bytes = 0;
  // A sheet's bytes are out once it ends, or the program learns of a failed
  // write a sheet late at most.
  if (drawing.out.size() >= out_buffer_size / 2)
    write_out();
}

// The structure's tag names, in the order of structure_tag.
constexpr std::array<const char*, 5> structure_names{"Document", "Table", "TR", "TH", "TD"};

void begin_tag_now(pdf_drawing::structure_tag tag)
{
  show_batch();
  const char* name = structure_names[static_cast<std::size_t>(tag)];
  drawing.open_tags.push_back(name);
  cairo_tag_begin(drawing.cr, name, "");
}

void end_tag_now()
{
  if (drawing.open_tags.empty())
    return;
  show_batch();
  cairo_tag_end(drawing.cr, drawing.open_tags.back());
  drawing.open_tags.pop_back();
}

void set_metadata(const char* title, const char* date)
{
  drawing.title = title;
  drawing.date = date;
}

int add_outline(int parent, const char* title, long sheet)
{
  drawing.outline.push_back({parent, title, sheet});
  return static_cast<int>(drawing.outline.size());
}

// The document information and the outline, given to cairo as the document
// ends: cairo 1.16 crashes finishing a document that has them once a write
// has failed, so a failed document goes without.
void give_metadata()
{
  // cairo takes neither an empty title nor an empty date.
  if (!drawing.title.empty())
    cairo_pdf_surface_set_metadata(drawing.surface, CAIRO_PDF_METADATA_TITLE, drawing.title.c_str());
  if (!drawing.date.empty())
    cairo_pdf_surface_set_metadata(drawing.surface, CAIRO_PDF_METADATA_CREATE_DATE, drawing.date.c_str());
  std::vector<int> ids(drawing.outline.size() + 1, CAIRO_PDF_OUTLINE_ROOT);
  for (std::size_t i = 0; i < drawing.outline.size(); ++i) {
    const outline_entry& entry = drawing.outline[i];
    const int parent = entry.parent > 0 && static_cast<std::size_t>(entry.parent) <= i
                           ? ids[static_cast<std::size_t>(entry.parent)]
                           : CAIRO_PDF_OUTLINE_ROOT;
    const std::string link = "page=" + std::to_string(entry.sheet);
    ids[i + 1] = cairo_pdf_surface_add_outline(drawing.surface, parent, entry.title.c_str(), link.c_str(),
                                               cairo_pdf_outline_flags_t{});
  }
}

// ---- The sheets drawn on a thread of their own ----
//
// The program's calls for a sheet are recorded as they come, and the sheet
// is drawn (pango, cairo, the document's bytes) on the drawing thread once
// it ends, while the program lays out the next one. At most
// sheets_waiting_max sheets wait to be drawn, so memory stays flat; every
// cairo and pango call of the document is made on the drawing thread.

constexpr std::size_t sheets_waiting_max = 2;

enum class call_kind : unsigned char { start_sheet, rule, text, lines, end_sheet, begin_tag, end_tag };

// One call: its numbers, and where its text, cells or lines are in the
// sheet's record.
struct recorded_call {
  call_kind kind = call_kind::end_sheet;
  pdf_drawing::rule_kind rule = pdf_drawing::rule_kind::thin;
  pdf_drawing::structure_tag tag = pdf_drawing::structure_tag::document;
  bool spread = false;
  std::array<double, 3> numbers{};  // start_sheet: width, height, size; rule: left, right, top; text: top
  long marks = 0;
  std::size_t text = 0;  // offset in bytes
  std::size_t text_length = 0;
  std::size_t first = 0;  // offset in cells or segments
  std::size_t count = 0;
};

struct recorded_sheet {
  std::vector<recorded_call> calls;
  std::string bytes;
  std::vector<pdf_drawing::text_cell> cells;
  std::vector<pdf_drawing::line_segment> segments;
};

struct sheet_queue_record {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<recorded_sheet> waiting;  // recorded and not drawn yet, in order
  std::vector<recorded_sheet> spare;   // drawn, kept for the next sheets' records
  bool busy = false;                   // the drawing thread draws a sheet
  bool stop = false;                   // the drawing thread ends once nothing waits
  std::thread thread;
  recorded_sheet recording;  // the calls given since the last sheet was handed over (program's thread)
};
sheet_queue_record sheet_queue;

void replay(const recorded_sheet& sheet)
{
  for (const recorded_call& call : sheet.calls) {
    const auto& n = call.numbers;
    switch (call.kind) {
    case call_kind::start_sheet:
      start_sheet_now(n[0], n[1], n[2]);
      break;
    case call_kind::rule:
      draw_rule_now(call.rule, n[0], n[1], n[2], call.marks);
      break;
    case call_kind::text:
      draw_text_now(sheet.bytes.data() + call.text, call.text_length, sheet.cells.data() + call.first, call.count, n[0],
                    call.spread);
      break;
    case call_kind::lines:
      draw_lines_now(sheet.segments.data() + call.first, call.count);
      break;
    case call_kind::end_sheet:
      end_sheet_now();
      break;
    case call_kind::begin_tag:
      begin_tag_now(call.tag);
      break;
    case call_kind::end_tag:
      end_tag_now();
      break;
    }
  }
}

// The drawing thread: draws the sheets handed over, in order.
void draw_sheets()
{
  for (;;) {
    recorded_sheet sheet;
    {
      std::unique_lock<std::mutex> held(sheet_queue.lock);
      sheet_queue.changed.wait(held, [] { return sheet_queue.stop || !sheet_queue.waiting.empty(); });
      if (sheet_queue.waiting.empty())
        return;
      sheet = std::move(sheet_queue.waiting.front());
      sheet_queue.waiting.pop_front();
      sheet_queue.busy = true;
    }
    replay(sheet);
    sheet.calls.clear();
    sheet.bytes.clear();
    sheet.cells.clear();
    sheet.segments.clear();
    {
      const std::lock_guard<std::mutex> held(sheet_queue.lock);
      sheet_queue.spare.push_back(std::move(sheet));
      sheet_queue.busy = false;
    }
    sheet_queue.changed.notify_all();
  }
}

void start_drawing_thread()
{
  sheet_queue.stop = false;
  sheet_queue.thread = std::thread(draw_sheets);
}

// The calls recorded so far go to the drawing thread (after the sheets
// waiting, once fewer than sheets_waiting_max wait).
void hand_over()
{
  if (sheet_queue.recording.calls.empty())
    return;
  {
    std::unique_lock<std::mutex> held(sheet_queue.lock);
    sheet_queue.changed.wait(held, [] { return sheet_queue.waiting.size() < sheets_waiting_max; });
    sheet_queue.waiting.push_back(std::move(sheet_queue.recording));
    sheet_queue.recording = recorded_sheet{};
    if (!sheet_queue.spare.empty()) {
      sheet_queue.recording = std::move(sheet_queue.spare.back());
      sheet_queue.spare.pop_back();
    }
  }
  sheet_queue.changed.notify_all();
}

// Every call given so far drawn.
void wait_drawn()
{
  hand_over();
  std::unique_lock<std::mutex> held(sheet_queue.lock);
  sheet_queue.changed.wait(held, [] { return sheet_queue.waiting.empty() && !sheet_queue.busy; });
}

// The drawing thread ended; with discard, the sheets waiting are dropped
// undrawn.
void end_drawing_thread(bool discard)
{
  if (!sheet_queue.thread.joinable())
    return;
  {
    const std::lock_guard<std::mutex> held(sheet_queue.lock);
    if (discard)
      sheet_queue.waiting.clear();
    sheet_queue.stop = true;
  }
  sheet_queue.changed.notify_all();
  sheet_queue.thread.join();
  sheet_queue.waiting.clear();
  sheet_queue.spare.clear();
  sheet_queue.recording = recorded_sheet{};
  sheet_queue.busy = false;
}

recorded_call& record(call_kind kind)
{
  recorded_call& call = sheet_queue.recording.calls.emplace_back();
  call.kind = kind;
  return call;
}

void start_sheet(double sheet_width, double sheet_height, double size)
{
  record(call_kind::start_sheet).numbers = {sheet_width, sheet_height, size};
}

void draw_rule(pdf_drawing::rule_kind kind, double left, double right, double top, long marks)
{
  recorded_call& call = record(call_kind::rule);
  call.rule = kind;
  call.numbers = {left, right, top};
  call.marks = marks;
}

void draw_text(const char* text, std::size_t length, const pdf_drawing::text_cell* first_cell, std::size_t cell_count,
               double top, bool spread)
{
  recorded_sheet& sheet = sheet_queue.recording;
  recorded_call& call = record(call_kind::text);
  call.numbers = {top, 0.0, 0.0};
  call.spread = spread;
  call.text = sheet.bytes.size();
  call.text_length = length;
  call.first = sheet.cells.size();
  call.count = cell_count;
  sheet.bytes.append(text, length);
  sheet.cells.insert(sheet.cells.end(), first_cell, first_cell + cell_count);
}

void draw_lines(const pdf_drawing::line_segment* first, std::size_t count)
{
  recorded_sheet& sheet = sheet_queue.recording;
  recorded_call& call = record(call_kind::lines);
  call.first = sheet.segments.size();
  call.count = count;
  sheet.segments.insert(sheet.segments.end(), first, first + count);
}

void end_sheet()
{
  record(call_kind::end_sheet);
  hand_over();
}

void begin_tag(pdf_drawing::structure_tag tag) { record(call_kind::begin_tag).tag = tag; }

void end_tag() { record(call_kind::end_tag); }

std::size_t unknown_glyphs()
{
  if (sheet_queue.thread.joinable())
    wait_drawn();
  return drawing.unknown_glyphs;
}

bool finish()
{
  if (sheet_queue.thread.joinable())
    wait_drawn();
  end_drawing_thread(false);
  while (!drawing.open_tags.empty())
    end_tag_now();
  if (!drawing.failed && cairo_surface_status(drawing.surface) == CAIRO_STATUS_SUCCESS)
    give_metadata();
  cairo_destroy(drawing.cr);
  drawing.cr = nullptr;
  cairo_surface_finish(drawing.surface);
  write_out();
  const bool failed = drawing.failed || cairo_surface_status(drawing.surface) != CAIRO_STATUS_SUCCESS;
  drop();
  return !failed;
}

void drop()
{
  end_drawing_thread(true);
  drawing.failed = true;  // a surface let go unfinished writes nothing more
  empty_glyph_cache();
  drop_pictures();
  if (drawing.attributes != nullptr)
    pango_attr_list_unref(drawing.attributes);
  if (drawing.backslash_attributes != nullptr)
    pango_attr_list_unref(drawing.backslash_attributes);
  if (drawing.context != nullptr)
    g_object_unref(drawing.context);
  if (drawing.font_map != nullptr)
    g_object_unref(drawing.font_map);
  if (drawing.cr != nullptr)
    cairo_destroy(drawing.cr);
  if (drawing.surface != nullptr)
    cairo_surface_destroy(drawing.surface);
  drop_held_font();
  drawing = drawing_record{};
}

}  // namespace

}  // namespace gridlay

// The module's one export, looked up by the loader under this C name.
extern "C" __attribute__((visibility("default")))
const gridlay::pdf_drawing::drawing_table gridlay_pdf_drawing{
    gridlay::pdf_drawing::drawing_version,
    gridlay::font_installed,
    gridlay::check_font,
    gridlay::fitting_fonts,
    gridlay::start,
    gridlay::start_sheet,
    gridlay::draw_rule,
    gridlay::draw_text,
    gridlay::draw_lines,
    gridlay::end_sheet,
    gridlay::begin_tag,
    gridlay::end_tag,
    gridlay::set_metadata,
    gridlay::add_outline,
    gridlay::finish,
    gridlay::drop,
    gridlay::unknown_glyphs,
};
