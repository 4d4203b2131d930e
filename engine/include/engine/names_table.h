#pragma once

// The full names of a data file's variables. The data file keeps at most geneNameWidth bytes of a
// gene name and no name at all for its input rows; import writes the names as given (any length,
// UTF-8) into a names table beside it, "<data file>.names.tsv", with the short form each one has
// in the data file and in GRN.dot. A run, export and Python label every table output with the
// table's names; a table that does not fit its data file is refused, never half-believed.
//
// The table is UTF-8 text, LF line ends: the heading line "kind<TAB>short<TAB>name", then one line
// per variable in the data file's order, the G genes ("gene") then the P input rows ("input"):
// its kind, its short form (at most geneNameWidth bytes, no trailing blank) and its full name.
// Bytes below 0x20, 0x7F, the backslash and bytes outside valid UTF-8 are written as \xHH.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_file_reader.h"
#include "output/sha256.h"
#include "output/status.h"

namespace kintrace {

// Where the names table of `dataFile` lives: the same path with ".names.tsv" appended.
std::filesystem::path namesTablePathFor(const std::filesystem::path& dataFile);

// Short forms for `names` (the N full names, genes then input rows, distinct as given), distinct
// from each other and at most geneNameWidth bytes, none ending in a blank:
// 1. a name of at most geneNameWidth bytes keeps itself (trailing blanks dropped);
// 2. a longer name whose first geneNameWidth bytes (never cut inside a UTF-8 character) no other
//    name starts with keeps those;
// 3. else "_" and its last geneNameWidth - 1 bytes (identifiers that share a prefix, such as
//    ENSG00000141510 and ENSG00000141511, differ at their end: "_00141510", "_00141511");
// 4. else its first bytes and "_1", "_2", ... (the smallest number not taken).
// A form already taken by an earlier rule or an earlier name goes on to the next rule.
std::vector<std::string> uniqueShortNames(const std::vector<std::string>& names);

// The variables of a data file as every table output names them.
struct VariableLabels {
  int geneCount = 0;
  // N names, genes then input rows: the names table's full names, or without a table the data
  // file's own (trailing blanks dropped; input rows Input1, Input2, ...).
  std::vector<std::string> fullNames;
  // N names blank-padded to geneNameWidth, as GRN.dot writes them: the table's short forms, or
  // the data file's names (DataFileHeader::names).
  std::vector<std::string> shortNames;
  // Where the table was read from and its size and SHA-256 (as run.json records them); nothing
  // when the data file has no names table.
  std::optional<std::filesystem::path> tablePath;
  std::optional<FileDigest> tableDigest;

  bool isGene(int v) const { return v < geneCount; }  // v 0-based
};

// The text of the names table of `fullNames` (genes first, `geneCount` of them) with the short
// forms `shortNames` (both N long).
std::string formatNamesTable(const std::vector<std::string>& fullNames,
                             const std::vector<std::string>& shortNames, int geneCount);

// Reads the names table `text` (named `source` in messages) for a data file whose header is
// `header` (named `dataFile`): fails, naming the table's line, when it is not such a table, when
// its counts of genes and input rows differ from the header's, when a gene's short form is not
// the data file's name of that gene, or when two full names or two short forms are the same.
[[nodiscard]] Status parseNamesTable(std::string_view text, const std::string& source,
                                     const DataFileHeader& header,
                                     const std::filesystem::path& dataFile, VariableLabels& labels);

// The labels of the data file `dataFile` whose header is `header`: from its names table when
// there is one (read once: its digest is that of the bytes parsed), from the header otherwise.
// The table is read as readRegularTextFile reads (opened without blocking; a FIFO, device or
// folder at its name refused unread; no larger than maxWholeInputBytes). A table that cannot be
// read or does not fit the data file fails with BadDataFile.
[[nodiscard]] Status readVariableLabels(const std::filesystem::path& dataFile,
                                        const DataFileHeader& header, VariableLabels& labels);

// The labels of a data file without names table: its header's names.
VariableLabels labelsFromHeader(const DataFileHeader& header);

}  // namespace kintrace
