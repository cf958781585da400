#include "writer/panel_writer.h"

#include "download/panel_record.h"
#include "link/panel_name.h"
#include "office/panel_index.h"
#include "platform/system/direct_file.h"
#include "platform/system/event_loop.h"
#include "platform/system/file.h"
#include "platform/system/wall_clock.h"

using namespace download;
using namespace panel_link;

namespace writer {

PanelWriter::PanelWriter(LoopSource loop, WriteListener& listener)
    : loop_(std::move(loop)), listener_(listener), run_(*this, *this), keeper_(platform::WallClockMs) {
    udp_.onDatagram = [this] { Step(Trigger::AnswerArrived); };
    run_.SetObserver(&keeper_);
}

PanelWriter::~PanelWriter() {
    run_.SetObserver(nullptr);
    // The loop may be gone with its backend by now; only a wake-up still set needs it.
    if (wakeUpSet_) loop_().KillTimer(this, kRunTimer);
}

void PanelWriter::UseSite(const model::Site& site) {
    site_ = site;
    run_.imagePath = site.Image();
    run_.voicePath = site.Voice();
    keeper_.imagePath = site.Image();
}

UdpStartResult PanelWriter::StartUdp(const UdpLine& line) {
    UdpStartResult result = udp_.Start(line, loop_());
    if (!result.started) CloseUdp();
    return result;
}

void PanelWriter::CloseUdp() {
    if (udp_.State().udpStarted) udp_.Close();
}

PanelId PanelWriter::UdpPanelName() const {
    return udp_.State().udpStarted ? udpTransport_.PanelName() : PanelId();
}

PanelId PanelWriter::PanelOf(const WriteLine& line) const {
    if (std::holds_alternative<UdpLink>(line)) return UdpPanelName();
    const std::string& device = std::get<SerialLine>(line).device;
    return device.empty() ? PanelId() : PanelId::Serial(device);
}

PanelCheck PanelWriter::CheckPanel(const WriteLine& line,
                                   const std::vector<std::string>& recentSites) const {
    PanelCheck check;
    PanelRecord record;
    if (record.Load(site_.Record())) check.recorded = PanelId::Parse(record.Panel());
    check.next = PanelOf(line);
    if (check.next.Empty()) return check;
    const office::PanelIndex index(panelIndexFolder_);
    check.otherSite = office::OtherSiteOfPanel(index, check.next, site_.Folder(), recentSites);
    return check;
}

std::string PanelWriter::SetTracePath(const std::string& path) {
    trace_.Close();
    tracePath_.clear();
    if (path.empty()) return "";
    if (!trace_.Open(path)) {
        // Another run's trace (a second batch over the same sites): not a fault of the disk.
        platform::DirectFile probe;
        if (!probe.Open(path, platform::DirectFile::Mode::Update) && probe.InUse()) {
            return "通讯记录文件正被其他程序使用: " + path;
        }
        return platform::WithFileReason("通讯记录文件无法写入: " + path);
    }
    tracePath_ = path;
    return "";
}

Transport& PanelWriter::Wrap(Transport& line) {
    if (!trace_.IsOpen()) return line;
    traceTransport_.SetInner(line);
    return traceTransport_;
}

Transport& PanelWriter::LineOf(const WriteLine& line) {
    if (std::holds_alternative<UdpLink>(line)) return Wrap(udpTransport_);
    // The serial line is made for each run with its device; each whole answer on it steps
    // the run at once, as a datagram does, so the run moves at the line's speed.
    SerialTransport::Line serial;
    serial.device = std::get<SerialLine>(line).device;
    serial.answerLoop = &loop_();
    serial.onAnswer = [this] { Step(Trigger::AnswerArrived); };
    serialTransport_.emplace(serial_, std::move(serial));
    return Wrap(*serialTransport_);
}

void PanelWriter::Start(const WriteRequest& request) {
    if (request.changedOnly) keeper_.SelectChangedForNextRun();
    keeper_.sourcePort = static_cast<uint16_t>(udp_.State().sourcePort);
    run_.MarkJob(request.job, request.groups, LineOf(request.line));
}

void PanelWriter::Step(Trigger trigger) {
    // A datagram with no run waiting for it is taken and dropped, so it does not wait in
    // the socket for the next run.
    if (trigger == Trigger::AnswerArrived && !run_.Busy()) {
        udpTransport_.TakeAnswer();
        return;
    }
    run_.OnTimer(trigger);
    if (run_.Running()) listener_.Stepped();
}

WriteProgress PanelWriter::Progress() const {
    WriteProgress p;
    p.figures = run_.Progress();
    const SelectionTally& tally = keeper_.Tally();
    p.frames = uint64_t{tally.accepted} + tally.held;
    p.framesTotal = run_.Cursor().TotalFrames();
    return p;
}

bool PanelWriter::WakeUpSet() const { return wakeUpSet_ && loop_().HasTimer(this, kRunTimer); }

int64_t PanelWriter::NowMs() const { return loop_().NowMs(); }

void PanelWriter::WakeIn(unsigned ms) {
    wakeUpSet_ = true;
    loop_().SetTimer(this, kRunTimer, ms, [this] { Step(Trigger::Tick); });
}

void PanelWriter::Cancel() {
    if (!wakeUpSet_) return;
    wakeUpSet_ = false;
    loop_().KillTimer(this, kRunTimer);
}

void PanelWriter::FrameGoing(const RunStatus& status) { listener_.FrameGoing(status); }

// Only a panel that took a frame of this run: a write that reached nothing says nothing
// about whose panel it is.
void PanelWriter::NotePanelWritten(const RunEnd& end) {
    if (!end.opened || panelIndexFolder_.empty()) return;
    const PanelId& panel = keeper_.RunPanel();
    PanelRecord record;
    if (panel.Empty() || !record.Load(site_.Record()) || record.Writes().empty()) return;
    const WriteEntry& last = record.Writes().back();
    if (last.link != panel.Text() || last.framesAccepted == 0) return;
    office::PanelIndex(panelIndexFolder_).Note(panel, site_.Folder());
}

void PanelWriter::RunEnded(const RunEnd& end) {
    NotePanelWritten(end);
    WriteEnd e;
    e.run = end;
    e.tally = keeper_.Tally();
    e.panel = keeper_.RunPanel();
    e.sitePanelBefore = keeper_.SitePanelBefore();
    listener_.WriteEnded(e);
}

}  // namespace writer
