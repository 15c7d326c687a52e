// The verdict of a test that found no OpenGL device: skipped, or failed where OpenGL is required.
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

void SkipOrFailWithoutGl(const std::string& why, const char* file, int line) {
    const char* required = std::getenv("VV_REQUIRE_GL");
    if (required && std::string(required) == "1")
        GTEST_MESSAGE_AT_(file, line, ("no OpenGL device, and VV_REQUIRE_GL=1: " + why).c_str(),
                          ::testing::TestPartResult::kFatalFailure);
    else
        GTEST_MESSAGE_AT_(file, line, ("no OpenGL device: " + why).c_str(), ::testing::TestPartResult::kSkip);
}
