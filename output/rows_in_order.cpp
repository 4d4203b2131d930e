#include "output/rows_in_order.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace kintrace {

namespace {

// Rows per thread in one chunk: enough for the threads to keep busy, few enough that a chunk of
// long rows (a 5,000-link row of a table) stays within tens of MB.
constexpr std::size_t rowsPerThread = 16;

}  // namespace

void writeRowsInOrder(std::size_t rowCount, int threads,
                      const std::function<void(std::size_t row, std::string& bytes)>& render,
                      const std::function<void(std::string_view bytes)>& write) {
  const std::size_t workers =
      std::min<std::size_t>(threads < 1 ? 1 : static_cast<std::size_t>(threads),
                            std::max<std::size_t>(rowCount, 1));
  if (workers == 1) {
    std::string bytes;
    for (std::size_t row = 0; row < rowCount; ++row) {
      bytes.clear();
      render(row, bytes);
      write(bytes);
    }
    return;
  }
  const std::size_t chunk = workers * rowsPerThread;
  std::vector<std::string> rendered(chunk);
  for (std::size_t first = 0; first < rowCount; first += chunk) {
    const std::size_t count = std::min(chunk, rowCount - first);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    const auto work = [&]() {
      for (;;) {
        const std::size_t at = next.fetch_add(1);
        if (at >= count || failed.load()) return;
        try {
          rendered[at].clear();
          render(first + at, rendered[at]);
        } catch (...) {
          // The first failure is passed on to the caller once every worker has stopped.
          if (!failed.exchange(true)) failure = std::current_exception();
          return;
        }
      }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
    for (std::size_t at = 0; at < count; ++at) write(rendered[at]);
  }
}

}  // namespace kintrace
