// Identifiers longer than the data file's 9 characters, from import through infer, export and
// evaluate, as a user runs them.
#include <regex>

#include "output/sha256.h"
#include "run_cli.h"

namespace {

// These two are initialized in order within this file, and dream4 is built from sharedData, so it
// has to stay below it.
const std::filesystem::path sharedData = KINTRACE_SHARED_DATA_DIR;
const std::filesystem::path dream4 = sharedData / "sources/dream4_timeseries_and_gold";

// Ensembl-style identifiers for G1..G10: all share their first 9 characters, "ENSG00000".
std::string ensembl(int g) { return "ENSG00000" + std::to_string(141500 + g); }

// `text` with every whole word G1..G10 replaced by its identifier.
std::string renamed(std::string text) {
  // The word boundaries keep G1 from matching inside G10. The G of an inserted ENSG identifier
  // follows a letter, so later passes leave earlier replacements alone.
  for (int g = 10; g >= 1; --g) {
    text = std::regex_replace(text, std::regex("\\bG" + std::to_string(g) + "\\b"), ensembl(g));
  }
  return text;
}

// Tab-separated cells of a line counted from 0. An empty leading cell is kept, as in the corner of
// a matrix table, but an empty last cell is dropped. In text that ends with a newline, a line past
// the end gives no cells.
std::vector<std::string> cellsOfLine(const std::string& text, std::size_t line) {
  std::istringstream lines(text);
  std::string row;
  for (std::size_t k = 0; k <= line; ++k) std::getline(lines, row);
  // Tables may end their lines in CRLF; without this the last cell would keep the carriage return
  // and compare unequal.
  if (!row.empty() && row.back() == '\r') row.pop_back();
  std::vector<std::string> cells;
  std::istringstream split(row);
  for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
  return cells;
}

// Takes one DREAM4 table through import and infer twice, as "short" with G1..G10 and as "ids" with
// the long identifiers. All options are the same, so a difference between the two runs can come
// only from the names.
class FullNames : public CliTest {
 protected:
  void SetUp() override {
    const std::string table = readWholeFile(dream4 / "insilico_size10_1_timeseries.tsv");
    writeFileBytes(path("short.tsv"), table);
    writeFileBytes(path("ids.tsv"), renamed(table));
    for (const char* name : {"short", "ids"}) {
      const CliResult imported =
          run({"import", path(std::string(name) + ".tsv").string(), "--times", "0:50:1000",
               "--floor", "5e-8", "-o", path(std::string(name) + ".dat").string()});
      // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test works
      // on half-made runs.
      ASSERT_EQ(imported.status, 0) << imported.err;
      std::filesystem::create_directory(path(std::string(name) + "-run"));
      const CliResult inferred = run({"infer", path(std::string(name) + ".dat").string(), "--quiet",
                                      "--output-dir", path(std::string(name) + "-run").string()});
      ASSERT_EQ(inferred.status, 0) << inferred.err;
    }
  }
};

TEST_F(FullNames, IdentifiersReachEveryTableAndLeaveTheNamelessFilesAlone) {
  // These files carry no names, so the two runs must agree byte for byte; a difference would mean
  // that the names had influenced the numbers.
  for (const char* file : {"GRN.dat", "CC.dat", "Kentrace.log"}) {
    EXPECT_EQ(readWholeFile(path("ids-run") / file), readWholeFile(path("short-run") / file))
        << file;
  }
  std::vector<std::string> names;
  for (int g = 1; g <= 10; ++g) names.push_back(ensembl(g));
  // The input variable comes after the ten genes, so the matrix tables have 11 rows and 11 named
  // columns.
  names.push_back("constant");
  for (const char* file : {"GRN.tsv", "GRN.deviation.tsv"}) {
    const std::string text = readWholeFile(path("ids-run") / file);
    std::vector<std::string> header = cellsOfLine(text, 0);
    ASSERT_FALSE(header.empty()) << file;
    // Drops the empty corner cell above the row names, leaving the column names alone.
    header.erase(header.begin());
    EXPECT_EQ(header, names) << file;
    for (std::size_t row = 1; row <= names.size(); ++row) {
      EXPECT_EQ(cellsOfLine(text, row).front(), names[row - 1]) << file << " line " << row + 1;
    }
    // The values are those of the run under short names.
    EXPECT_EQ(renamed(readWholeFile(path("short-run") / file)).substr(text.find('\n')),
              text.substr(text.find('\n')))
        << file;
  }
  const std::string support = readWholeFile(path("ids-run/GRN.timecourses.tsv"));
  EXPECT_EQ(renamed(readWholeFile(path("short-run/GRN.timecourses.tsv"))), support);
  // GRN.dot keeps its 9 columns: the short forms of the names table.
  const std::string dot = readWholeFile(path("ids-run/GRN.dot"));
  // All identifiers begin with the same 9 characters, so cutting them there would merge the genes.
  // The short form keeps the end instead: ENSG00000141502 becomes an underscore and its last 8
  // digits, _00141502.
  EXPECT_NE(dot.find("_00141502  ->  _00141501"), std::string::npos);
  EXPECT_EQ(dot.find("ENSG0000014"), std::string::npos);
  // The run record names the table it read by its digest.
  const std::string record = readWholeFile(path("ids-run/run.json"));
  const std::string table = readWholeFile(path("ids.dat.names.tsv"));
  EXPECT_NE(record.find("\"sha256\": \"" + kintrace::sha256Hex(table) + "\""), std::string::npos)
      << record;
  // Names that already fit have a names table too, and the run record mentions it.
  EXPECT_NE(readWholeFile(path("short-run/run.json")).find("\"names_table\""), std::string::npos);
}

TEST_F(FullNames, ExportAndEvaluateUseTheIdentifiers) {
  // Both filters apply together: only links from gene 2 or the constant input qualify, and at most
  // three of those are written.
  CliResult exported = run({"export", path("ids-run").string(), "--data", path("ids.dat").string(),
                            "--regulators", ensembl(2) + ",constant", "--top", "3"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string edges = readWholeFile(path("ids-run/GRN.edges.tsv"));
  EXPECT_EQ(cellsOfLine(edges, 0),
            (std::vector<std::string>{"source", "target", "weight", "sign", "rank", "kind",
                                      "deviation", "confidence", "support"}));
  for (std::size_t line = 1; line <= 3; ++line) {
    const std::vector<std::string> cells = cellsOfLine(edges, line);
    ASSERT_GE(cells.size(), 6u) << edges;
    EXPECT_TRUE(cells[0] == ensembl(2) || cells[0] == "constant") << cells[0];
    EXPECT_EQ(cells[5], cells[0] == "constant" ? "input" : "gene");
    EXPECT_EQ(cells[1].rfind("ENSG00000", 0), 0u) << cells[1];
  }
  EXPECT_EQ(cellsOfLine(edges, 4), std::vector<std::string>{});
  const std::string graphml = readWholeFile(path("ids-run/GRN.graphml"));
  EXPECT_NE(graphml.find("<data key=\"name\">" + ensembl(10) + "</data>"), std::string::npos);

  // The gold standard is renamed as well, because its genes are matched with the network's by
  // name.
  writeFileBytes(path("ids-gold.tsv"),
                 renamed(readWholeFile(sharedData / "DREAM4_size10_1.gold.tsv")));
  const CliResult byIds = run({"evaluate", path("ids-run/GRN.tsv").string(),
                               path("ids-gold.tsv").string(), "--data", path("ids.dat").string()});
  ASSERT_EQ(byIds.status, 0) << byIds.err;
  const CliResult byShort = run({"evaluate", path("short-run/GRN.tsv").string(),
                                 (sharedData / "DREAM4_size10_1.gold.tsv").string(), "--data",
                                 path("short.dat").string()});
  ASSERT_EQ(byShort.status, 0) << byShort.err;
  // The whole reports must match, so neither the scores nor the wording may depend on which names
  // were used.
  EXPECT_EQ(byIds.out, byShort.out);
}

TEST_F(FullNames, ATableOfAnotherDataFileIsRefused) {
  // The names table of the short-named import beside the data file of identifiers.
  std::filesystem::copy_file(path("short.dat.names.tsv"), path("ids.dat.names.tsv"),
                             std::filesystem::copy_options::overwrite_existing);
  // A fresh folder, since ids-run already holds a GRN.tsv from SetUp and could not show that the
  // refused run wrote none.
  std::filesystem::create_directory(path("stale-run"));
  const CliResult inferred = run(
      {"infer", path("ids.dat").string(), "--quiet", "--output-dir", path("stale-run").string()});
  EXPECT_EQ(inferred.status, 2);
  EXPECT_NE(inferred.err.find("ids.dat.names.tsv, line 2: gene 1 is \"_00141501\" in"),
            std::string::npos)
      << inferred.err;
  EXPECT_NE(inferred.err.find("does not belong to the data file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("stale-run/GRN.tsv")));
  // The run in ids-run was made with the right table, yet export fails too, because it reads the
  // table beside the data file again.
  const CliResult exported =
      run({"export", path("ids-run").string(), "--data", path("ids.dat").string()});
  EXPECT_EQ(exported.status, 2);
}

}  // namespace
