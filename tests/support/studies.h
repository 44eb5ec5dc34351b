#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "study/study.h"

// What the tests of many shapes share: a shape's name and its study, its
// table built in memory once a test program.

namespace solver {

inline std::string Name(Shape shape) { return std::to_string(shape.pieces) + "/" + std::to_string(shape.window); }

inline Study& StudyOf(Shape shape) {
  static std::map<std::pair<int, int>, std::unique_ptr<Study>> studies;
  auto& study = studies[{shape.pieces, shape.window}];
  if (!study) {
    study = std::make_unique<Study>();
    TableReport report;
    EXPECT_TRUE(study->StartCompactAt(shape, "", report));
  }
  return *study;
}

}  // namespace solver
