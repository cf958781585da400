#include "platform/file.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/forked_holder.h"
#include "support/temp_dir.h"

namespace {

using platform::BinaryFile;
using Mode = BinaryFile::Mode;
using Bytes = std::vector<uint8_t>;
using OpenError = BinaryFile::OpenError;
using platform::PublishNewFile;
using platform::PublishResult;

class BinaryFileTest : public ::testing::Test {
  protected:
    void Put(const Bytes& bytes) { testsupport::WriteBytes(path_, bytes); }
    Bytes Get() const { return testsupport::ReadBytes(path_); }
    // The names in the test directory, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static Bytes Pattern(size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
        return b;
    }

    testsupport::TempDir dir_{"file_test"};
    const std::string path_ = dir_ / "data.bin";
};

TEST_F(BinaryFileTest, ReadAndWriteInPlaceFailOnAMissingFileAndCreateNothing) {
    BinaryFile f;
    EXPECT_FALSE(f.Open(path_, Mode::Read));
    EXPECT_FALSE(f.Open(path_, Mode::WriteInPlace));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(BinaryFileTest, CreateMakesAMissingFileAndEmptiesAnExistingOne) {
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::Create));
    EXPECT_EQ(f.Length(), 0u);
    ASSERT_TRUE(f.Write("abc", 3));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(Get(), (Bytes{'a', 'b', 'c'}));

    ASSERT_TRUE(f.Open(path_, Mode::Create));
    EXPECT_EQ(f.Length(), 0u);
    ASSERT_TRUE(f.Close());
    EXPECT_TRUE(Get().empty());
}

TEST_F(BinaryFileTest, WriteInPlaceReplacesBytesAndNeverTruncates) {
    Bytes expected = Pattern(100);
    Put(expected);
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::WriteInPlace));
    EXPECT_EQ(f.Length(), 100u);
    ASSERT_TRUE(f.Seek(10));
    ASSERT_TRUE(f.Write("\x01\x02", 2));
    ASSERT_TRUE(f.Close());
    expected[10] = 1;
    expected[11] = 2;
    EXPECT_EQ(Get(), expected);
}

TEST_F(BinaryFileTest, WritePastTheEndExtendsWithZerosInTheGap) {
    Put(Bytes(10, 0xAA));
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::WriteInPlace));
    ASSERT_TRUE(f.Seek(20));
    ASSERT_TRUE(f.Write("xyz", 3));
    EXPECT_EQ(f.Length(), 23u);  // pending writes count before the flush
    ASSERT_TRUE(f.Close());

    Bytes expected(10, 0xAA);
    expected.resize(20, 0);
    expected.insert(expected.end(), {'x', 'y', 'z'});
    EXPECT_EQ(Get(), expected);
}

TEST_F(BinaryFileTest, ReadsGiveTheFileBytesAcrossTheCacheGrowthAndStopAtTheEnd) {
    // Larger than the first cache load, so reads far apart make it grow several times.
    const Bytes content = Pattern(300000);
    Put(content);
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::Read));
    EXPECT_EQ(f.Length(), content.size());

    struct Case {
        uint64_t offset;
        size_t count;
        size_t expectRead;
    };
    const Case cases[] = {
        {0, 16, 16},    {65530, 12, 12},                    // straddles the first load
        {131072, 2, 2}, {299990, 10, 10}, {299995, 10, 5},  // short at the end
        {300000, 4, 0}, {400000, 4, 0},   {1000, 200000, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Bytes out(c.count, 0xEE);
        ASSERT_TRUE(f.Seek(c.offset));
        ASSERT_EQ(f.Read(out.data(), c.count), c.expectRead);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.expectRead,
                               content.begin() + static_cast<ptrdiff_t>(c.offset)));
        EXPECT_EQ(f.Tell(), c.offset + c.expectRead);
    }
    EXPECT_TRUE(f.Close());
}

