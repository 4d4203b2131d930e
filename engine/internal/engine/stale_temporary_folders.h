#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace kintrace {

// Removes what earlier versions' leave-one-out runs left in the system's temporary folder when
// their process was killed: folders named `prefix` and six characters (mkdtemp's), directly in
// `temporaryFolder`, that are folders (not links) of the running user with mode 0700 and in which
// nothing has changed for `idle` (a running leave-one-out stage writes into its folder every few
// seconds). Anything else is left alone; failures are ignored. Returns the folders removed.
int removeStaleTemporaryFolders(const std::filesystem::path& temporaryFolder,
                                std::string_view prefix, std::chrono::seconds idle);

}  // namespace kintrace
