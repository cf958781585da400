#pragma once
// The system's file for a job, whose reads can be made to fail as a disk's can (EIO); it
// counts what the cursor asks of it.

#include <span>
#include <string>

#include "download/job_cursor.h"

namespace testing_run {

class FaultyJobFile : public download::JobFile {
  public:
    bool failReads = false;
    int reads = 0;
    int opens = 0;
    int closes = 0;

    OpenError Open(const std::string& path) override {
        ++opens;
        return file_.Open(path);
    }
    uint64_t Length() const override { return file_.Length(); }
    bool ReadStart(std::span<uint8_t> out) override {
        ++reads;
        return !failReads && file_.ReadStart(out);
    }
    void Close() override {
        ++closes;
        file_.Close();
    }

  private:
    download::SystemJobFile file_;
};

}  // namespace testing_run
