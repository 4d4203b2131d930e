// Short forms of long names, the names table's text, and a table that does not fit its data file.
#include "engine/names_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/text_input.h"
#include "test_support/scratch_folder.h"

namespace {

using kintrace::DataFileHeader;
using kintrace::Status;
using kintrace::VariableLabels;

struct ShortFormCase {
  const char* name;
  std::vector<std::string> names;
  std::vector<std::string> expected;
};

void PrintTo(const ShortFormCase& c, std::ostream* out) { *out << c.name; }

class ShortForms : public ::testing::TestWithParam<ShortFormCase> {};

TEST_P(ShortForms, AreUniqueAndAtMostNineBytes) {
  const ShortFormCase& c = GetParam();
  EXPECT_EQ(kintrace::uniqueShortNames(c.names), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortForms,
    ::testing::Values(
        ShortFormCase{
            "ShortNamesKeepThemselves", {"G1", "geneA", "123456789"}, {"G1", "geneA", "123456789"}},
        // The cut form of earlier versions wherever it was unique: their data files stay.
        ShortFormCase{"AUniqueHeadIsKept", {"regulator1", "G2"}, {"regulator", "G2"}},
        ShortFormCase{"SharedPrefixesTakeTheirEnd",
                      {"ENSG00000141510", "ENSG00000141511", "constant"},
                      {"_00141510", "_00141511", "constant"}},
        // The head is taken by a short name of its own; the tail then names the long one.
        ShortFormCase{"AShortNameKeepsItsFormFromALongOne",
                      {"ABCDEFGHIJ", "ABCDEFGHI"},
                      {"_CDEFGHIJ", "ABCDEFGHI"}},
        // Same head and same tail: the first takes the tail, the others are numbered.
        ShortFormCase{"SameHeadAndTailAreNumbered",
                      {"ABCDEFGHIJ1KLMNOPQR", "ABCDEFGHIJ2KLMNOPQR", "ABCDEFGHIJ3KLMNOPQR"},
                      {"_KLMNOPQR", "ABCDEFG_1", "ABCDEFG_2"}},
        // Never cut inside a UTF-8 character: "\xC3\xA9" is one character of two bytes, cut off
        // from the 9-byte head and from the 8-byte tail alike.
        ShortFormCase{"Utf8IsCutAtACharacter",
                      {"abcdefgh\xC3\xA9"
                       "1234567",
                       "abcdefgh\xC3\xA9"
                       "7654321",
                       "abcdefgh\xC3\xA9"},
                      {"_1234567", "_7654321", "_cdefgh\xC3\xA9"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Probe sets of one prefix whose ends repeat a hundred times: every form distinct, none too long.
TEST(ShortForms, TenThousandSharedPrefixesStayDistinct) {
  std::vector<std::string> names;
  for (int g = 0; g < 10000; ++g) {
    names.push_back("AFFX-HUMISGF3A/" + std::to_string(g) + "_" + std::to_string(g % 100) + "_at");
  }
  const std::vector<std::string> forms = kintrace::uniqueShortNames(names);
  EXPECT_EQ(std::set<std::string>(forms.begin(), forms.end()).size(), names.size());
  for (const std::string& form : forms) {
    EXPECT_LE(form.size(), 9u) << form;
    EXPECT_FALSE(form.empty());
  }
}

DataFileHeader headerOf(std::vector<std::string> geneNames, int inputs) {
  DataFileHeader header;
  header.geneCount = static_cast<int>(geneNames.size());
  header.inputCount = inputs;
  for (std::string& name : geneNames) header.names.push_back(kintrace::storedGeneName(name));
  for (int p = 1; p <= inputs; ++p) header.names.push_back(kintrace::inputRowName(p));
  return header;
}

TEST(NamesTable, ReadsBackWhatItWrites) {
  const std::vector<std::string> full = {"ENSG00000141510", "tab\there\\ and more", "galactose"};
  const std::vector<std::string> forms = kintrace::uniqueShortNames(full);
  const std::string text = kintrace::formatNamesTable(full, forms, 2);
  EXPECT_EQ(text,
            "kind\tshort\tname\n"
            "gene\tENSG00000\tENSG00000141510\n"
            "gene\ttab\\x09here\\x5C\ttab\\x09here\\x5C and more\n"
            "input\tgalactose\tgalactose\n");
  VariableLabels labels;
  const Status status =
      kintrace::parseNamesTable(text, "t.tsv", headerOf({forms[0], forms[1]}, 1), "d.dat", labels);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(labels.fullNames, full);
  EXPECT_EQ(labels.shortNames[2], "galactose");
  EXPECT_EQ(labels.shortNames[0], "ENSG00000");
}

// The table beside a data file is read as a regular file only: no table is the data file's own
// names, while a FIFO (which a blocking open would wait on for ever), a folder or a file over the
// input limit at its name is refused at once, naming the table and its data file.
TEST(NamesTable, IsReadOnlyAsARegularFileWithinTheInputLimit) {
  namespace fs = std::filesystem;
  const struct Case {
    const char* name;
    std::function<void(const fs::path& table)> make;  // nothing: no table
    const char* expected;                             // empty: read as the header's names
  } cases[] = {
      {"no table", nullptr, ""},
      {"FIFO", [](const fs::path& table) { ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0); },
       "it is a FIFO (named pipe), not a regular file (the names table of "},
      {"folder", [](const fs::path& table) { fs::create_directory(table); },
       "not a regular file (the names table of "},
      {"over the limit",
       [](const fs::path& table) {
         { std::ofstream create(table); }
         fs::resize_file(table, kintrace::maxWholeInputBytes + 1);  // sparse: no bytes written
       },
       "the file is larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kintrace::testing::ScratchFolder folder;
    const fs::path data = folder.path() / "d.dat";
    if (c.make) c.make(kintrace::namesTablePathFor(data));
    VariableLabels labels;
    const auto start = std::chrono::steady_clock::now();
    const Status status = kintrace::readVariableLabels(data, headerOf({"a", "b"}, 1), labels);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (std::string(c.expected).empty()) {
      ASSERT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(labels.fullNames, (std::vector<std::string>{"a", "b", "Input1"}));
      EXPECT_FALSE(labels.tablePath.has_value());
      continue;
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.kind(), kintrace::StatusKind::BadDataFile);
    EXPECT_NE(status.message().find(c.expected), std::string::npos) << status.message();
    EXPECT_NE(status.message().find("d.dat.names.tsv"), std::string::npos) << status.message();
  }
}

struct StaleCase {
  const char* name;
  const char* table;
  const char* expected;
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

class StaleTables : public ::testing::TestWithParam<StaleCase> {};

// The data file holds genes "a" and "b" and one input row.
TEST_P(StaleTables, AreRefusedNamingTheLine) {
  VariableLabels labels;
  const Status status = kintrace::parseNamesTable(GetParam().table, "d.dat.names.tsv",
                                                  headerOf({"a", "b"}, 1), "d.dat", labels);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find(GetParam().expected), std::string::npos) << status.message();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleTables,
    ::testing::Values(
        StaleCase{
            "OtherShortForm", "kind\tshort\tname\ngene\ta\tA1\ngene\tc\tC1\ninput\tu\tu\n",
            "line 3: gene 2 is \"b\" in d.dat but \"c\" here: the names table does not belong"},
        StaleCase{"OtherCount", "kind\tshort\tname\ngene\ta\tA1\ninput\tu\tu\n",
                  "names 2 variables, but d.dat has 2 genes and 1 input rows"},
        StaleCase{"KindOutOfPlace", "kind\tshort\tname\ngene\ta\tA1\ninput\tb\tB\ninput\tu\tu\n",
                  "line 3: expected the kind gene"},
        StaleCase{"NoHeading", "gene\ta\tA1\ngene\tb\tB1\ninput\tu\tu\n", "line 1: expected"},
        StaleCase{"TwiceTheSameName", "kind\tshort\tname\ngene\ta\tX\ngene\tb\tX\ninput\tu\tu\n",
                  "line 3: the name \"X\" is listed twice"},
        StaleCase{"TooLongAShortForm",
                  "kind\tshort\tname\ngene\ta\tA\ngene\tb\tB\ninput\tconstant12\tu\n",
                  "line 4: the short form \"constant12\" is not"},
        StaleCase{"BadEscape", "kind\tshort\tname\ngene\ta\tA\\q\ngene\tb\tB\ninput\tu\tu\n",
                  "line 2: a backslash"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
