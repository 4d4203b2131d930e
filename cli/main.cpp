// kintrace-cli: the command line front end. Parses the command line, runs the chosen subcommand
// and turns its outcome into the exit status.
#include <exception>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "kintrace_version.h"
#include "output/standard_streams.h"

namespace {

int runCommandLine(int argc, char** argv) {
  CLI::App app{"Kintrace: infers a gene regulatory network from several time courses at once."};
  // A refused command line is said in the program's name, as every other message is (set before
  // the subcommands, which take it from here).
  app.failure_message([](const CLI::App* refusing, const CLI::Error& error) {
    return "kintrace-cli: " + CLI::FailureMessage::simple(refusing, error);
  });
  app.require_subcommand(1);
  app.set_version_flag("--version", "kintrace-cli " KINTRACE_VERSION "\n" KINTRACE_LICENSE_NOTICE);

  std::map<std::string, kintrace::cli::CommandRunner> runners;
  runners["infer"] = kintrace::cli::addInferCommand(app, std::vector<std::string>(argv + 1, argv + argc));
  runners["import"] = kintrace::cli::addImportCommand(app);
  runners["export"] = kintrace::cli::addExportCommand(app);
  runners["evaluate"] = kintrace::cli::addEvaluateCommand(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kintrace::cli::exitBadInput;
  }

  for (const CLI::App* sub : app.get_subcommands()) {
    auto found = runners.find(sub->get_name());
    if (found != runners.end()) return found->second();
  }
  return kintrace::cli::exitFailure;
}

}  // namespace

// Whatever escapes a command (memory exhausted, a thread the system refuses...) ends the program
// with a message and the failure status instead of an abort. No status claims more than what
// reached stdout and stderr.
int main(int argc, char** argv) {
  kintrace::guardStandardDescriptors();
  int status = kintrace::cli::exitFailure;
  try {
    status = runCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "kintrace-cli: memory exhausted\n";
  } catch (const std::exception& error) {
    std::cerr << "kintrace-cli: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "kintrace-cli: stopped by an unexpected error\n";
  }
  return kintrace::exitStatusAfterFlush(status, "kintrace-cli");
}
