#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kintrace::cli {

// Exit statuses of kintrace-cli.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;    // anything not caused by the user's input
inline constexpr int exitBadInput = 2;   // a bad data file, table or option

// Each subcommand adds itself to `app` and returns the function that runs it once the command line
// has been parsed; that function returns the exit status. Options are bound to storage owned by
// the returned function.
using CommandRunner = std::function<int()>;

// `arguments`: the program's command line after its name, which run.json records.
CommandRunner addInferCommand(CLI::App& app, std::vector<std::string> arguments = {});
CommandRunner addImportCommand(CLI::App& app);
CommandRunner addExportCommand(CLI::App& app);
CommandRunner addEvaluateCommand(CLI::App& app);
CommandRunner addResultFilesCommand(CLI::App& app);

}  // namespace kintrace::cli
