#pragma once
// Reading back what a frame says: the panel address and data of a data frame, and the
// words for what a frame or an answer is. The record keeps a frame's data at its address;
// the trace says in words what went over the line.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace panel_link {

struct DataFrameView {
    uint32_t address = 0;
    std::span<const uint8_t> data;
};

// The address and data of a well-formed data frame (start bytes, write command, length byte
// equal to its size, checksum right); nothing for anything else.
std::optional<DataFrameView> ReadDataFrame(std::span<const uint8_t> frame);

// "accepted", "busy, not yet accepted", "not accepted".
const char* AnswerMeaning(uint8_t answerCode);

// What a frame sent to the panel is, in a few words: "data frame, address 0x003A98
// (15000), 128 bytes, first send" (resend n when it went out before), "reply frame to FF
// FF", or "not a frame".
std::string DescribeSent(std::span<const uint8_t> frame, unsigned resend);
// What an answer says: "answer FF FF, code 0xEA: accepted"; "too short to be an answer".
std::string DescribeAnswer(std::span<const uint8_t> answer);

// Bytes as upper-case hex pairs separated by spaces.
std::string HexBytes(std::span<const uint8_t> bytes);

}  // namespace panel_link
