// Shared text services, the bottom floor of the system: every other subsystem
// may call anything declared here, and nothing here includes any of them.
// One header per concern; this one gathers them:
//   chars.hpp  the Shift-JIS character classes, character steps that always
//              advance, the decimal number reader and writer
//   blocks.hpp the eight- and sixteen-byte scans and the chunked copies
//   utf8.hpp   the conversion between Shift-JIS and UTF-8 of UTF-8 mode
//   unicode.hpp  grapheme clusters and their columns, for UTF-8 mode
//   sample.hpp what a file's first bytes look like: the encoding hints
//   texts.hpp  the system's own texts (messages, help screen, debug tags) as
//              their exact Shift-JIS bytes
//   descriptor.hpp  a write of every byte to a file descriptor
#pragma once

#include "text/chars.hpp"
#include "text/descriptor.hpp"
#include "text/sample.hpp"
#include "text/blocks.hpp"
#include "text/texts.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"
