#include "download/download_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/param_map.h"

namespace download {

namespace {

constexpr const char* kMsgDone = "写完成!";
constexpr const char* kStatusDone = "写完毕!";
constexpr const char* kStatusFailed = "通讯失败!";
constexpr const char* kMsgFailed = "通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!";
constexpr const char* kMsgNoVoice = "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称";
constexpr const char* kMsgVoiceTooLong = "语音文件PanelAlarmAudio.wav长度应小于160K!";
constexpr const char* kMsgNoImage = "配置文件不存在!重新启动该软件";
constexpr const char* kMsgImageInUse = "配置文件正被其他程序使用!";

}  // namespace

std::optional<int64_t> EstimateLeftMs(uint64_t done, uint64_t total, int64_t elapsedMs) {
    if (done == 0 || elapsedMs < kPaceMinElapsedMs) return std::nullopt;
    if (done >= total) return 0;
    const double rest = static_cast<double>(total - done);
    return static_cast<int64_t>(rest * static_cast<double>(elapsedMs) / static_cast<double>(done) +
                                0.5);
}

RunProgress DownloadRun::Progress() const {
    RunProgress p;
    p.total = s_.totalBytes;
    p.done = s_.doneBytes;
    if (s_.totalBytes == 0) return p;
    p.elapsedMs = (s_.running ? host_.NowMs() : s_.endedMs) - s_.startedMs;
    p.leftMs = EstimateLeftMs(p.done, p.total, p.elapsedMs);
    return p;
}

void DownloadRun::MarkJob(Job job, const GroupSet& groups) {
    s_.bootJob = job == Job::BootFile;
    s_.voiceJob = job == Job::VoiceFile;
    s_.selected.fill(false);
    pending_ = true;
    switch (job) {
        case Job::Names:
            s_.selected[4] = s_.selected[6] = true;
            break;
        case Job::AllParameters:
            for (int g = 0; g < kParamGroupCount; ++g) s_.selected[static_cast<size_t>(g)] = true;
            break;
        case Job::SelectedItems:
            // Only parameter groups are items; the map text and the voice file have jobs.
            for (int g = 0; g < kParamGroupCount; ++g) {
                s_.selected[static_cast<size_t>(g)] = groups.test(static_cast<size_t>(g));
            }
            break;
        case Job::BootFile:
        case Job::VoiceFile:
            break;
    }
}

void DownloadRun::OnTimer(Trigger trigger) {
    if (trigger == Trigger::Tick) {
        host_.KillRunTimer();
        pending_ = false;
    }
    if (trigger == Trigger::AnswerArrived && !s_.running) {
        // Taken and then ignored: no run is waiting for it.
        host_.CurrentTransport().TakeAnswer();
        return;
    }
    if (!s_.running && !Start()) return;
    if (s_.awaitingAnswer) {
        if (!HandleAnswer(trigger)) return;
        if (observer_) observer_->FrameAccepted(s_.lastFrame);
    } else if (trigger == Trigger::AnswerArrived) {
        AnswerWhileStepping();
    }
    if (Draining(trigger)) return;
    AdvanceAndSend(trigger);
}

bool DownloadRun::FailStart(const std::string& message) {
    CloseFiles();
    s_.outcome = RunOutcome::NotStarted;
    if (observer_) observer_->RunEnded(RunOutcome::NotStarted);
    host_.EnableMainControls(true);
    host_.ShowMessage(message);
    return false;
}

bool DownloadRun::Start() {
    std::memset(s_.total, 0, sizeof s_.total);
    std::memset(s_.sent, 0, sizeof s_.sent);
    // A run that fails to start shows no figures, not those of the run before it.
    s_.totalBytes = s_.doneBytes = 0;
    s_.frameBytes = 0;
    s_.startedMs = s_.endedMs = 0;

    // The access code is a setting: a malformed one stops the run before anything opens.
    std::string codeError;
    auto code = panel_link::LoadAccessCode(&codeError);
    if (!code) return FailStart(codeError);
    code_ = *code;

    if (const char* refusal = OpenJobSource()) return FailStart(refusal);

    s_.comPort = static_cast<uint8_t>(host_.SelectedComIndex() + 1);
    panel_link::Transport& transport = host_.CurrentTransport();
    if (std::string refusal = transport.Open(s_.comPort); !refusal.empty()) {
        return FailStart(refusal);
    }
    transport_ = &transport;
    transport.BeginRun();
    s_.totalBytes = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        for (int e = 0; e < kMaxGroupEntries; ++e) s_.totalBytes += s_.total[g][e];
    }
    s_.startedMs = host_.NowMs();
    s_.endedMs = s_.startedMs;
    if (observer_) observer_->RunStarted(ObservedStart());
    s_.running = true;
    s_.outcome = RunOutcome::None;
    s_.awaitingAnswer = false;
    s_.retries = 0;
    s_.address = 0;
    ResetExchange();
    return true;
}

