/*
 * Checks costliestFirst against hand-written orders, then feeds an order it computed to
 * parallelForInOrder and counts how often each item runs.
 */
#include "engine/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace kintrace {
namespace {

struct OrderCase {
  std::string name;
  std::vector<double> costs;
  std::vector<int> order;
};

class CostliestFirst : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CostliestFirst, SortsByFallingCostKeepingItemOrderOnTies) {
  const OrderCase& c = GetParam();
  const std::vector<int> order = costliestFirst(static_cast<int>(c.costs.size()), [&](int item) {
    return c.costs[static_cast<std::size_t>(item)];
  });
  EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(Costs, CostliestFirst,
                         ::testing::Values(OrderCase{"Empty", {}, {}},
                                           OrderCase{"Falling", {3, 2, 1}, {0, 1, 2}},
                                           OrderCase{"Rising", {1, 2, 3}, {2, 1, 0}},
                                           OrderCase{"TiesKeepItemOrder", {3, 1, 3, 2}, {0, 2, 3, 1}}),
                         [](const ::testing::TestParamInfo<OrderCase>& param) {
                           return param.param.name;
                         });

// Every item runs exactly once on every worker count; one worker runs them in the given order.
TEST(ParallelForInOrder, RunsEachItemOnceInTheGivenOrderOnOneWorker) {
  const int items = 1000;
  // Costs repeat every 101 items, so the order is full of ties: items 30, 131, 232 and so on all
  // cost 100 and come first.
  const std::vector<int> order = costliestFirst(items, [](int item) { return (item * 37) % 101; });
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(items));
    std::vector<int> sequence;
    parallelForInOrder(items, workers, &order, [&](int worker, int item) {
      // A failed ASSERT here leaves only the lambda, so that item also shows up below with a count
      // of 0.
      ASSERT_GE(worker, 0);
      ASSERT_LT(worker, workers);
      runs[static_cast<std::size_t>(item)].fetch_add(1);
      // The vector has no lock, so it is filled only when a single worker makes the calls.
      if (workers == 1) sequence.push_back(item);
    });
    for (int item = 0; item < items; ++item) {
      EXPECT_EQ(runs[static_cast<std::size_t>(item)].load(), 1) << "item " << item;
    }
    if (workers == 1) {
      EXPECT_EQ(sequence, order);
    }
  }
}

}  // namespace
}  // namespace kintrace
