#include "link/serial_transport.h"

#include "link/download_frame.h"
#include "link/serial_port.h"

std::string SerialTransport::Open(int comPort) {
    port_.WatchAnswers(answerLoop ? answerLoop() : nullptr, onAnswer);
    return port_.Open(comPort, kBaud) ? std::string() : kOpenFailedMessage;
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
    return std::vector<uint8_t>(buffer, buffer + n);
}

void SerialTransport::Close() { port_.Close(); }

size_t SerialTransport::MinAnswerLength() const { return kMinAnswerLength; }
