#pragma once
// Fixture for tests of real windows: the process-wide application object (it lives to the
// end of the process, so no window outlives it) and a fresh windowed backend per test.

#include <gtest/gtest.h>
#include <memory>

#include "platform/dialog/backend.h"
#include "platform/qt/qt_backend.h"

namespace testsupport {

class QtBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::EnsureQtApplication();
        backend_ = std::make_unique<platform::QtBackend>();
        platform::InstallBackend(backend_.get());
    }
    void TearDown() override {
        platform::InstallBackend(nullptr);
        backend_.reset();
    }

    std::unique_ptr<platform::QtBackend> backend_;
};

}  // namespace testsupport
