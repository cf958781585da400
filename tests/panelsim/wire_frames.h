#pragma once
// Frames built byte by byte from the wire layout, never with the simulator's own helpers,
// so that tests check both sides against the layout itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panelsim/panel_sim.h"

namespace panelsim_test {

using Bytes = std::vector<uint8_t>;

inline uint8_t ComplementOfSum(const Bytes& bytes, size_t count) {
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<uint8_t>(0xFF - sum % 256);
}

inline Bytes DataFrame(uint32_t address, const Bytes& data, const std::string& code = "CFG300") {
    Bytes frame = {0xFF, 0xFF, static_cast<uint8_t>(15 + data.size()), 0x6A};
    frame.insert(frame.end(), code.begin(), code.end());
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back((address >> shift) & 0xFF);
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(ComplementOfSum(frame, frame.size()));
    return frame;
}

inline Bytes ReplyFrame(uint8_t byte0 = 0xFF, uint8_t byte1 = 0xFF) {
    Bytes frame = {byte0, byte1, 0x05, 0x7C};
    frame.push_back(ComplementOfSum(frame, 4));
    return frame;
}

// The envelope the tool puts around a frame for UDP: the PC's address, four zeros, the frame
// with its length byte raised by 8 and its checksum replaced by the datagram's.
inline Bytes Wrap(const Bytes& frame) {
    Bytes datagram = {192, 168, 1, 10, 0, 0, 0, 0};
    datagram.insert(datagram.end(), frame.begin(), frame.end() - 1);
    datagram[10] = static_cast<uint8_t>(datagram[10] + 8);
    datagram.push_back(ComplementOfSum(datagram, datagram.size()));
    return datagram;
}

// The whole memory of a panel nothing was written to.
inline Bytes Erased() { return Bytes(panelsim::kMemorySize, 0xFF); }

}  // namespace panelsim_test
