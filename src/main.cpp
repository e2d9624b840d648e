// gridlay: formats a Shift-JIS file of comma-separated records as a list table.
#include "invocation/invocation.hpp"

int main(int argc, char** argv)
{
  return gridlay::run_gridlay(argc, argv, gridlay::run_environment{});
}
