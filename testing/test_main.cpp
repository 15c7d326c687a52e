// The one main() of the GoogleTest programs: the string table is registered as every program of ours does.
#include "resources/resources.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    RegisterResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
