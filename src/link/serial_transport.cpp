#include "link/serial_transport.h"

#include "link/download_frame.h"
#include "link/serial_port.h"

namespace panel_link {

std::string OpenFailureMessage(const platform::SerialOpenFailure& failure) {
    using platform::SerialOpenError;
    std::string text = SerialTransport::kOpenFailedMessage;
    const std::string& device = failure.device;
    if (device.empty()) return text;
    switch (failure.error) {
        case SerialOpenError::Missing:
            return text + "\n串口设备不存在: " + device;
        case SerialOpenError::NoPermission:
            return text + "\n没有权限打开 " + device +
                   "：请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录";
        case SerialOpenError::Busy:
            if (!failure.holder) return text;
            text += "\n" + device + " 正被";
            if (!failure.holder->command.empty()) text += " " + failure.holder->command;
            return text + "（进程 " + std::to_string(failure.holder->pid) + "）占用";
        case SerialOpenError::Unusable:
            return std::string(SerialTransport::kNotSerialMessage) + "\n" + device +
                   " 不是串口设备，或不接受串口的设置";
        case SerialOpenError::None:
            break;
    }
    return text;
}

std::string SerialTransport::Open(int comPort) {
    // Set before the port opens, so that opening starts the watch. The port gets a copy of
    // onAnswer, so a callback assigned later has no effect until the next Open.
    port_.WatchAnswers(answerLoop ? answerLoop() : nullptr, onAnswer);
    const std::string device = deviceOf ? deviceOf(comPort) : SerialPort::DeviceName(comPort);
    // Kept even when the open fails, so PanelName then names the device that was tried.
    device_ = device;
    if (port_.OpenDevice(device, kBaud)) return {};
    return OpenFailureMessage(port_.LastFailure());
}

void SerialTransport::Send(std::span<const uint8_t> frame) {
    port_.Write(frame.data(), static_cast<int>(frame.size()));
}

std::vector<uint8_t> SerialTransport::TakeAnswer() {
    uint8_t buffer[kAnswerLimit];
    const int n = port_.Read(buffer, kAnswerLimit);
    if (n == kAnswerLimit) {
        uint8_t drain[kDrainLimit];
        port_.Read(drain, kDrainLimit);
    }
    if (n <= 0) return {};
    std::vector<uint8_t> answer(buffer, buffer + n);
    if (!SerialAnswerIsWhole(answer)) return {};
    answer.resize(answer[kFrameLengthOffset]);
    return answer;
}

void SerialTransport::Close() { port_.Close(); }

size_t SerialTransport::MinAnswerLength() const { return kMinAnswerLength; }

}  // namespace panel_link
