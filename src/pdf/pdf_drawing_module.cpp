// The PDF output's drawing module: the document made with cairo (the PDF
// and its lines), pango (the text, shaped and placed glyph by glyph) and
// fontconfig (the font). Built as a module of its own that the program
// loads when a run asks for a PDF; it exports the drawing table alone, and
// uses nothing of the program but the constants of the PDF header.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_drawing.hpp"

namespace gridlay {

namespace {

// Where lines and marks stand on a line, in type sizes from the line's top.
constexpr double em_top = (line_pitch - 1.0) / 2;  // the top of the type's em box
constexpr double baseline_depth = em_top + 0.88;   // the baseline (a CJK face's ascent)
constexpr double middle_depth = line_pitch / 2;     // rules run through the middle
constexpr double underline_depth = em_top + 1.04;  // just under the em box
constexpr double rule_thickness = 0.06;            // a thin line
constexpr double double_rule_gap = 0.16;           // between the middles of a double line's two
constexpr double mark_side = 0.5;                  // a solid mark's side
constexpr double line_thickness_min = 0.3;         // points: no line prints thinner

struct drawing_record {
  pdf_drawing::write_function write = nullptr;  // where the document's bytes go
  bool failed = false;                           // a write failed, or the document was let go
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* font_map = nullptr;
  PangoContext* context = nullptr;
  PangoAttrList* attributes = nullptr;
  std::string family;  // the font
  double size = 0.0;   // the type size of the sheet in hand
};
drawing_record drawing;

cairo_status_t write_to_sink(void*, const unsigned char* data, unsigned int length)
{
  if (drawing.failed || !drawing.write(data, length)) {
    drawing.failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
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

void set_type_size(double size)
{
  drawing.size = size;
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, drawing.family.c_str());
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  pango_context_set_font_description(drawing.context, description);
  pango_font_description_free(description);
}

void fill_band(double left, double right, double middle, double thickness)
{
  cairo_rectangle(drawing.cr, left, middle - thickness / 2, right - left, thickness);
  cairo_fill(drawing.cr);
}

// ---- The entry points ----

void drop();

void start(const pdf_drawing::document_start* document)
{
  drop();
  drawing.family = document->family;
  drawing.write = document->write;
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
  set_type_size(type_size_max);
}

void start_sheet(double sheet_width, double sheet_height, double size)
{
  cairo_pdf_surface_set_size(drawing.surface, sheet_width, sheet_height);
  if (size != drawing.size)
    set_type_size(size);
  cairo_set_source_rgb(drawing.cr, 0, 0, 0);
}

void draw_rule(pdf_drawing::rule_kind kind, double left, double right, double top, long marks)
{
  using pdf_drawing::rule_kind;
  const double size = drawing.size;
  const double thickness = std::max(line_thickness_min, size * rule_thickness);
  switch (kind) {
  case rule_kind::thin:
    fill_band(left, right, top + size * middle_depth, thickness);
    return;
  case rule_kind::double_:
    fill_band(left, right, top + size * (middle_depth - double_rule_gap / 2), thickness);
    fill_band(left, right, top + size * (middle_depth + double_rule_gap / 2), thickness);
    return;
  case rule_kind::underline:
    fill_band(left, right, top + size * underline_depth, thickness);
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

void draw_text(const char* text, std::size_t length, const pdf_drawing::text_cell* first_cell, std::size_t cell_count,
               double top)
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
      PangoGlyphItem glyph_item{item, glyphs, 0, 0, 0};
      cairo_move_to(drawing.cr, origin, baseline);
      pango_cairo_show_glyph_item(drawing.cr, utf8.data(), &glyph_item);
    }
    pango_glyph_string_free(glyphs);
    pango_item_free(item);
  }
  g_list_free(items);
}

void end_sheet() { cairo_show_page(drawing.cr); }

bool finish()
{
  cairo_destroy(drawing.cr);
  drawing.cr = nullptr;
  cairo_surface_finish(drawing.surface);
  const bool failed = drawing.failed || cairo_surface_status(drawing.surface) != CAIRO_STATUS_SUCCESS;
  drop();
  return !failed;
}

void drop()
{
  drawing.failed = true;  // a surface let go unfinished writes nothing more
  if (drawing.attributes != nullptr)
    pango_attr_list_unref(drawing.attributes);
  if (drawing.context != nullptr)
    g_object_unref(drawing.context);
  if (drawing.font_map != nullptr)
    g_object_unref(drawing.font_map);
  if (drawing.cr != nullptr)
    cairo_destroy(drawing.cr);
  if (drawing.surface != nullptr)
    cairo_surface_destroy(drawing.surface);
  drawing = drawing_record{};
}

}  // namespace

}  // namespace gridlay

// The module's one export, looked up by the loader under this C name.
extern "C" __attribute__((visibility("default")))
const gridlay::pdf_drawing::drawing_table gridlay_pdf_drawing{
    gridlay::pdf_drawing::drawing_version,
    gridlay::font_installed,
    gridlay::start,
    gridlay::start_sheet,
    gridlay::draw_rule,
    gridlay::draw_text,
    gridlay::end_sheet,
    gridlay::finish,
    gridlay::drop,
};
