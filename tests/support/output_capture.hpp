// Test support: what the output stream writes, collected in a string.
#pragma once

#include <string>

#include "output/output.hpp"

namespace gridlay::testing {

// Collects what the output stream writes while the object lives; at its end
// the stream goes back to standard output.
struct output_capture {
  std::string bytes;
  output_capture() { open_output({.capture = &bytes}); }
  ~output_capture()
  {
    flush_output();
    open_output({});
  }
  output_capture(const output_capture&) = delete;
  output_capture& operator=(const output_capture&) = delete;
  // Everything written so far.
  const std::string& text()
  {
    flush_output();
    return bytes;
  }
};

}  // namespace gridlay::testing
