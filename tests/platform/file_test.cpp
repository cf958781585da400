// The binary file on either system: modes, the buffered reads and writes, exclusive opens
// within one process, temporary files and publishing them. Holders in another process and
// writes the system refuses are in file_posix_test.cpp.

#include "platform/system/file.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using namespace file_testing;
using platform::PublishNewFile;
using platform::PublishResult;

// The fixture's directory starts empty, so path_ is missing without any setup. Existence is
// checked through std::filesystem rather than the object, so a file left behind by a failed open
// would show.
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

    // Nothing is written under this second open, so the empty content read back below can only
    // come from the open itself.
    ASSERT_TRUE(f.Open(path_, Mode::Create));
    EXPECT_EQ(f.Length(), 0u);
    ASSERT_TRUE(f.Close());
    EXPECT_TRUE(Get().empty());
}

// Two bytes change in a file of 100. Comparing the whole content shows that the 98 around them
// survive and that the length stays 100, although the last write ended at offset 12.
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

    // The resize keeps the ten old bytes and adds zeros at offsets 10 to 19, the gap between the
    // old end and the place sought. The three written bytes then fill 20 to 22, which gives the
    // length of 23.
    Bytes expected(10, 0xAA);
    expected.resize(20, 0);
    expected.insert(expected.end(), {'x', 'y', 'z'});
    EXPECT_EQ(Get(), expected);
}

// Pattern's i / 251 term matters here. With i * 7 alone the bytes would repeat every 256, and data
// taken from 65536 bytes too far along would look right. With the term, such bytes differ by 5 or
// 6, so a misplaced load is caught.
TEST_F(BinaryFileTest, ReadsGiveTheFileBytesAcrossTheCacheGrowthAndStopAtTheEnd) {
    // Larger than the first cache load, so reads far apart make it grow several times.
    const Bytes content = Pattern(300000);
    Put(content);
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::Read));
    EXPECT_EQ(f.Length(), content.size());

    // expectRead is count cut off at the end of the content: 10 bytes asked for at 299995 of
    // 300000 give 5. At or past the end it is 0, which is a short read and not a failed seek.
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
    // The rows share one open file and run in order, so the reads also go backwards: the last one
    // returns from 400000 to 1000 and asks for 200000 bytes at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Bytes out(c.count, 0xEE);
        ASSERT_TRUE(f.Seek(c.offset));
        ASSERT_EQ(f.Read(out.data(), c.count), c.expectRead);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.expectRead,
                               content.begin() + static_cast<ptrdiff_t>(c.offset)));
        // The position moves by what was read, not by what was asked for: after the short read at
        // 299995 it is 300000, and after the empty one at 400000 it is still 400000.
        EXPECT_EQ(f.Tell(), c.offset + c.expectRead);
    }
    EXPECT_TRUE(f.Close());
}

// The vector model takes the same writes as the file and is the expected result. The generator has
// a fixed seed and is used without a distribution, so a failing run can be repeated with the same
// sizes, offsets and bytes.
TEST_F(BinaryFileTest, ScatteredElementWritesLandExactlyWhereSought) {
    // A save writes many small elements at scattered offsets, some past the end; the file
    // afterwards must equal the old content with just those writes applied.
    Bytes model = Pattern(5000);
    Put(model);
    std::mt19937 rng(1234);
    BinaryFile f;
    ASSERT_TRUE(f.Open(path_, Mode::WriteInPlace));
    for (int i = 0; i < 600; ++i) {
        // Sizes run from 1 to 16 and offsets from 0 to 8999, so writes can overlap earlier ones,
        // touch the old 5000 bytes or leave gaps after them. The file can grow to 9015 bytes at
        // most.
        const size_t size = 1 + rng() % 16;
        const size_t offset = rng() % 9000;
        Bytes data(size);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        ASSERT_TRUE(f.Seek(offset));
        ASSERT_TRUE(f.Write(data.data(), size));
        // The model must grow before the copy, which would otherwise run past its end. The zeros
        // stand for the gap: a first write of 4 bytes at 7000 makes it 7004 long, with zeros from
        // 5000 to 6999.
        if (model.size() < offset + size) model.resize(offset + size, 0);
        std::copy(data.begin(), data.end(), model.begin() + static_cast<ptrdiff_t>(offset));
    }
    EXPECT_EQ(f.Length(), model.size());
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(Get(), model);
}

// The two refusals differ in what they leave behind. A read in a write mode returns 0 and Close
// still succeeds, while a write in read mode is remembered and makes Close fail.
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
    // The seek itself is accepted and the write is what fails. The shift is done on a uint64_t
    // because 1 << 40 does not fit a 32-bit int.
    ASSERT_TRUE(f.Seek(uint64_t{1} << 40));
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(Get(), Pattern(10));
}