const char* DownloadRun::OpenJobSource() {
    s_.entry = 0;
    if (s_.bootJob) {
        s_.total[kBootGroup][0] = model::kParamMapLength + 1;
        s_.group = kBootGroup - 1;
        return nullptr;
    }
    if (s_.voiceJob) {
        if (!voice_.Open(voicePath, platform::BinaryFile::Mode::Read)) return kMsgNoVoice;
        uint64_t length = voice_.Length();
        if (length > kMaxVoiceLength) return kMsgVoiceTooLong;
        s_.voiceLength = static_cast<uint32_t>(length);
        s_.total[kVoiceGroup][0] = s_.voiceLength + kVoiceTrailer;
        s_.group = kVoiceGroup - 1;
        return nullptr;
    }
    if (!image_.OpenRead(imagePath)) {
        const bool held = image_.LastOpenError() == platform::BinaryFile::OpenError::InUse;
        return held ? kMsgImageInUse : kMsgNoImage;
    }
    for (int g = 0; g < kParamGroupCount; ++g) {
        if (!s_.selected[static_cast<size_t>(g)]) continue;
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            model::ParamItem item;
            if (model::LookupParam(group.names[e], item)) s_.total[g][e] = model::TotalBytes(item);
        }
    }
    s_.group = 0;
    return nullptr;
}

// Which answer belongs to which send. An answer names no frame; every send (data frame,
// resend, reply frame) draws at most one answer, answers come back in the order of the
// sends, and an answer later than the horizon after its send is not coming any more.
//
// The rule: a frame's first send goes out only when no earlier send can still draw an
// answer. Then every answer that arrives while a frame is outstanding belongs to one of
// that frame's own sends, and an accepting one really accepted it.
//
// Keeping the rule: inFlight books every send and each answer pops one entry, so it
// holds at least as many entries as sends whose answer may still come (each send has at
// most one answer; popping the oldest keeps the newest, the ones still owed), and entries
// older than the horizon are dropped. When a frame is accepted with entries left, those
// are its own resends and reply frames, or sends whose answer was lost; the next frame
// waits ("draining") until answers have popped them or they have aged out. Draining costs
// time only after a resend whose answer did not come; a rule that sent the next frame at
// once and let a count of answers go by instead cannot tell a late answer from the next
// frame's own, and after one lost answer it would make every later frame lose its answer
// and wait out a resend.
bool DownloadRun::HandleAnswer(Trigger trigger) {
    ExpireInFlight();
    if (trigger == Trigger::Tick && TickTooEarly()) return false;
    std::vector<uint8_t> answer;
    switch (ReadAnswer(trigger, answer)) {
        case Read::Ignored:
            return false;
        case Read::NoAnswer:
            NoAnswer();
            return false;
        case Read::Answer:
            break;
    }
    if (!s_.inFlight.empty()) s_.inFlight.pop_front();
    s_.retries = 0;  // whatever it says, the panel is there
    // A tick only shows that the answer came some time before it: only an answer that
    // triggered the call tells how long the panel took. Timing ticks would feed the wait
    // back into itself and drive it up to the cap.
    if (trigger == Trigger::AnswerArrived) TakeAnswerTime();
    if (panel_link::ClassifyAnswer(answer[panel_link::kAnswerCodeOffset]) ==
        panel_link::AnswerKind::Accepted) {
        s_.doneBytes += s_.frameBytes;
        s_.frameBytes = 0;
        s_.awaitingAnswer = false;
        s_.replyPending = false;
        s_.draining = !s_.inFlight.empty();
        return true;
    }
    Refused(answer, trigger);
    return false;
}

DownloadRun::Read DownloadRun::ReadAnswer(Trigger trigger, std::vector<uint8_t>& answer) {
    if (trigger == Trigger::Tick && !transport_->TickMayTakeAnswer()) return Read::NoAnswer;
    answer = transport_->TakeAnswer();
    // Too few bytes to be an answer, when one was said to have arrived (a runt datagram,
    // or a serial answer not all there), are neither an answer nor the lack of one: the
    // run keeps waiting for the real answer or the next tick. On a tick there was none.
    if (answer.size() < transport_->MinAnswerLength()) {
        return trigger == Trigger::AnswerArrived ? Read::Ignored : Read::NoAnswer;
    }
    return Read::Answer;
}

