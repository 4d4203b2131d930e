/*
 * Loads a data file into an ImportedTimeCourses in one forward pass: the path is checked before
 * the reader opens it, then come the header with the prior links, the names, and the dataset
 * blocks. The first step that fails returns its Status, and whatever was stored in `data` by then
 * stays there.
 */
#include "embedding/data_file_contents.h"

#include <optional>
#include <utility>

#include "engine/data_file_reader.h"
#include "engine/names_table.h"
#include "engine/text_input.h"

namespace kintrace::embedding {

Status checkRunDataFile(const std::string& path) {
  if (std::optional<std::string> problem = regularFileProblem(path)) {
    return Status::badDataFile(*problem);
  }
  return Status::success();
}

// Names and courses are appended, so `data` should come in empty.
Status readDataFileContents(const std::string& path, interchange::ImportedTimeCourses& data) {
  if (Status checked = checkRunDataFile(path); !checked.ok()) return checked;
  DataFileReader reader;
  if (Status status = reader.open(path, DataFileKinds::regularOnly); !status.ok()) return status;
  DataFileHeader header;
  if (Status status = reader.readHeader(header, data.priorLinks); !status.ok()) return status;
  // The full names of the names table beside the file, when it has one.
  VariableLabels labels;
  if (Status status = readVariableLabels(path, header, labels); !status.ok()) return status;
  // Genes come first: with geneCount 3 and five names, indices 0 to 2 become genes, 3 and 4
  // inputs.
  for (int i = 0; i < static_cast<int>(labels.fullNames.size()); ++i) {
    std::string name = labels.fullNames[static_cast<std::size_t>(i)];
    (i < header.geneCount ? data.geneNames : data.inputNames).push_back(std::move(name));
  }
  // The end of the file is a successful read that leaves blockRead false.
  for (;;) {
    DatasetBlock block;
    bool blockRead = false;
    if (Status status = reader.readDatasetBlock(block, blockRead); !status.ok()) return status;
    if (!blockRead) break;
    data.courses.push_back({path + ", dataset " + std::to_string(block.index),
                            std::move(block.timePoints), std::move(block.rawRows)});
  }
  data.warnings = reader.warnings();
  return Status::success();
}

}  // namespace kintrace::embedding
