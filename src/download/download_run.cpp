#include "download/download_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/param_map.h"

namespace {

constexpr const char* kMsgDone = "写完成!";
constexpr const char* kStatusDone = "写完毕!";
constexpr const char* kStatusFailed = "通讯失败!";
constexpr const char* kMsgFailed = "通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!";
constexpr const char* kMsgNoVoice = "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称";
constexpr const char* kMsgVoiceTooLong = "语音文件PanelAlarmAudio.wav长度应小于160K!";
constexpr const char* kMsgNoImage = "配置文件不存在!重新启动该软件";
constexpr const char* kMsgNoPort = "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序";
constexpr const char* kMsgNoUdp = "请先启动UDP";

}  // namespace

void DownloadRun::MarkJob(Job job, std::span<const int> checkedBoxes) {
    s_.bootJob = job == Job::BootFile;
    s_.voiceJob = job == Job::VoiceFile;
    s_.selected.fill(false);
    pending_ = true;
    switch (job) {
        case Job::Names:
            s_.selected[4] = s_.selected[6] = true;
            break;
        case Job::AllParameters:
            for (int g = 0; g < kParamGroupCount; ++g) s_.selected[g] = true;
            break;
        case Job::SelectedItems:
            for (int id : checkedBoxes) {
                for (const GroupCheckBox& box : kGroupCheckBoxes) {
                    if (box.controlId != id) continue;
                    for (int g : box.groups) {
                        if (g >= 0) s_.selected[g] = true;
                    }
                }
            }
            break;
        case Job::BootFile:
        case Job::VoiceFile:
            break;
    }
}

void DownloadRun::OnTimer(int trigger) {
    if (trigger == 1) {
        host_.KillRunTimer();
        pending_ = false;
    }
    if (trigger == 2 && !s_.running) {
        udp_.TakeDatagram();  // stored and then ignored: no run is waiting for it
        return;
    }
    if (!s_.running && !Start()) return;
    if (s_.awaitingAnswer && !HandleAnswer(trigger)) return;
    AdvanceAndSend(trigger);
}

bool DownloadRun::FailStart(const std::string& message) {
    CloseFiles();
    s_.outcome = RunOutcome::NotStarted;
    host_.EnableMainControls(true);
    host_.ShowMessage(message);
    return false;
}

bool DownloadRun::Start() {
    std::memset(s_.total, 0, sizeof s_.total);
    std::memset(s_.sent, 0, sizeof s_.sent);

    // The access code is a setting: a malformed one stops the run before anything opens.
    std::string codeError;
    auto code = LoadAccessCode(&codeError);
    if (!code) return FailStart(codeError);
    code_ = *code;

    if (s_.bootJob) {
        s_.total[kBootGroup][0] = kParamMapLength + 1;
        s_.group = kBootGroup - 1;
        s_.entry = 0;
    } else if (s_.voiceJob) {
        if (!voice_.Open(voicePath, platform::BinaryFile::Mode::Read)) {
            return FailStart(kMsgNoVoice);
        }
        uint64_t length = voice_.Length();
        if (length > kMaxVoiceLength) return FailStart(kMsgVoiceTooLong);
        s_.voiceLength = static_cast<uint32_t>(length);
        s_.total[kVoiceGroup][0] = s_.voiceLength + kVoiceTrailer;
        s_.group = kVoiceGroup - 1;
        s_.entry = 0;
    } else {
        if (!image_.OpenRead(imagePath)) return FailStart(kMsgNoImage);
        for (int g = 0; g < kParamGroupCount; ++g) {
            if (!s_.selected[g]) continue;
            const DownloadGroup& group = kDownloadGroups[g];
            for (int e = 0; e < group.count; ++e) {
                ParamItem item;
                if (LookupParam(group.names[e], item)) s_.total[g][e] = TotalBytes(item);
            }
        }
        s_.group = 0;
        s_.entry = 0;
    }

    s_.comPort = static_cast<uint8_t>(host_.SelectedComIndex() + 1);
    if (IsUdp()) {
        if (!udp_.IsStarted()) return FailStart(kMsgNoUdp);
    } else if (!serial_.Open(s_.comPort, kBaud)) {
        return FailStart(kMsgNoPort);
    }

    if (IsUdp()) udp_.BeginRun();
    s_.running = true;
    s_.outcome = RunOutcome::None;
    s_.awaitingAnswer = false;
    s_.retries = 0;
    s_.address = 0;
    return true;
}