// A tick that falls just after an answer-driven send must not count that frame as
// unanswered: it would be resent, the panel would answer twice, and the run would have to
// skip an answer for nothing. Such a tick waits out the rest of the wait instead.
bool DownloadRun::TickTooEarly() {
    const int64_t now = host_.NowMs();
    if (s_.replyPending) {
        const int64_t since = now - s_.lastReplyMs;
        if (since < static_cast<int64_t>(kStepPeriodMs)) {
            host_.SetRunTimer(static_cast<unsigned>(kStepPeriodMs - since));
        } else {
            SendReply();
            host_.SetRunTimer(ReplyPeriodMs());
        }
        return true;
    }
    const int64_t since = now - s_.lastSentMs;
    const int64_t wait = LookMs();
    if (since >= wait) return false;
    host_.SetRunTimer(static_cast<unsigned>(wait - since));
    return true;
}

void DownloadRun::NoAnswer() {
    if (++s_.retries >= kMaxLooks) {
        Fail();
        return;
    }
    SendAgain();
    host_.SetRunTimer(std::max(kRetryPeriodMs, LookMs()));
}

// A panel that answers but never accepts would keep the run going for ever, and a busy
// one answering at once would make reply frames a tight loop: reply frames go out at
// most once a step, and a minute without acceptance ends the run like silence does.
void DownloadRun::Refused(std::span<const uint8_t> answer, Trigger trigger) {
    const int64_t now = host_.NowMs();
    if (now - s_.frameSentMs >= kRefusalLimitMs) {
        Fail();
        return;
    }
    s_.replyTo = {answer[0], answer[1]};
    s_.replyBusy = panel_link::ClassifyAnswer(answer[panel_link::kAnswerCodeOffset]) ==
                   panel_link::AnswerKind::NotYetAccepted;
    const int64_t since = now - s_.lastReplyMs;
    if (s_.replySent && since < static_cast<int64_t>(kStepPeriodMs)) {
        s_.replyPending = true;
        host_.SetRunTimer(static_cast<unsigned>(kStepPeriodMs - since));
        return;
    }
    SendReply();
    if (trigger == Trigger::Tick || transport_->AnswerDrivenSendSetsTimeout()) {
        host_.SetRunTimer(ReplyPeriodMs());
    }
}

void DownloadRun::SendReply() {
    transport_->Send(panel_link::BuildReplyFrame(s_.replyTo[0], s_.replyTo[1]));
    NoteSend();
    s_.replyPending = false;
    s_.replySent = true;
    s_.lastReplyMs = host_.NowMs();
}

unsigned DownloadRun::ReplyPeriodMs() const {
    return std::max(s_.replyBusy ? kBusyPeriodMs : kRetryPeriodMs, LookMs());
}

void DownloadRun::AnswerWhileStepping() {
    ExpireInFlight();
    std::vector<uint8_t> answer;
    if (ReadAnswer(Trigger::AnswerArrived, answer) != Read::Answer || s_.inFlight.empty()) return;
    s_.inFlight.pop_front();
}

bool DownloadRun::Draining(Trigger trigger) {
    if (!s_.draining) return false;
    ExpireInFlight();
    if (s_.inFlight.empty()) {
        s_.draining = false;
        // The timer still points at the end of the hold; an answer that ended it early
        // gives the timer back its step, after which a tick too soon for a look waits out
        // the rest of the wait.
        if (trigger == Trigger::AnswerArrived) host_.SetRunTimer(kStepPeriodMs);
        return false;
    }
    // The tick that ends the hold is not a look: nothing is outstanding meanwhile.
    const int64_t left = s_.inFlight.front() + HorizonMs() + 1 - host_.NowMs();
    host_.SetRunTimer(static_cast<unsigned>(std::max<int64_t>(1, left)));
    return true;
}

// Without expiry every lost frame or answer would stay in flight for good. Twice the
// wait, and never under a second, is longer than any answer that still counts takes.
int64_t DownloadRun::HorizonMs() const {
    return std::max<int64_t>(kMinHorizonMs, 2 * int64_t{LookMs()});
}

