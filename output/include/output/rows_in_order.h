#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kintrace {

// Renders rows 0..rowCount-1 of a text file on up to `threads` threads and hands their bytes to
// `write` in row order, so that the file is the same bytes as rendering and writing the rows one
// after another on one thread. `render(row, bytes)` appends the bytes of `row` to `bytes` (empty
// when called); calls for different rows may run at the same time and must not share mutable
// state. `write` runs on the calling thread only. The rows are taken in chunks of a few per
// thread, so the memory held at once is that of one chunk's rows, not the whole file's.
// `threads` <= 1 renders on the calling thread.
void writeRowsInOrder(std::size_t rowCount, int threads,
                      const std::function<void(std::size_t row, std::string& bytes)>& render,
                      const std::function<void(std::string_view bytes)>& write);

}  // namespace kintrace
