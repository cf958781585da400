/*
 * Runs the image functions on real files in a temporary directory and checks the status, the bytes
 * and the directory listing they leave. A test puts a starting image in place or leaves the name
 * free, makes the call, then compares the file with WithDefaults, which works out the expected
 * bytes apart from the code under test. One test spells out chosen offsets by hand as a second
 * witness. The rest cover used, short, held, missing and misplaced images, two creators at once,
 * and the status texts.
 */
#include "model/factory_defaults.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "model/factory_defaults_fixture.h"
#include "platform/system/file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

using namespace factory_testing;

// FreshBase is 0xFF up to offset 32768 and zero from there on, so a stray write into a gap fails
// here just as a missing default does. Only the last two bytes of the zone names of devices 0 to
// 126 go unchecked: such a name is 13 characters and a NUL in a 16-byte field.
TEST_F(FactoryDefaultsTest, AFreshImageHoldsEveryFactoryValueAndNothingElse) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(FreshBase())));
}

TEST_F(FactoryDefaultsTest, AFreshImageHasTheValuesPeopleCheckByHand) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    const Bytes img = Get();
    // Stops on a wrong length, since the loops below index img by fixed offsets without a bounds
    // check.
    ASSERT_EQ(img.size(), kImageLength);
    struct Case {
        size_t offset;
        std::string bytes;
    };
    // Offset 4286 is P-PWU keypad 3, slot 7: 4100 + (3 * 8 + 7) * 6. Values that hold a NUL are
    // given a length, because a string made from the bare literal would end at the first NUL and
    // compare fewer bytes. 3999, 34816 and 43999 lie in gaps: before the first parameter, after
    // the device names and before LD-ATTR.
    const Case cases[] = {
        {0, "\xFF"},
        {3999, "\xFF"},
        {34816, std::string(1, '\0')},
        {43999, std::string(1, '\0')},
        {4000, "735982"},
        {4286, "395162"},
        {4700, std::string("\x00\xB4", 2)},
        {4770, std::string("\x01\x00", 2)},
        {6060, "\x05"},
        {6064, "\x01"},
        {6127, "\x01"},
        {6518, "\x0F\xAF"},
        {6543, std::string(7, '\xFF')},  // PWU-DISARM-EN elements 1 to 7
        {33728, "00" + kHao + kZhiShiDengBan + std::string("   \0", 4)},
        {34800, kZhuJiBenShen + std::string("       \0", 8)},
        {32768 + 100 * 16, " 100" + kHao},
        {31256, kZhuJiZiDaiDeFangQu + std::string("1\0", 2)},
        {15000 + 5 * 8 * 16, " 005" + kSheBei + kFangQu + std::string("1\0", 2)},
        {37000, std::string("\x3C\x01", 2)},                         // device 0, slot 0: 60, 1
        {37000 + 2 * 1024, std::string("\x3E\x01", 2)},              // slot 1: 62, 1
        {37000 + 2 * 2048, std::string("\x00\x01", 2)},              // slot 2: own device, 1
        {37000 + 2 * 62 * 8, std::string("\x3C\x3F", 2)},            // device 62, slot 0: 60, 63
        {37000 + 2 * 63 * 8, std::string("\x3C\x40", 2)},            // device 63: 60, 64
        {37000 + 2 * 64 * 8, std::string("\x3D\x01", 2)},            // device 64: 61, 1
        {37000 + 2 * (1024 + 127 * 8), std::string("\x3F\x40", 2)},  // device 127: 63, 64
        {44000, "\x05"},
        {44000 + 1024, "\x04"},
        {44000 + 2048, "\x03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(std::string(img.begin() + c.offset, img.begin() + c.offset + c.bytes.size()),
                  c.bytes);
    }
    // ALARM-RECORD and OPT-RECORD fill this range, 2 * 500 * 8 = 8000 bytes, so it still shows the
    // 0xFF of the first fill.
    for (size_t at = 7000; at < 15000; ++at) {
        ASSERT_EQ(img[at], 0xFF) << "records are never written, offset " << at;
    }
}

TEST_F(FactoryDefaultsTest, EveryDefaultLinkagePointIsOneTheEditorCanShow) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    const Bytes img = Get();
    // An element is two bytes with the point second. The point list runs from 01 to 64 and has no
    // item for 0; devices 63 and 127 reach its upper end, as 63 + 1 and 127 - 63.
    for (size_t element = 0; element < 3 * 1024; ++element) {
        const uint8_t point = img[37000 + 2 * element + 1];
        ASSERT_TRUE(point >= 1 && point <= 64) << "element " << element;
    }
}

TEST_F(FactoryDefaultsTest, ADefaultsResetRewritesEveryParameterAndTouchesNothingElse) {
    // These bytes all lie between 0x50 and 0x5F, so an old byte wrongly refilled with 0x00 or 0xFF
    // shows up.
    const Bytes used = Used();
    Put(used);
    ASSERT_EQ(WriteFactoryDefaults(path_), ImageStatus::Ok);
    // Records, PWU-DISARM-EN elements 1 to 7 and the gaps keep their old bytes.
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(used)));
}

TEST_F(FactoryDefaultsTest, AResetOnAShortOlderImageExtendsIt) {
    Put(Bytes(5000, 0xEE));
    ASSERT_EQ(WriteFactoryDefaults(path_), ImageStatus::Ok);
    // Growth fills with zeros from offset 5000, not with the 0xFF of a fresh image, so the record
    // area at 7000 reads as zero here.
    Bytes base(kImageLength, 0x00);
    std::fill(base.begin(), base.begin() + 5000, 0xEE);
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(base)));
}

