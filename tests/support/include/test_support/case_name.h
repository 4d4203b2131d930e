#pragma once

#include <string>

#include <gtest/gtest.h>

namespace kintrace::testing {

// Test names of a parameterised suite come from the case's `name`:
// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(cases), testing::caseName<Case>).
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace kintrace::testing
