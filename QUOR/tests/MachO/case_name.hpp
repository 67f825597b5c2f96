#pragma once
#include <gtest/gtest.h>

#include <string>

namespace quor_test {

/// Names each instance of a table-driven test after the `name` of its row.
struct CaseName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

}  // namespace quor_test