TEST_F(FactoryDefaultsTest, StartUpLeavesAnExistingImageByteForByteUnchanged) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    Bytes edited = Get();
    // Offset 4000 begins P-PWS, whose default starts with 7, and 40000 lies within ZONE-LD, so
    // laying the defaults again would undo both edits.
    edited[4000] = '1';
    edited[40000] = 0x77;
    Put(edited);
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    EXPECT_EQ(Get(), edited);

    // 3000 bytes end before the first parameter at 4000, and even so the image is neither extended
    // nor refused.
    const Bytes older(3000, 0x42);  // an older, shorter image is used as it is
    Put(older);
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    EXPECT_EQ(Get(), older);
}

TEST_F(FactoryDefaultsTest, AnImageHeldByAnotherObjectIsInUseAndNeverEmptied) {
    const Bytes used = Used();
    Put(used);
    platform::BinaryFile holder;
    ASSERT_TRUE(holder.Open(path_, platform::BinaryFile::Mode::Read));
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::InUse);
    EXPECT_EQ(WriteFactoryDefaults(path_), ImageStatus::InUse);
    ASSERT_TRUE(holder.Close());
    EXPECT_EQ(Get(), used);
    EXPECT_EQ(Names(), std::vector<std::string>{kImageFileName});
}

// One reading of a whole image, with why it could not be read.
TEST_F(FactoryDefaultsTest, AWholeImageIsReadOrSaysWhyNot) {
    EXPECT_EQ(ReadWholeImage(path_).status, ImageStatus::OpenFailed) << "no image yet";
    const Bytes used = Used();
    Put(used);
    const WholeImage whole = ReadWholeImage(path_);
    EXPECT_EQ(whole.status, ImageStatus::Ok);
    EXPECT_EQ(whole.bytes, used);
    {
        platform::BinaryFile holder;
        ASSERT_TRUE(holder.Open(path_, platform::BinaryFile::Mode::Read));
        // A refused read must hand back no bytes, so a caller cannot take part of an image for the
        // whole.
        const WholeImage held = ReadWholeImage(path_);
        EXPECT_EQ(held.status, ImageStatus::InUse);
        EXPECT_TRUE(held.bytes.empty());
        ASSERT_TRUE(holder.Close());
    }
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(ReadWholeImage(path_).status, ImageStatus::OpenFailed) << "a folder is no image";
}

TEST_F(FactoryDefaultsTest, SomethingElseUnderTheImageNameIsLeftAlone) {
    std::filesystem::create_directory(path_);
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::CreateFailed);
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_EQ(Names(), std::vector<std::string>{kImageFileName});
}

TEST_F(FactoryDefaultsTest, ALinkToAMissingFileUnderTheImageNameIsNeverReplaced) {
    // It reads as missing, yet the name is taken: the image made for it must not be put
    // in its place, and must not be left lying beside it either.
    std::error_code ec;
    // Nothing creates the target, so the link dangles; passing ec turns a refusal into a skip
    // instead of an exception.
    std::filesystem::create_symlink("elsewhere.pel", testsupport::PathOfUtf8(path_), ec);
    if (ec)
        GTEST_SKIP() << "No symbolic link can be made here (Wine, or Windows without the "
                        "right to): "
                     << ec.message();
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::CreateFailed);
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(Names(), std::vector<std::string>{kImageFileName});
}

TEST_F(FactoryDefaultsTest, CreatingLeavesOnlyTheImageInTheDirectory) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    EXPECT_EQ(Names(), std::vector<std::string>{kImageFileName});
}

TEST_F(FactoryDefaultsTest, CreatorsRacingInOneProcessLeaveOneCompleteFactoryImage) {
    // Each creator opens the image on its own, so they keep out of each other exactly as
    // two programs do.
    const Expectation factory = WithDefaults(FreshBase());
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Both creators must start from a missing image in every round, or the later rounds would
        // only test reuse of an existing one.
        std::filesystem::remove(path_);
        // IoFailed is outside the accepted results, so a status that was not assigned fails the
        // check below.
        ImageStatus first = ImageStatus::IoFailed;
        ImageStatus second = ImageStatus::IoFailed;
        std::thread other([&] { second = CreateImageIfMissing(path_); });
        first = CreateImageIfMissing(path_);
        other.join();
        // Either creator may lose and get InUse. The join above makes it safe to read second, and
        // the image check below shows that at least one of them finished.
        for (ImageStatus status : {first, second}) {
            EXPECT_TRUE(status == ImageStatus::Ok || status == ImageStatus::InUse)
                << static_cast<int>(status);
        }
        ASSERT_TRUE(ImageMatches(Get(), factory));
        ASSERT_EQ(Names(), std::vector<std::string>{kImageFileName});
    }
}

TEST_F(FactoryDefaultsTest, DefaultsNeedAnExistingImage) {
    EXPECT_EQ(WriteFactoryDefaults(path_), ImageStatus::OpenFailed);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST(ImageStatusMessage, GivesTheTextShownForEachStatus) {
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::Ok), "");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::OpenFailed), "打开文件失败!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::CreateFailed), "创建文件失败!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::IoFailed), "读写文件失败!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::InUse), "配置文件正被其他程序使用!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::CodecMissing), kTextCodecMissingMessage);
}

}  // namespace