void DownloadRun::ExpireInFlight() {
    const int64_t now = host_.NowMs();
    while (!s_.inFlight.empty() && now - s_.inFlight.front() > HorizonMs()) {
        s_.inFlight.pop_front();
    }
}

// Timed from the frame's first send: when that one was lost the time is too long, which
// only slows the run, and the median leaves a single such time out.
void DownloadRun::TakeAnswerTime() {
    if (s_.frameSampled) return;
    s_.frameSampled = true;
    s_.answerTimes.push_back(host_.NowMs() - s_.frameSentMs);
    if (s_.answerTimes.size() > kAnswerSamples) s_.answerTimes.erase(s_.answerTimes.begin());
}

// On a serial line the frame and its answer take their time: 143 bytes and an answer
// are about 155 ms at 9600 baud. Whether the driver's write waits for the
// bytes to leave (a plain UART) or hands them to an adapter's buffer at once (USB), the
// answer cannot come before they have crossed the line, so the look never comes sooner
// than a step after that; otherwise small frames would teach the run a wait that a full
// frame cannot meet, and every full frame after small ones would be sent twice.
unsigned DownloadRun::LookMs() const {
    const unsigned wait = WaitMs();
    if (transport_ == nullptr) return wait;
    const unsigned lineMs = transport_->LineMs(s_.lastFrame.size() + panel_link::kMinAnswerLength);
    return lineMs == 0 ? wait : std::max(wait, kStepPeriodMs + lineMs);
}

unsigned DownloadRun::WaitMs() const {
    if (s_.answerTimes.empty()) return kStepPeriodMs;
    std::vector<int64_t> times = s_.answerTimes;
    auto median = times.begin() + (times.size() - 1) / 2;
    std::nth_element(times.begin(), median, times.end());
    return static_cast<unsigned>(std::clamp<int64_t>(3 * *median, kStepPeriodMs, kMaxWaitMs));
}

void DownloadRun::ResetExchange() {
    s_.inFlight.clear();
    s_.draining = false;
    s_.sends = 0;
    s_.frameSampled = false;
    s_.answerTimes.clear();
    s_.replyPending = false;
    s_.replySent = false;
}

bool DownloadRun::TakeBytes(uint8_t* out, uint32_t count) {
    uint32_t& sent = s_.sent[s_.group][s_.entry];
    if (s_.group == kBootGroup) {
        std::memcpy(out, model::ParamMap + sent, count);
    } else if (s_.group == kVoiceGroup) {
        // Positions past the file's end are the trailer of zero bytes.
        std::memset(out, 0, count);
        if (sent < s_.voiceLength) {
            uint32_t fromFile = std::min(count, s_.voiceLength - sent);
            voice_.Seek(s_.address - kVoiceAddress);
            voice_.Read(out, fromFile);
        }
    } else {
        // An older, shorter image yields the erased value past its end.
        image_.ReadAt(s_.address, out, count);
    }
    sent += count;
    return true;
}

// Frames the observer passes over are taken from their source all the same, so the run
// goes on through the job as if they had been sent and accepted.
void DownloadRun::AdvanceAndSend(Trigger trigger) {
    while (!SendNext(trigger)) {
    }
}

download::RunStart DownloadRun::ObservedStart() const {
    download::RunStart start;
    for (int g = 0; g < kParamGroupCount; ++g) {
        start.groups.set(static_cast<size_t>(g), s_.selected[static_cast<size_t>(g)]);
    }
    start.groups.set(kBootGroup, s_.bootJob);
    start.groups.set(kVoiceGroup, s_.voiceJob);
    start.voiceLength = s_.voiceJob ? s_.voiceLength : 0;
    start.panel = transport_->PanelName();
    return start;
}

void DownloadRun::StepPastFinishedEntry() {
    const uint32_t total = s_.total[s_.group][s_.entry];
    if (total == 0) {
        ++s_.group;
        s_.entry = 0;
    } else if (s_.sent[s_.group][s_.entry] == total) {
        if (++s_.entry == kMaxGroupEntries) {
            ++s_.group;
            s_.entry = 0;
        }
    }
}

uint32_t DownloadRun::EntryAddress() const {
    if (s_.group == kBootGroup) return 0;
    if (s_.group == kVoiceGroup) return kVoiceAddress;
    model::ParamItem item;
    model::LookupParam(kDownloadGroups[s_.group].names[s_.entry], item);
    return item.address;
}

