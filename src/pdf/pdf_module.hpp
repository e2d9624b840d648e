// The program's side of the drawing module, inside the subsystem: the
// module found, loaded and checked, and the document it draws started,
// written and ended: its font, its file and its bytes (pdf_module.cpp). In
// a build without the module there is none, and a run is told why
// (pdf_none.cpp).
#pragma once

#include "pdf/pdf.hpp"
#include "pdf/pdf_drawing.hpp"

namespace gridlay::pdf_drawing {

// Loads the module when first asked for, finds the font, creates the file
// (only once the font is found) and makes the document; nothing is written
// to the sink yet. ok sets drawing to the module's table; unsupported: this
// build has no module; no_module: it could not be found or loaded
// (pdf_module_failure() says why). Any other status than ok leaves no
// document and no file open.
pdf_status start_document(const pdf_options& options, pdf_sink sink, const drawing_table*& drawing);
// Finishes the document and closes the file it created; false when a write,
// the drawing or the close failed.
bool finish_document();
// Whether a write to the sink has failed so far.
bool document_write_failed();
// Lets the document go unfinished, writing nothing more, and closes its file.
void drop_document();

}  // namespace gridlay::pdf_drawing
