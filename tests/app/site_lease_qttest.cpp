// The question before a site another window holds, as a real window: a long folder's
// sentence fits, 取消 holds the focus and takes Enter.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <QTest>
#include <QWidget>

#include "app/site_lease.h"
#include "app/site_lease_question.h"
#include "platform/dialog/dialog.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"

namespace {

using namespace app;

// Shows the lease question in a real Qt window with a long folder, user and PC name. The test
// checks the layout, saves a screenshot, then presses Enter and reads the dialog's result.
class LeaseQuestionQtTest : public testsupport::QtBackendTest {};

TEST_F(LeaseQuestionQtTest, ALongSentenceFitsAndEnterCancels) {
    LeaseLook look;
    look.state = LeaseState::Live;
    const int64_t since = int64_t{1790000000} * 1000;
    look.holder = LeaseHolder{"张工程师", "DESKTOP-机房值班电脑", 123456, since, since};
    const std::string folder = "/home/installer/工程/2027年/滨江花园三期/三号楼地下车库消防分区";
    SiteLeaseQuestion question(LeaseQuestion(folder, look));
    question.Create();
    // Each layout problem becomes its own failure, and the test goes on to the screenshot, which
    // helps to judge them.
    for (const auto& p : backend_->LayoutProblems(question)) ADD_FAILURE() << p;
    const std::string png =
        (std::filesystem::path(platform::ScreenshotDir()) / "site_lease_question.png").string();
    EXPECT_TRUE(backend_->SaveScreenshot(question, png));

    QWidget* view = backend_->ViewOf(question);
    ASSERT_TRUE(view);
    // Focus and keys need an active window, so the test waits for it before looking.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QWidget* focused = view->focusWidget();
    EXPECT_EQ(focused, backend_->WidgetOf(question, platform::IDCANCEL));
    // The key goes to the focused widget, as a user's would; the view stands in if nothing has
    // focus.
    QTest::keyClick(focused ? focused : view, Qt::Key_Return);
    EXPECT_FALSE(question.IsOpen());
    EXPECT_EQ(platform::IDCANCEL, question.Result());
}

}  // namespace
