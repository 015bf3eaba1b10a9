// Names parameterized tests after their case's `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace doket::testing {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

}  // namespace doket::testing