TEST_F(BinaryFileTest, ScatteredElementWritesLandExactlyWhereSought) {
    // A save writes many small elements at scattered offsets, some past the end; the file
    // afterwards must equal the old content with just those writes applied.
    Bytes model = Pattern(5000);
    Put(model);
    std::mt19937 rng(1234);
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::WriteInPlace));
    for (int i = 0; i < 600; ++i) {
        const size_t size = 1 + rng() % 16;
        const size_t offset = rng() % 9000;
        Bytes data(size);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        ASSERT_TRUE(f.Seek(offset));
        ASSERT_TRUE(f.Write(data.data(), size));
        if (model.size() < offset + size) model.resize(offset + size, 0);
        std::copy(data.begin(), data.end(), model.begin() + static_cast<ptrdiff_t>(offset));
    }
    EXPECT_EQ(f.Length(), model.size());
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(Get(), model);
}

TEST_F(BinaryFileTest, WriteModesDoNotReadAndReadModeDoesNotWrite) {
    Put(Pattern(10));
    BinaryFile f;
    uint8_t byte = 0;
    ASSERT_TRUE(f.Open(path_, Mode::WriteInPlace));
    EXPECT_EQ(f.Read(&byte, 1), 0u);
    EXPECT_TRUE(f.Close());

    ASSERT_TRUE(f.Open(path_, Mode::Read));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Close()) << "a refused write must make Close report failure";
    EXPECT_EQ(Get(), Pattern(10));
}

TEST_F(BinaryFileTest, AWriteFarBeyondAnySensibleSizeFailsInsteadOfAllocating) {
    Put(Pattern(10));
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::WriteInPlace));
    ASSERT_TRUE(f.Seek(uint64_t{1} << 40));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(Get(), Pattern(10));
}

TEST_F(BinaryFileTest, ADirectoryIsNotAFile) {
    BinaryFile f;
    const std::string dir = dir_.Path().string();
    EXPECT_FALSE(f.Open(dir, Mode::Read));
    EXPECT_FALSE(f.Open(dir, Mode::WriteInPlace));
    EXPECT_FALSE(f.Open(dir, Mode::Create));
}

TEST_F(BinaryFileTest, ASecondOpenInThisProcessFailsInEveryModeUntilTheFirstCloses) {
    const Mode modes[] = {Mode::Read, Mode::WriteInPlace, Mode::Create};
    for (Mode held : modes) {
        for (Mode second : modes) {
            SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(held) << ", second "
                                            << static_cast<int>(second));
            Put(Pattern(64));
            BinaryFile first;
            BinaryFile other;
            ASSERT_TRUE(first.Open(path_, held));
            EXPECT_FALSE(other.Open(path_, second));
            if (held != Mode::Create) {
                EXPECT_EQ(Get(), Pattern(64)) << "a refused open must not empty the file";
            }
            ASSERT_TRUE(first.Close());
            EXPECT_TRUE(other.Open(path_, second));
            EXPECT_TRUE(other.Close());
        }
    }
}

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

TEST_F(BinaryFileTest, ReopeningSeesWhatWasWrittenBeforeClose) {
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::Create));
    const Bytes data = Pattern(70000);
    ASSERT_TRUE(f.Write(data.data(), data.size()));
    ASSERT_TRUE(f.Close());
    ASSERT_TRUE(f.Open(path_, Mode::Read));
    Bytes back(data.size());
    EXPECT_EQ(f.Read(back.data(), back.size()), data.size());
    EXPECT_EQ(back, data);
    EXPECT_TRUE(f.Close());
}

