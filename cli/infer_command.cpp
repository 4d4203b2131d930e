// Being written: the infer subcommand.
#include "commands.h"
namespace kintrace::cli {
CommandRunner addInferCommand(CLI::App& app) {
  app.add_subcommand("infer", "Infer a network from a multiple-dataset data file");
  return [] { return exitFailure; };
}
}  // namespace kintrace::cli