// The directory used is the fixture's own, which exists, so these opens cannot fail merely because
// the name is missing.
TEST_F(BinaryFileTest, ADirectoryIsNotAFile) {
    BinaryFile f;
    const std::string dir = testsupport::Utf8(dir_.Path());
    EXPECT_FALSE(f.Open(dir, Mode::Read));
    EXPECT_FALSE(f.Open(dir, Mode::WriteInPlace));
    EXPECT_FALSE(f.Open(dir, Mode::Create));
}

// All nine pairs of held and second mode are tried. The pairs with Create as the second mode
// matter most for the content: the file may be emptied only after the open has got hold of it.
TEST_F(BinaryFileTest, ASecondOpenInThisProcessFailsInEveryModeUntilTheFirstCloses) {
    const Mode modes[] = {Mode::Read, Mode::WriteInPlace, Mode::Create};
    for (Mode held : modes) {
        for (Mode second : modes) {
            SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(held) << ", second "
                                            << static_cast<int>(second));
            // The file is filled again for each pair, because a Create on either side empties it.
            Put(Pattern(64));
            BinaryFile first;
            BinaryFile other;
            ASSERT_TRUE(first.Open(path_, held));
            EXPECT_FALSE(other.Open(path_, second));
            // Looked at once the holder is gone: on Windows nothing else may even read
            // a held file.
            ASSERT_TRUE(first.Close());
            // A holder in Create mode has emptied the file itself, so the old content can be
            // expected only under the other two modes.
            if (held != Mode::Create) {
                EXPECT_EQ(Get(), Pattern(64)) << "a refused open must not empty the file";
            }
            // The object that was refused is used again, so a failed open must leave it able to
            // open later.
            EXPECT_TRUE(other.Open(path_, second));
            EXPECT_TRUE(other.Close());
        }
    }
}

// One object goes from writing to reading, so nothing kept from the first open may disturb the
// second. All 70000 bytes must come back from the file.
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
    const std::string directory = testsupport::Utf8(dir_.Path());
    BinaryFile holder;
    // This open stays in place through the whole table and is what makes the three "held" rows
    // fail. The other rows do not depend on it.
    ASSERT_TRUE(holder.Open(path_, Mode::Read));
    struct Case {
        const char* what;
        std::string path;
        Mode mode;
        OpenError expected;
    };
    // Create makes a missing file but not a missing parent folder, so the "no/such.bin" row
    // expects NotFound even in that mode.
    const Case cases[] = {
        {"missing, read", missing, Mode::Read, OpenError::NotFound},
        {"missing, write", missing, Mode::WriteInPlace, OpenError::NotFound},
        {"missing directory, create", dir_ / "no/such.bin", Mode::Create, OpenError::NotFound},
        {"held, read", path_, Mode::Read, OpenError::InUse},
        {"held, write", path_, Mode::WriteInPlace, OpenError::InUse},
        {"held, create", path_, Mode::Create, OpenError::InUse},
        {"directory, read", directory, Mode::Read, OpenError::NotRegular},
        {"directory, write", directory, Mode::WriteInPlace, OpenError::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row keeps the reason of one failure from being taken for that of
        // the next.
        BinaryFile f;
        EXPECT_FALSE(f.Open(c.path, c.mode));
        EXPECT_EQ(f.LastOpenError(), c.expected);
    }
    ASSERT_TRUE(holder.Close());
    EXPECT_EQ(Get(), Pattern(8)) << "a refused create must not empty the file";

    // The failed open comes first on purpose: without it, LastOpenError would have nothing to
    // clear and the check for None would prove little.
    BinaryFile f;
    EXPECT_FALSE(f.Open(missing, Mode::Read));
    ASSERT_TRUE(f.Open(path_, Mode::Read));
    EXPECT_EQ(f.LastOpenError(), OpenError::None) << "a good open clears the last failure";
    EXPECT_EQ(f.Path(), path_);
}

