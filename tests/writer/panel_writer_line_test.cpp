// The write service into the simulated panel over a real loopback socket, with no window.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "link/scoped_env.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "panelsim/server.h"
#include "platform/headless/headless_backend.h"
#include "support/temp_dir.h"
#include "writer/heard.h"
#include "writer/panel_writer.h"

using namespace download;
using namespace panel_link;

namespace {

using testing_writer::Heard;

// Over loopback into the simulated panel, on the real clock: the job's every frame goes
// out once, the end carries what the record counted, and the record names the panel.
TEST(PanelWriterRealLine, WritesAJobIntoTheSimulatedPanelWithNoWindow) {
    testsupport::TempDir dir{"writer-udp"};
    ScopedEnv accessCode{"PANEL_ACCESS_CODE", std::nullopt};
    const model::Site site(dir.Path().string());
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(site.Image()));
    panelsim::PanelSimServer panel;
    std::string error;
    const uint16_t port = panel.StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(0, port) << error;

    platform::HeadlessEventLoop loop{platform::HeadlessEventLoop::Clock::Real};
    Heard heard;
    writer::PanelWriter service([&]() -> platform::EventLoop& { return loop; }, heard);
    service.UseSite(site);
    auto line = ParseUdpLine("0", std::to_string(port), "127.0.0.1");
    ASSERT_TRUE(std::holds_alternative<UdpLine>(line));
    ASSERT_TRUE(service.StartUdp(std::get<UdpLine>(line)).started);

    writer::WriteRequest request;
    request.line = writer::UdpLink{};
    request.job = Job::SelectedItems;
    request.groups = GroupSet().set(1);
    service.Start(request);
    ASSERT_TRUE(loop.RunUntil([&] { return !service.Busy(); }, 20000));

    const size_t frames = PlanFrames(request.groups).size();
    ASSERT_EQ(1u, heard.ends.size());
    const writer::WriteEnd& end = heard.ends[0];
    EXPECT_EQ(RunOutcome::Done, end.run.outcome);
    EXPECT_TRUE(end.run.opened);
    EXPECT_EQ(frames, heard.codes.size());
    EXPECT_EQ(frames, end.tally.accepted);
    EXPECT_TRUE(service.UdpPanelName() == end.panel) << end.panel.Text();
    EXPECT_EQ(frames, service.Progress().framesTotal);
    EXPECT_EQ(frames, service.Progress().frames);
    EXPECT_GE(heard.steps, static_cast<int>(frames));

    PanelRecord record;
    ASSERT_TRUE(record.Load(site.Record()));
    EXPECT_EQ(end.panel.Text(), record.Panel());
}

}  // namespace
