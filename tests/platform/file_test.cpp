#include "platform/file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/forked_holder.h"
#include "support/temp_dir.h"

namespace {

using platform::BinaryFile;
using Mode = BinaryFile::Mode;
using Bytes = std::vector<uint8_t>;

class BinaryFileTest : public ::testing::Test {
  protected:
    void Put(const Bytes& bytes) { testsupport::WriteBytes(path_, bytes); }
    Bytes Get() const { return testsupport::ReadBytes(path_); }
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

}  // namespace
