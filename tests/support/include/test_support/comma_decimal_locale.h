#pragma once

// A locale whose decimal mark is a comma (German), built for the test with localedef into a
// private folder and made the process's C locale (LC_ALL) while the object lives, as Qt does from
// the environment when a window starts; the locale the process had before comes back at the end.
// Tests use it to show that a writer's bytes do not depend on the user's locale: nothing in the
// suite pins the locale, so this is how a test sees a comma locale whatever the machine has
// installed. Free of any test framework: GoogleTest and QtTest cases check active() and show
// problem().

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kintrace::testing {

class CommaDecimalLocale {
 public:
  // The locale's name as setlocale and the LC_ALL variable take it.
  static constexpr const char* name = "de_DE.UTF-8";

  // Builds the locale (once per process) and sets it; see active() and problem().
  CommaDecimalLocale() {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    previous_ = previous ? previous : "C";
    const std::optional<std::string> folder = builtFolder();
    if (!folder) {
      problem_ = std::string("localedef could not build ") + name +
                 " (scripts/setup.sh installs the locales package that holds it)";
      return;
    }
    ::setenv("LOCPATH", folder->c_str(), 1);
    if (std::setlocale(LC_ALL, name) == nullptr) {
      problem_ = std::string("setlocale(LC_ALL, \"") + name + "\") failed with LOCPATH=" + *folder;
      return;
    }
    char sample[16];
    std::snprintf(sample, sizeof sample, "%.1f", 0.5);
    if (std::string(sample) != "0,5") {
      problem_ = std::string(name) + " writes 0.5 as " + sample + ", not 0,5";
      return;
    }
    active_ = true;
  }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // Whether printf now writes a decimal comma; when not, problem() says why.
  bool active() const { return active_; }
  const std::string& problem() const { return problem_; }

 private:
  // The built locale's folder, removed when the process ends.
  struct BuiltLocale {
    std::filesystem::path folder;
    bool built = false;
    BuiltLocale() {
      std::error_code error;
      folder = std::filesystem::temp_directory_path(error) /
               ("kintrace-locales-" + std::to_string(::getpid()));
      std::filesystem::create_directories(folder, error);
      const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / name).string() +
                                  "' > /dev/null 2>&1";
      built = !error && std::system(command.c_str()) == 0;
    }
    ~BuiltLocale() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };

  // The folder holding the built locale; nothing when it could not be built.
  static std::optional<std::string> builtFolder() {
    static const BuiltLocale locale;
    if (!locale.built) return std::nullopt;
    return locale.folder.string();
  }

  std::string previous_;
  std::string problem_;
  bool active_ = false;
};

}  // namespace kintrace::testing
