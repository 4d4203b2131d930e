// Writes the seed corpus of the fuzz harnesses into <folder>/<harness>/: a few small valid inputs
// of each reader, made from the same texts as the unit tests, from which the fuzzers mutate.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/data_file_text.h"

namespace {

void writeSeeds(const std::filesystem::path& folder, const std::vector<std::string>& seeds) {
  std::filesystem::create_directories(folder);
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    std::ofstream(folder / ("seed" + std::to_string(k + 1)), std::ios::binary) << seeds[k];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  using kintrace::testing::editedExample;
  using kintrace::testing::generatedFile;
  writeSeeds(folder / "fuzz_data_file_reader",
             {editedExample({}), editedExample({}, "\r\n"), editedExample({}, "\r"),
              editedExample({{10, "\"gene A\""}, {11, "'it''s'"}, {26, "0.10,0.35\t0.20 -1.5e-1"}}),
              generatedFile(3, 2, 2, 1, 3), generatedFile(2, 2, 4, 0, 5)});
  // Small whole runs: the last byte picks the co-expression threshold (see fuzz_whole_run.cpp).
  writeSeeds(folder / "fuzz_whole_run",
             {editedExample({}), editedExample({}) + "\x01", editedExample({}) + "\x02",
              editedExample({{14, "0 1.5 0"}, {16, "0 0 -2"}}) + "\x01",
              generatedFile(3, 2, 2, 1, 3), generatedFile(4, 3, 3, 0, 7) + "\x02",
              generatedFile(2, 4, 2, 1, 5)});
  // The first byte of a table seed picks the import options (see fuzz_table_import.cpp).
  writeSeeds(
      folder / "fuzz_table_import",
      {std::string(1, '\0') + "Time\tA\tB\n0\t1\t2\n10\t2\t3\n30\t0.5\t7\n",
       std::string(1, '\x11') + "Time,A,\"B, b\",In\n0,1,2,0\n1,-1,0.5,1\n\n0,2,2,1\n5,1,1,0\n",
       std::string(1, '\x0C') + "A\tB\tC\n1\t2\t3\n2\t3\t4\n3\t4\t5\n4\t5\t6\n",
       std::string(1, '\x02') + "time\tg'1\t\"g\"\"2\"\n0\t0\t1e-9\n2\t3\tNA\n"});
  writeSeeds(folder / "fuzz_network_reader",
             {"  0.500000 -0.250000  0.000000\r\n  0.000000  0.000000  1.000000\r\n"
              " -0.000001**********       NaN\r\n",
              "  0.100000\n", "  1.000000  2.000000\n  3.000000  4.000000\n"});
  return 0;
}