// Both temporary files are open at once for the same final name, so their names must differ from
// each other as well as from the final one.
TEST_F(BinaryFileTest, ATemporaryFileIsNewAndBesideItsFinalName) {
    Put(Pattern(8));
    BinaryFile a;
    BinaryFile b;
    ASSERT_TRUE(a.OpenTemporaryBeside(path_));
    ASSERT_TRUE(b.OpenTemporaryBeside(path_));
    EXPECT_NE(a.Path(), b.Path());
    for (const BinaryFile* f : {&a, &b}) {
        EXPECT_EQ(testsupport::PathOfUtf8(f->Path()).parent_path(), dir_.Path());
        EXPECT_EQ(f->Length(), 0u);
    }
    EXPECT_EQ(Get(), Pattern(8)) << "the final name is not touched";

    BinaryFile other;
    EXPECT_FALSE(other.Open(a.Path(), Mode::Read)) << "a temporary file is held like any other";
    EXPECT_EQ(other.LastOpenError(), OpenError::InUse);

    // The temporary file goes into the folder of the final name, so a missing folder already fails
    // this open, before any publishing.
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
        // This clears what the previous row left. It does no harm when the name is free, and it
        // removes a symbolic link itself rather than following it.
        std::filesystem::remove_all(path_);
        if (c.before == Before::File) Put(Pattern(5));
        if (c.before == Before::Directory) std::filesystem::create_directory(path_);
        if (c.before == Before::DanglingLink) {
            // The error_code form reports a failure instead of throwing, so a system that refuses
            // links skips this one row and not the whole test.
            std::error_code ec;
            std::filesystem::create_symlink("gone", path_, ec);
            if (ec) {  // Wine, or Windows without the right to make links
                std::cout << "case skipped: no symbolic link can be made here (" << ec.message()
                          << ")\n";
                continue;
            }
        }

        BinaryFile f;
        ASSERT_TRUE(f.OpenTemporaryBeside(path_));
        // The name is copied while the file is open, since publishing works on names and comes
        // after the close. By then the bytes have been put out and the hold is given up.
        const std::string temporary = f.Path();
        ASSERT_TRUE(f.Write("new", 3));
        ASSERT_TRUE(f.Sync());
        ASSERT_TRUE(f.Close());
        EXPECT_EQ(PublishNewFile(temporary, path_), c.expected);

        // This holds for every row: on success the temporary name has become data.bin, and on a
        // refusal PublishNewFile has removed the temporary file itself, as the test does not.
        EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"}) << "no temporary file is left";
        // symlink_status looks at the link itself. Plain status would follow the dangling link and
        // report that nothing is there.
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

// The temporary file is made in a folder that exists and only the destination's folder is missing,
// so the failure comes from publishing. It must be Failed, not AlreadyExists, and the temporary
// file must still go.
TEST_F(BinaryFileTest, PublishingIntoAMissingDirectoryFailsAndLeavesNoTemporaryFile) {
    BinaryFile f;
    ASSERT_TRUE(f.OpenTemporaryBeside(path_));
    const std::string temporary = f.Path();
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(PublishNewFile(temporary, dir_ / "no/such.bin"), PublishResult::Failed);
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(platform::RemoveFile(temporary)) << "removing a name that is gone succeeds";
}

// Installers name site folders in Chinese. The names are UTF-8 throughout the tool; a
// system call given them in another code page would open, create or publish some other
// name, or none.
TEST_F(BinaryFileTest, NamesOutsideAsciiAreOpenedCreatedAndPublishedAsSpelled) {
    const std::string folder = dir_ / "站点A";
    // The folder is made from a path converted explicitly from UTF-8, because a
    // std::filesystem::path built from a plain string on Windows would read it in the system's
    // code page.
    std::filesystem::create_directory(testsupport::PathOfUtf8(folder));
    const std::string image = folder + "/配置.pel";

    BinaryFile f;
    ASSERT_TRUE(f.OpenTemporaryBeside(image));
    const std::string temporary = f.Path();
    ASSERT_TRUE(f.Write("abc", 3));
    ASSERT_TRUE(f.Sync());
    ASSERT_TRUE(f.Close());
    ASSERT_EQ(PublishNewFile(temporary, image), PublishResult::Published);

    // The folder is listed through std::filesystem, independently of BinaryFile, so a name
    // misspelled the same way on create and on open would still show. A single entry also means
    // that no temporary file is left.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::PathOfUtf8(folder))) {
        names.push_back(testsupport::Utf8(e.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{"配置.pel"});

    // Opening the published name in place must reach the same file: offset 3 is its end, so the
    // two bytes extend "abc" to five.
    ASSERT_TRUE(f.Open(image, Mode::WriteInPlace));
    ASSERT_TRUE(f.Seek(3));
    ASSERT_TRUE(f.Write("de", 2));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(testsupport::ReadBytes(image), (Bytes{'a', 'b', 'c', 'd', 'e'}));

    BinaryFile other;
    EXPECT_FALSE(other.Open(folder + "/配置2.pel", Mode::Read));
    EXPECT_EQ(other.LastOpenError(), OpenError::NotFound) << "a near name is another file";
    EXPECT_TRUE(platform::RemoveFile(image));
    EXPECT_FALSE(std::filesystem::exists(testsupport::PathOfUtf8(image)));
}

}  // namespace
