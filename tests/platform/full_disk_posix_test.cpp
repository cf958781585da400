// A full disk under every way the system part writes a whole file: the write fails, the
// reason is the full disk, and no temporary file is left to keep the disk full. Run on a
// really full small disk where the system allows one, and under a file-size limit (a
// write past it fails with EFBIG, as one on a full disk fails with ENOSPC) everywhere.

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "support/child_process.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

using platform::BinaryFile;
using platform::DirectFile;
using platform::FileProblem;
namespace folders = platform::folders;

// Larger than the limit below and than what is left on the small disk.
const std::string kBytes(8000, 'x');
constexpr rlim_t kLimit = 1000;

struct Writer {
    const char* what;
    // Fails on a full disk; its temporary file is then to be gone.
    std::function<bool(const std::string& path)> write;
};

const std::vector<Writer>& Writers() {
    static const std::vector<Writer> writers = {
        {"whole-file write", [](const std::string& p) { return folders::WriteFileAtomically(p, kBytes); }},
        {"binary temporary file",
         [](const std::string& p) {
             BinaryFile f;
             if (!f.OpenTemporaryBeside(p)) return false;
             const bool written = f.Write(kBytes.data(), kBytes.size());
             const bool synced = f.Sync();
             if (f.Problem() != FileProblem::DiskFull) return false;
             return f.Close() && written && synced;
         }},
        {"direct temporary file",
         [](const std::string& p) {
             DirectFile f;
             if (!f.OpenTemporaryBeside(p)) return false;
             const bool written = f.WriteAt(0, kBytes.data(), kBytes.size());
             if (f.Problem() != FileProblem::DiskFull) return false;
             return f.Close() && written;
         }},
    };
    return writers;
}

// 0 when every writer failed for the full disk and left nothing in dir; otherwise a code
// naming the writer and the check.
int EveryWriterSaysTheDiskIsFull(const std::string& dir) {
    for (size_t i = 0; i < Writers().size(); ++i) {
        const int code = 10 * static_cast<int>(i + 1);
        const std::string path = dir + "/file" + std::to_string(i);
        if (Writers()[i].write(path)) return code + 1;
        if (platform::LastFileProblem() != FileProblem::DiskFull) return code + 2;
        if (platform::WithFileReason("无法写入").find("磁盘空间不足") == std::string::npos) {
            return code + 3;
        }
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().filename() != "filler") return code + 4;
        }
    }
    return 0;
}

TEST(FullDiskTest, UnderAFileSizeLimitEveryWholeFileWriteSaysTheDiskIsFullAndLeavesNothing) {
    testsupport::TempDir dir("full_disk");
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  kLimit, [&] { return EveryWriterSaysTheDiskIsFull(testsupport::Utf8(dir.Path())); }),
              0);
}

TEST(FullDiskTest, OnAFullSmallDiskEveryWholeFileWriteSaysTheDiskIsFullAndLeavesNothing) {
    testsupport::TempDir dir("full_disk");
    const int status = testsupport::ExitStatusOnFullDisk(testsupport::Utf8(dir.Path()), EveryWriterSaysTheDiskIsFull);
    if (status == testsupport::kNoSmallDisk) {
        GTEST_SKIP() << "needs a mount namespace to mount a small tmpfs in";
    }
    EXPECT_EQ(status, 0);
}

}  // namespace
