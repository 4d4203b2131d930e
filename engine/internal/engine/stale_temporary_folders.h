#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace kintrace {

// Removes what killed processes left in the system's temporary folder (the leave-one-out runs of
// earlier versions, estimates): folders named `prefix` and six characters (mkdtemp's), directly in
// `temporaryFolder`, that are folders (not links) of the running user with mode 0700 and in which
// nothing has changed for `idle` (a running leave-one-out stage or estimate writes into its folder
// as it goes). Anything else is left alone; failures are ignored. Returns the folders removed.
int removeStaleTemporaryFolders(const std::filesystem::path& temporaryFolder,
                                std::string_view prefix, std::chrono::seconds idle);

}  // namespace kintrace
