#pragma once
// What a front end hears of the write service, kept for the tests to look at.

#include <string>
#include <vector>

#include "writer/panel_writer.h"

namespace testing_writer {

struct Heard : writer::WriteListener {
    std::vector<std::string> codes;  // the status code of each frame going out
    std::vector<writer::WriteEnd> ends;
    int steps = 0;
    void FrameGoing(const download::RunStatus& status) override {
        codes.push_back(download::StatusCode(status));
    }
    void Stepped() override { ++steps; }
    void WriteEnded(const writer::WriteEnd& end) override { ends.push_back(end); }
};

}  // namespace testing_writer
