// The write service as a front end sees it: a request in, events out, no window.

#include "writer/panel_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "link/scoped_env.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "platform/headless/headless_backend.h"
#include "support/temp_dir.h"
#include "writer/heard.h"

using namespace download;
using namespace panel_link;

namespace {

using testing_writer::Heard;

class PanelWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        site = model::Site(dir.Path().string());
        ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(site.Image()));
        service.UseSite(site);
    }

    testsupport::TempDir dir{"writer"};
    ScopedEnv accessCode{"PANEL_ACCESS_CODE", std::nullopt};
    model::Site site{"."};
    platform::HeadlessEventLoop loop{platform::HeadlessEventLoop::Clock::Injected};
    Heard heard;
    writer::PanelWriter service{[this]() -> platform::EventLoop& { return loop; }, heard};
};

// A line that opens nothing ends the write as a value: not started, the line's own words,
// nothing left set on the loop.
TEST_F(PanelWriterTest, ALineThatWillNotOpenEndsTheWriteWithItsReason) {
    writer::WriteRequest request;
    request.line = writer::SerialLine{dir / "no-such-port"};
    request.job = Job::Names;
    service.Start(request);
    EXPECT_TRUE(service.Busy());
    EXPECT_TRUE(service.WakeUpSet());
    ASSERT_TRUE(loop.FireNextTimer());

    ASSERT_EQ(1u, heard.ends.size());
    const writer::WriteEnd& end = heard.ends[0];
    EXPECT_EQ(RunOutcome::NotStarted, end.run.outcome);
    EXPECT_EQ(RunFailure::Line, end.run.failure);
    EXPECT_EQ(0u, end.run.detail.find(SerialTransport::kOpenFailedMessage)) << end.run.detail;
    EXPECT_FALSE(end.run.opened);
    EXPECT_TRUE(heard.codes.empty());
    EXPECT_FALSE(service.Busy());
    EXPECT_FALSE(service.WakeUpSet());
}

// UDP before 启动IP: the link refuses as it opens.
TEST_F(PanelWriterTest, AWriteOverAUdpLinkNotStartedIsRefusedByTheLink) {
    writer::WriteRequest request;
    request.line = writer::UdpLink{};
    request.job = Job::BootFile;
    service.Start(request);
    ASSERT_TRUE(loop.FireNextTimer());
    ASSERT_EQ(1u, heard.ends.size());
    EXPECT_EQ(RunFailure::Line, heard.ends[0].run.failure);
    EXPECT_FALSE(heard.ends[0].run.detail.empty());
}

}  // namespace
