#pragma once
// Fixture of the editor window tests: real windows over a factory image in a fresh working
// directory, with screenshots kept where the tool's screenshot directory says, so that they
// outlive the test's own directory.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "model/factory_defaults.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"
#include "support/temp_dir.h"

using namespace model;

namespace editors_testing {

class EditorWindowTest : public testsupport::QtBackendTest {
  protected:
    void SetUp() override {
        shots_ = std::filesystem::absolute(platform::ScreenshotDir());
        dir_.Enter();
        ASSERT_EQ(CreateImageIfMissing(), ImageStatus::Ok);
        testsupport::QtBackendTest::SetUp();
    }

    // Where a screenshot called png goes.
    std::string Shot(const std::string& png) const { return (shots_ / png).string(); }

  private:
    testsupport::TempDir dir_{"editor-window"};
    std::filesystem::path shots_;
};

}  // namespace editors_testing
