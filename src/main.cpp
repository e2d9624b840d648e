// gridlay: formats a Shift-JIS file of comma-separated records as a list table.
#include "invocation/invocation.hpp"

int main(int argc, char** argv)
{
  gridlay::run_environment environment;
  environment.utf8_arguments = gridlay::system_arguments_in_utf8();
  return gridlay::run_gridlay(argc, argv, environment);
}
