// Starts the runtime once for the whole test program, before its first test, as the program's
// entry does, and ends it after the last; for facilities whose tests share state across tests.
#pragma once

#include <gtest/gtest.h>

#include "runtime/runtime.h"

class RuntimeOnce : public ::testing::Environment {
public:
    void SetUp() override { RuntimeStart(); }
    void TearDown() override { RuntimeEnd(); }
};

inline ::testing::Environment* const kRuntimeOnce = ::testing::AddGlobalTestEnvironment(new RuntimeOnce);
