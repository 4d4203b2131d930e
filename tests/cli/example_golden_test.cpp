// The bundled example, run from the command line, writes every result file as kept in
// tests/golden/two_time_courses (see the README there).
#include <string>

#include <gtest/gtest.h>

#include "output/file_formats.h"
#include "run_cli.h"

namespace {

class ExampleGolden : public CliTest {};

TEST_F(ExampleGolden, EveryResultFileIsByteIdentical) {
  const std::filesystem::path source(KINTRACE_SOURCE_DIR);
  const CliResult result = run({"infer", "--quiet", "--output-dir", folder_.string(),
                                (source / "examples" / "two_time_courses.dat").string()});
  ASSERT_EQ(result.status, 0) << result.err;

  const std::filesystem::path golden = source / "tests" / "golden" / "two_time_courses";
  for (const char* name : kintrace::resultFileNames) {
    SCOPED_TRACE(name);
    if (kintrace::writtenOnlyOnRequest(name)) {
      EXPECT_FALSE(std::filesystem::exists(path(name)));
      continue;
    }
    const std::string expected = readWholeFile(golden / name);
    ASSERT_FALSE(expected.empty()) << "the kept file is missing or empty";
    const std::string written = readWholeFile(path(name));
    // Name the first differing byte rather than printing two whole files.
    std::size_t first = 0;
    while (first < written.size() && first < expected.size() && written[first] == expected[first])
      ++first;
    EXPECT_TRUE(first == written.size() && first == expected.size())
        << "first difference at byte " << first << " (written " << written.size()
        << " bytes, kept " << expected.size() << ")";
  }
}

}  // namespace
