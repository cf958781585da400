// The binary file against other processes and the system's own limits: a holder in a
// forked process, a writer racing the opens, and writes a file-size limit refuses.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/file.h"
#include "platform/file_fixture.h"
#include "support/child_process.h"
#include "support/forked_holder.h"

namespace {

using namespace file_testing;

TEST_F(BinaryFileTest, AnOpenHeldByAnotherProcessKeepsThisOneOutAndItsContentWhole) {
    Put(Pattern(64));
    testsupport::ForkedHolder holder(path_);
    ASSERT_TRUE(holder.Held());

    BinaryFile f;
    EXPECT_FALSE(f.Open(path_, Mode::Read));
    EXPECT_FALSE(f.Open(path_, Mode::WriteInPlace));
    EXPECT_FALSE(f.Open(path_, Mode::Create));
    EXPECT_EQ(Get(), Pattern(64));

    holder.Release();
    EXPECT_TRUE(f.Open(path_, Mode::Read)) << "the lock ends with the holder";
}

TEST_F(BinaryFileTest, AWriteTheSystemRefusesMakesCloseFail) {
    // A file-size limit makes the kernel cut the flush short, as a full disk would.
    // 0 means every check in the child held.
    const int status = testsupport::ExitStatusUnderFileSizeLimit(1000, [&] {
        BinaryFile f;
        if (!f.Open(path_, Mode::Create)) return 3;
        const Bytes data(4000, 0x5A);
        if (!f.Write(data.data(), data.size())) return 4;  // buffered: accepted for now
        return f.Close() ? 5 : 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(BinaryFileTest, AnOpenHeldByAnotherProcessSaysInUse) {
    Put(Pattern(64));
    testsupport::ForkedHolder holder(path_);
    ASSERT_TRUE(holder.Held());
    for (Mode mode : {Mode::Read, Mode::WriteInPlace, Mode::Create}) {
        BinaryFile f;
        EXPECT_FALSE(f.Open(path_, mode));
        EXPECT_EQ(f.LastOpenError(), OpenError::InUse) << static_cast<int>(mode);
    }
}

// Ends a forked child however the test leaves, so that a failed assertion never leaves it
// running.
class ChildGuard {
  public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ~ChildGuard() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    // True once the child has ended with status 0; status then holds how it ended.
    bool Ended(int& status) {
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }

  private:
    pid_t pid_;
};

// A writer in another process grows the file by whole blocks, each under its own open,
// and empties it again now and then, while this process opens it again and again. Every
// open that gets in must see the file as the writer left it at its last close: the length
// the file really has, and the whole of every block in it.
TEST_F(BinaryFileTest, AnOpenSeesTheLengthTheLastHolderLeftNotOneTakenBeforeTheLock) {
    constexpr size_t kBlock = 16;
    constexpr uint64_t kRestartAt = 2048;
    Put({});
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        int changes = 0;
        for (BinaryFile f; std::chrono::steady_clock::now() < end;) {
            if (!f.Open(path_, Mode::WriteInPlace)) continue;  // the test holds it
            if (f.Length() >= kRestartAt && !f.Open(path_, Mode::Create)) continue;
            const Bytes block(kBlock, static_cast<uint8_t>(f.Length() / kBlock));
            f.Seek(f.Length());
            if (f.Write(block.data(), block.size()) && f.Close()) ++changes;
        }
        ::_exit(changes > 0 ? 0 : 1);
    }
    ChildGuard guard(writer);
    int opened = 0;
    int status = 0;
    while (!guard.Ended(status)) {
        BinaryFile f;
        if (!f.Open(path_, Mode::Read)) continue;
        ++opened;
        const uint64_t length = f.Length();
        ASSERT_EQ(length, std::filesystem::file_size(path_)) << "after " << opened << " opens";
        Bytes all(length);
        ASSERT_EQ(f.Read(all.data(), all.size()), length);
        for (size_t at = 0; at < length; ++at) {
            ASSERT_EQ(all[at], at / kBlock) << "offset " << at;
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer never got in";
    EXPECT_GT(opened, 0);
}

// What Sync put out is seen by another reader before the close; Windows lets nothing else
// read a held file, so this looks only where that works.
TEST_F(BinaryFileTest, SyncPutsTheBytesOutAndReportsAWriteTheSystemRefuses) {
    BinaryFile f;
    ASSERT_TRUE(f.OpenTemporaryBeside(path_));
    ASSERT_TRUE(f.Write("abc", 3));
    ASSERT_TRUE(f.Sync());
    EXPECT_EQ(testsupport::ReadBytes(f.Path()), (Bytes{'a', 'b', 'c'})) << "before the close";
    ASSERT_TRUE(f.Close());

    // 0 means every check in the child held.
    const int status = testsupport::ExitStatusUnderFileSizeLimit(1000, [&] {
        BinaryFile g;
        if (!g.Open(path_, Mode::Create)) return 3;
        const Bytes data(4000, 0x5A);
        if (!g.Write(data.data(), data.size())) return 4;
        if (g.Sync()) return 5;
        return g.Close() ? 6 : 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