bool DownloadRun::SendNext(Trigger trigger) {
    const bool selecting = observer_ && observer_->SelectsFrames();
    StepPastFinishedEntry();
    if (s_.group >= kGroupCount) {
        Done();
        return true;
    }

    const uint32_t entryTotal = s_.total[s_.group][s_.entry];
    uint32_t& sent = s_.sent[s_.group][s_.entry];
    if (entryTotal == 0) {
        if (selecting) return false;
        // Where an answer-driven step would otherwise wait for the timeout set after the
        // last frame (the serial line), an empty step costs one step period.
        if (trigger == Trigger::Tick || transport_->AnswerDrivenSendSetsTimeout()) {
            host_.SetRunTimer(kStepPeriodMs);
        }
        return true;
    }
    if (sent == 0) s_.address = EntryAddress();

    uint8_t data[panel_link::kMaxFrameData];
    uint32_t count = std::min<uint32_t>(panel_link::kMaxFrameData, entryTotal - sent);
    TakeBytes(data, count);
    const uint32_t frameAddress = s_.address;
    s_.address += count;
    if (selecting && !observer_->WantFrame(frameAddress, std::span<const uint8_t>(data, count))) {
        // The panel holds these bytes already: they count as written for the progress.
        s_.doneBytes += count;
        return false;
    }
    s_.lastFrame =
        panel_link::BuildDataFrame(code_, frameAddress, std::span<const uint8_t>(data, count));
    s_.frameBytes = count;
    SendFirst();

    char status[32];
    std::snprintf(status, sizeof status, "%02d.%d-->%d", s_.group, s_.entry,
                  static_cast<int>(static_cast<uint64_t>(sent) * 100 / entryTotal));
    host_.ShowStatus(status);
    s_.awaitingAnswer = true;
    // Over the serial port an answer-driven send needs its timeout too; over UDP the timer
    // keeps running and a tick that comes too soon waits out the rest.
    if (trigger == Trigger::Tick || transport_->AnswerDrivenSendSetsTimeout()) {
        host_.SetRunTimer(LookMs());
    }
    return true;
}

void DownloadRun::SendFirst() {
    if (observer_) observer_->FrameSending(s_.lastFrame);
    SendAgain();
    s_.frameSentMs = s_.lastSentMs;
    s_.frameSampled = false;
}

void DownloadRun::SendAgain() {
    transport_->Send(s_.lastFrame);
    NoteSend();
}

void DownloadRun::NoteSend() {
    s_.lastSentMs = host_.NowMs();
    s_.inFlight.push_back(s_.lastSentMs);
    ++s_.sends;
}

void DownloadRun::CloseFiles() {
    if (voice_.IsOpen()) voice_.Close();
    if (image_.IsOpen()) image_.Close();
}

void DownloadRun::Done() {
    s_.endedMs = host_.NowMs();
    s_.group = 0;
    host_.ShowStatus(kStatusDone);
    CloseFiles();
    s_.bootJob = false;
    s_.voiceJob = false;
    transport_->Close();
    s_.running = false;
    s_.outcome = RunOutcome::Done;
    host_.KillRunTimer();
    if (observer_) observer_->RunEnded(RunOutcome::Done);
    host_.EnableMainControls(false);
    host_.ShowMessage(kMsgDone);
}

void DownloadRun::Fail() {
    s_.endedMs = host_.NowMs();
    host_.EnableMainControls(true);
    host_.ShowStatus(kStatusFailed);
    CloseFiles();
    s_.bootJob = false;
    s_.voiceJob = false;
    s_.running = false;
    s_.awaitingAnswer = false;
    s_.outcome = RunOutcome::Failed;
    transport_->Close();
    host_.KillRunTimer();
    if (observer_) observer_->RunEnded(RunOutcome::Failed);
    host_.ShowMessage(kMsgFailed);
}

void DownloadRun::Stop() {
    if (!Busy()) return;
    const bool wasRunning = s_.running;
    if (wasRunning) s_.endedMs = host_.NowMs();
    pending_ = false;
    host_.KillRunTimer();
    CloseFiles();
    s_.bootJob = false;
    s_.voiceJob = false;
    s_.running = false;
    s_.awaitingAnswer = false;
    s_.outcome = RunOutcome::Stopped;
    if (wasRunning) transport_->Close();
    if (observer_) observer_->RunEnded(wasRunning ? RunOutcome::Stopped : RunOutcome::NotStarted);
    host_.EnableMainControls(true);
}

}  // namespace download