bool DownloadRun::HandleAnswer(int trigger) {
    uint8_t serialAnswer[kSerialAnswerLimit];
    std::vector<uint8_t> datagram;
    std::span<const uint8_t> answer;

    if (!IsUdp()) {
        int n = serial_.Read(serialAnswer, kSerialAnswerLimit);
        answer = std::span<const uint8_t>(serialAnswer, n > 0 ? n : 0);
    } else if (trigger == 2) {
        datagram = udp_.TakeDatagram();
        answer = AnswerInDatagram(datagram);
        // A runt datagram that does not reach the answer code is neither an answer nor
        // the lack of one: the run keeps waiting for the real answer or the next tick.
        // One that holds the code is looked at, whatever its length byte claims.
        if (answer.size() <= kAnswerCodeOffset) return false;
    } else {
        // A tick while a frame is outstanding counts as no answer, but only once the
        // frame has had a whole step period to be answered: a tick that happens to fall
        // just after a datagram-driven send would otherwise resend it, the panel would
        // answer twice, and every later frame would be taken as accepted by the answer
        // to the frame before it.
        int64_t since = host_.NowMs() - s_.lastSentMs;
        if (since < static_cast<int64_t>(kStepPeriodMs)) {
            host_.SetRunTimer(static_cast<unsigned>(kStepPeriodMs - since));
            return false;
        }
    }

    // Over the serial port fewer than five bytes are no answer; over UDP only a tick gets
    // here without one.
    if (answer.size() < (IsUdp() ? kAnswerCodeOffset + 1 : kMinAnswerLength)) {
        if (++s_.retries >= kMaxLooks) {
            Fail();
            return false;
        }
        SendAgain();
        if (trigger == 1) host_.SetRunTimer(kRetryPeriodMs);
        return false;
    }

    if (!IsUdp() && answer.size() == kSerialAnswerLimit) {
        uint8_t drain[kSerialDrainLimit];
        serial_.Read(drain, kSerialDrainLimit);
    }

    switch (ClassifyAnswer(answer[kAnswerCodeOffset])) {
        case AnswerKind::Accepted:
            s_.awaitingAnswer = false;
            s_.retries = 0;
            return true;
        case AnswerKind::NotYetAccepted:
        case AnswerKind::NotAccepted: {
            bool busy = ClassifyAnswer(answer[kAnswerCodeOffset]) == AnswerKind::NotYetAccepted;
            auto reply = BuildReplyFrame(answer[0], answer[1]);
            if (IsUdp()) {
                udp_.Send(WrapForUdp(reply, udp_.LocalAddress()));
            } else {
                serial_.Write(reply.data(), static_cast<int>(reply.size()));
            }
            if (trigger == 1) host_.SetRunTimer(busy ? kBusyPeriodMs : kRetryPeriodMs);
            return false;
        }
    }
    return false;
}

bool DownloadRun::TakeBytes(uint8_t* out, uint32_t count) {
    uint32_t& sent = s_.sent[s_.group][s_.entry];
    if (s_.group == kBootGroup) {
        std::memcpy(out, ParamMap + sent, count);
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

void DownloadRun::AdvanceAndSend(int trigger) {
    uint32_t* total = &s_.total[s_.group][s_.entry];
    if (*total == 0) {
        ++s_.group;
        s_.entry = 0;
    } else if (s_.sent[s_.group][s_.entry] == *total) {
        if (++s_.entry == kMaxGroupEntries) {
            ++s_.group;
            s_.entry = 0;
        }
    }
    if (s_.group >= kGroupCount) {
        Done();
        return;
    }

    const uint32_t entryTotal = s_.total[s_.group][s_.entry];
    uint32_t& sent = s_.sent[s_.group][s_.entry];
    if (entryTotal == 0) {
        if (trigger == 1) host_.SetRunTimer(kStepPeriodMs);
        return;
    }
    if (sent == 0) {
        if (s_.group == kBootGroup) {
            s_.address = 0;
        } else if (s_.group == kVoiceGroup) {
            s_.address = kVoiceAddress;
        } else {
            ParamItem item;
            LookupParam(kDownloadGroups[s_.group].names[s_.entry], item);
            s_.address = item.address;
        }
    }

    uint8_t data[kMaxFrameData];
    uint32_t count = std::min<uint32_t>(kMaxFrameData, entryTotal - sent);
    TakeBytes(data, count);
    s_.lastFrame = BuildDataFrame(code_, s_.address, std::span<const uint8_t>(data, count));
    s_.address += count;
    Send(s_.lastFrame);

    char status[32];
    std::snprintf(status, sizeof status, "%02d.%d-->%d", s_.group, s_.entry,
                  static_cast<int>(static_cast<uint64_t>(sent) * 100 / entryTotal));
    host_.ShowStatus(status);
    s_.awaitingAnswer = true;
    if (trigger == 1) host_.SetRunTimer(kStepPeriodMs);
}

void DownloadRun::Send(std::span<const uint8_t> frame) {
    if (IsUdp()) {
        s_.lastDatagram = WrapForUdp(frame, udp_.LocalAddress());
        udp_.Send(s_.lastDatagram);
    } else {
        serial_.Write(frame.data(), static_cast<int>(frame.size()));
    }
    s_.lastSentMs = host_.NowMs();
}

void DownloadRun::SendAgain() {
    if (IsUdp()) {
        udp_.Send(s_.lastDatagram);
    } else {
        serial_.Write(s_.lastFrame.data(), static_cast<int>(s_.lastFrame.size()));
    }
    s_.lastSentMs = host_.NowMs();
}

void DownloadRun::CloseFiles() {
    if (voice_.IsOpen()) voice_.Close();
    if (image_.IsOpen()) image_.Close();
}

void DownloadRun::Done() {
    s_.group = 0;
    host_.ShowStatus(kStatusDone);
    CloseFiles();
    s_.bootJob = false;
    s_.voiceJob = false;
    if (!IsUdp()) serial_.Close();
    s_.running = false;
    s_.outcome = RunOutcome::Done;
    host_.KillRunTimer();
    host_.EnableMainControls(false);
    host_.ShowMessage(kMsgDone);
}

void DownloadRun::Fail() {
    host_.EnableMainControls(true);
    host_.ShowStatus(kStatusFailed);
    CloseFiles();
    s_.bootJob = false;
    s_.voiceJob = false;
    s_.running = false;
    s_.awaitingAnswer = false;
    s_.outcome = RunOutcome::Failed;
    if (!IsUdp()) serial_.Close();
    host_.KillRunTimer();
    host_.ShowMessage(kMsgFailed);
}

void DownloadRun::Stop() {
    if (!Busy()) return;
    const bool wasRunning = s_.running;
    pending_ = false;
    host_.KillRunTimer();
    CloseFiles();
    s_.bootJob = false;
    s_.voiceJob = false;
    s_.running = false;
    s_.awaitingAnswer = false;
    s_.outcome = RunOutcome::Stopped;
    if (wasRunning && !IsUdp()) serial_.Close();
    host_.EnableMainControls(true);
}
