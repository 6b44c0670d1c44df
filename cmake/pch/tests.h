// What the test programs add to the common precompiled header.
#pragma GCC system_header
#include "common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
