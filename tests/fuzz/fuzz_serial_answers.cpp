// Where a panel's answer on the serial line ends: the rule against a reading of it written
// here, and the port that announces whole answers as their bytes come in, in pieces, over
// a real pseudo-terminal.
//
// Input: one control byte, then the bytes the panel sends. The rule is checked over every
// prefix of the bytes; when bits 0 and 1 are both set, their first kLineBytes also go
// over the pseudo-terminal, in pieces of 1 to 16 bytes (bits 2 to 5), and with bit 6 set
// every announcement is read as the run reads it (SerialTransport::TakeAnswer), else
// nothing is read until the end.
// Nothing may be lost, doubled or reordered, an announced answer is there whole to read,
// and without reads the port announces exactly the answers the rule finds one after
// another.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "link/download_frame.h"
#include "link/serial_port.h"
#include "link/serial_transport.h"
#include "platform/headless/headless_backend.h"

using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;

// Enough for a few answers and their pieces; a line costs a system call a piece.
constexpr size_t kLineBytes = 96;

// Two bytes, the whole length at offset 2 (at least five), then the rest of the answer.
size_t ExpectedLength(std::span<const uint8_t> received) {
    if (received.size() < 5) return 0;
    const size_t whole = std::max<size_t>(received[2], 5);
    return received.size() >= whole ? whole : 0;
}

// The answers the rule finds one after another from the start of stream.
size_t AnswersIn(std::span<const uint8_t> stream) {
    size_t count = 0;
    for (size_t at = 0, length; (length = ExpectedLength(stream.subspan(at))) != 0; at += length) {
        ++count;
    }
    return count;
}

void CheckRule(std::span<const uint8_t> stream) {
    size_t complete = 0;
    for (size_t n = 0; n <= stream.size(); ++n) {
        const size_t length = SerialAnswerLength(stream.first(n));
        FUZZ_CHECK(length == ExpectedLength(stream.first(n)));
        FUZZ_CHECK(length <= n);
        // More bytes never change where an answer already complete ends.
        if (complete != 0) FUZZ_CHECK(length == complete);
        complete = length;
    }
}

struct Rig {
    int master = -1;
    int slave = -1;
    platform::HeadlessEventLoop loop;
    SerialPort port;

    Rig() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) __builtin_trap();
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        if (!port.OpenDevice(name, SerialTransport::kBaud)) __builtin_trap();
    }
    ~Rig() {
        port.Close();
        ::close(master);
        ::close(slave);
    }

    // Waits until the port's watch has taken the bytes just written in. On a loaded
    // machine the pseudo-terminal may take a piece in parts, or none of it for a moment,
    // while the kernel has not yet passed on what came before: the rest is written once
    // the master takes more, so every byte still goes in once and in order.
    void Deliver(std::span<const uint8_t> piece) {
        size_t written = 0;
        for (int i = 0; i < 200 && written < piece.size(); ++i) {
            const ssize_t n = ::write(master, piece.data() + written, piece.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            pollfd writable{master, POLLOUT, 0};
            ::poll(&writable, 1, 10);
        }
        FUZZ_CHECK(written == piece.size());
        int dispatched = 0;
        for (int i = 0; i < 200 && dispatched == 0; ++i) dispatched = loop.PollSockets(10);
        FUZZ_CHECK(dispatched > 0);
    }

    Bytes ReadAll() {
        Bytes out;
        uint8_t chunk[512];
        for (int n; (n = port.Read(chunk, sizeof chunk)) > 0;) out.insert(out.end(), chunk, chunk + n);
        return out;
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// What the run does with an announced answer (SerialTransport::TakeAnswer): the first
// kAnswerLimit bytes, and when that many came, up to kDrainLimit more read away behind
// them. Returns everything it read, in order.
Bytes ReadAsTheRunDoes(SerialPort& port) {
    uint8_t buffer[SerialTransport::kAnswerLimit + SerialTransport::kDrainLimit];
    const int n = port.Read(buffer, SerialTransport::kAnswerLimit);
    // The announced answer is whole in the port: at least its five bytes are there.
    FUZZ_CHECK(n >= static_cast<int>(kMinAnswerLength));
    int drained = 0;
    if (n == SerialTransport::kAnswerLimit) {
        drained = port.Read(buffer + n, SerialTransport::kDrainLimit);
    }
    return Bytes(buffer, buffer + n + drained);
}

void CheckPort(uint8_t control, std::span<const uint8_t> stream) {
    Rig& rig = TheRig();
    const size_t piece = ((control >> 2) & 0x0F) + 1u;
    const bool readEach = control & 0x40;
    Bytes read;
    size_t announced = 0;
    rig.port.WatchAnswers(&rig.loop, [&] {
        ++announced;
        if (!readEach) return;
        const Bytes bytes = ReadAsTheRunDoes(rig.port);
        read.insert(read.end(), bytes.begin(), bytes.end());
    });
    for (size_t at = 0; at < stream.size(); at += piece) {
        rig.Deliver(stream.subspan(at, std::min(piece, stream.size() - at)));
    }
    rig.port.WatchAnswers(nullptr, nullptr);
    if (!readEach) FUZZ_CHECK(announced == AnswersIn(stream));
    const Bytes rest = rig.ReadAll();
    read.insert(read.end(), rest.begin(), rest.end());
    FUZZ_CHECK(read == Bytes(stream.begin(), stream.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> stream(data + 1, std::min<size_t>(size - 1, 2048));
    CheckRule(stream);
    if ((data[0] & 3) == 3) CheckPort(data[0], stream.first(std::min(stream.size(), kLineBytes)));
    return 0;
}
