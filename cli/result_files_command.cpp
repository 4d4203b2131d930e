// kintrace-cli result-files: the files a run leaves in its output folder, one a line, for scripts
// that check or compare a whole run's results.
#include <iostream>

#include "commands.h"
#include "output/file_formats.h"

namespace kintrace::cli {

CommandRunner addResultFilesCommand(CLI::App& app) {
  app.add_subcommand("result-files",
                     "List the files a run leaves in its output folder: each name, a tab and "
                     "when it is written (always, on request, record)");
  return [] {
    for (const char* name : resultFileNames) {
      std::cout << name << '\t' << resultFileWhen(name) << '\n';
    }
    std::cout << runRecordFileName << '\t' << resultFileWhen(runRecordFileName) << '\n';
    std::cout.flush();
    return std::cout ? exitSuccess : exitFailure;
  };
}

}  // namespace kintrace::cli
