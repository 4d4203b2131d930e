#pragma once

// What every program does with its standard streams at its start and its end, so that its exit
// status never claims a success whose output was lost.

#include <string_view>

namespace kintrace {

// Opens /dev/null, read only, on each of descriptors 0, 1 and 2 that is closed. The program's own
// files then never land on those numbers (a closed stdout would otherwise make the first file
// opened for writing receive everything written to stdout), and a write to a stream that was
// closed still fails (the descriptor does not allow writing), to be noticed by
// exitStatusAfterFlush. Call first thing in main.
void guardStandardDescriptors();

// Flushes std::cout, std::cerr, stdout and stderr and checks that everything written to them
// reached their descriptors. Returns `status` when it did, and 1 when it did not, after a line on
// stderr starting with `program` that says which stream could not be written (the line itself is
// lost when stderr is the stream that failed). A program passes its would-be exit status through
// this as the last thing before it returns from main.
int exitStatusAfterFlush(int status, std::string_view program);

}  // namespace kintrace