TEST_F(BinaryFileTest, AFailedOpenSaysWhy) {
    Put(Pattern(8));
    const std::string missing = dir_ / "missing.bin";
    const std::string directory = dir_.Path().string();
    BinaryFile holder;
    ASSERT_TRUE(holder.Open(path_, Mode::Read));
    struct Case {
        const char* what;
        std::string path;
        Mode mode;
        OpenError expected;
    };
    const Case cases[] = {
        {"missing, read", missing, Mode::Read, OpenError::NotFound},
        {"missing, write", missing, Mode::WriteInPlace, OpenError::NotFound},
        {"missing directory, create", dir_ / "no/such.bin", Mode::Create, OpenError::NotFound},
        {"held, read", path_, Mode::Read, OpenError::InUse},
        {"held, write", path_, Mode::WriteInPlace, OpenError::InUse},
        {"held, create", path_, Mode::Create, OpenError::InUse},
        {"directory, read", directory, Mode::Read, OpenError::Other},
        {"directory, write", directory, Mode::WriteInPlace, OpenError::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryFile f;
        EXPECT_FALSE(f.Open(c.path, c.mode));
        EXPECT_EQ(f.LastOpenError(), c.expected);
    }
    EXPECT_EQ(Get(), Pattern(8)) << "a refused create must not empty the file";

    ASSERT_TRUE(holder.Close());
    BinaryFile f;
    EXPECT_FALSE(f.Open(missing, Mode::Read));
    ASSERT_TRUE(f.Open(path_, Mode::Read));
    EXPECT_EQ(f.LastOpenError(), OpenError::None) << "a good open clears the last failure";
    EXPECT_EQ(f.Path(), path_);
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

TEST_F(BinaryFileTest, ATemporaryFileIsNewAndBesideItsFinalName) {
    Put(Pattern(8));
    BinaryFile a;
    BinaryFile b;
    ASSERT_TRUE(a.OpenTemporaryBeside(path_));
    ASSERT_TRUE(b.OpenTemporaryBeside(path_));
    EXPECT_NE(a.Path(), b.Path());
    for (const BinaryFile* f : {&a, &b}) {
        EXPECT_EQ(std::filesystem::path(f->Path()).parent_path(), dir_.Path());
        EXPECT_EQ(f->Length(), 0u);
    }
    EXPECT_EQ(Get(), Pattern(8)) << "the final name is not touched";

    BinaryFile other;
    EXPECT_FALSE(other.Open(a.Path(), Mode::Read)) << "a temporary file is held like any other";
    EXPECT_EQ(other.LastOpenError(), OpenError::InUse);

    BinaryFile nowhere;
    EXPECT_FALSE(nowhere.OpenTemporaryBeside(dir_ / "no/such.bin"));
    EXPECT_EQ(nowhere.LastOpenError(), OpenError::NotFound);
}

TEST_F(BinaryFileTest, PublishingGivesTheFinalNameOnlyWhenItIsFree) {
    enum class Before { Nothing, File, Directory, DanglingLink };
    struct Case {
        const char* what;
        Before before;
        PublishResult expected;
    };
    const Case cases[] = {
        {"free name", Before::Nothing, PublishResult::Published},
        {"a file has it", Before::File, PublishResult::AlreadyExists},
        {"a directory has it", Before::Directory, PublishResult::AlreadyExists},
        {"a dangling link has it", Before::DanglingLink, PublishResult::AlreadyExists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path_);
        if (c.before == Before::File) Put(Pattern(5));
        if (c.before == Before::Directory) std::filesystem::create_directory(path_);
        if (c.before == Before::DanglingLink) std::filesystem::create_symlink("gone", path_);

        BinaryFile f;
        ASSERT_TRUE(f.OpenTemporaryBeside(path_));
        const std::string temporary = f.Path();
        ASSERT_TRUE(f.Write("new", 3));
        ASSERT_TRUE(f.Sync());
        ASSERT_TRUE(f.Close());
        EXPECT_EQ(PublishNewFile(temporary, path_), c.expected);

        EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"}) << "no temporary file is left";
        const auto kind = std::filesystem::symlink_status(path_).type();
        switch (c.before) {
            case Before::Nothing:
                EXPECT_EQ(Get(), (Bytes{'n', 'e', 'w'}));
                break;
            case Before::File:
                EXPECT_EQ(Get(), Pattern(5)) << "an existing file is never replaced";
                break;
            case Before::Directory:
                EXPECT_EQ(kind, std::filesystem::file_type::directory);
                break;
            case Before::DanglingLink:
                EXPECT_EQ(kind, std::filesystem::file_type::symlink);
                break;
        }
    }
}

TEST_F(BinaryFileTest, PublishingIntoAMissingDirectoryFailsAndLeavesNoTemporaryFile) {
    BinaryFile f;
    ASSERT_TRUE(f.OpenTemporaryBeside(path_));
    const std::string temporary = f.Path();
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(PublishNewFile(temporary, dir_ / "no/such.bin"), PublishResult::Failed);
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(platform::RemoveFile(temporary)) << "removing a name that is gone succeeds";
}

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
