#include "thumbnails/thumbnails.h"
#include <gtest/gtest.h>
TEST(Thumbnails, Placeholder) {}
