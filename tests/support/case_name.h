// Names parameterised tests after their cases: each case struct has a `name` member.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quib {

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& case_info) {
  return case_info.param.name;
}

}  // namespace quib
