// Test support: the end of a whole run that either passes or reports one
// error.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "support/run_capture.hpp"

namespace gridlay::testing {

// An empty message: the run ended with status 0 and wrote nothing. Else it
// ended with status 1 and wrote exactly the error report of message and
// context.
inline void expect_report(const captured_run& run, std::string_view message, std::string_view context)
{
  if (message.empty()) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(escaped(run.output), "");
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(escaped(run.output), escaped(error_report(message, context)));
  }
}

}  // namespace gridlay::testing
