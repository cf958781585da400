#include "model/factory_defaults.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/forked_holder.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

using Bytes = std::vector<uint8_t>;

// GBK spellings of the words the generated names use.
const std::string kHao = "\xBA\xC5";                                    // 号
const std::string kSheBei = "\xC9\xE8\xB1\xB8";                         // 设备
const std::string kZhiShiDengBan = "\xD6\xB8\xCA\xBE\xB5\xC6\xB0\xE5";  // 指示灯板
const std::string kZhuJiBenShen = "\xD6\xF7\xBB\xFA\xB1\xBE\xC9\xED";   // 主机本身
const std::string kFangQu = "\xB7\xC0\xC7\xF8";                         // 防区
const std::string kZhuJiZiDaiDeFangQu =
    "\xD6\xF7\xBB\xFA\xD7\xD4\xB4\xF8\xB5\xC4\xB7\xC0\xC7\xF8";  // 主机自带的防区

constexpr size_t kImageLength = 47072;

std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    return std::string(width - static_cast<int>(s.size()), '0') + s;
}

struct Expectation {
    Bytes image;
    std::vector<bool> meaningless;  // bytes after a name's NUL: any value will do
};

// Lays the factory value of every parameter over base, written out from the parameter
// table and the list of defaults, without the code under test.
Expectation WithDefaults(Bytes base) {
    Expectation e{std::move(base), std::vector<bool>(kImageLength, false)};
    Bytes& img = e.image;
    auto put = [&](size_t at, const std::string& v) {
        std::copy(v.begin(), v.end(), img.begin() + at);
    };
    auto put1 = [&](size_t at, uint8_t v) { img[at] = v; };

    put(4000, "735982");
    const char* const userPasswords[8] = {"639148", "751836", "826473", "917365",
                                          "284751", "395162", "395162", "395162"};
    for (int k = 0; k < 8; ++k) {
        put(4010 + 6 * k, "482917");
        for (int s = 0; s < 8; ++s) put(4100 + (k * 8 + s) * 6, userPasswords[s]);
        put(4700 + 2 * k, std::string("\x00\xB4", 2));
        put(4716 + 2 * k, std::string("\x00\x0A", 2));
        put(4732 + 2 * k, std::string("\x00\x1E", 2));
        put1(4770 + k, k == 0 ? 1 : 0);
        put1(4780 + k, 0);
    }
    put(4600, "000000");
    put1(6542, 0);
    for (int i = 0; i < 8 * 128; ++i) put1(4900 + i, 0);
    for (int d = 0; d < 128; ++d) put1(6000 + d, d >= 60 && d <= 63 ? 5 : 1);
    for (int n = 0; n < 11; ++n) put(6200 + 15 * n, std::string(15, ' '));
    put1(6501, 5);
    put1(6502, 0);
    put(6503, std::string("\x00\x00", 2));
    put(6505, "\x03\xE8");
    put1(6507, 4);
    put1(6508, 5);
    put(6510, std::string(16, '\0'));  // IP, gateway, then two ports overwritten below
    put(6518, "\x0F\xAF");
    put(6520, "\x0F\xAF");
    put(6522, std::string(8, '\0'));  // both centres
    put(6530, std::string("\xFF\xFF\xFF\x00", 4));
    put1(6534, 0);
    put1(6536, 0);
    put1(6537, 1);
    put1(6538, 0);
    put1(6539, 0);
    put(6540, std::string("\x00\x18", 2));
    put1(6550, 2);
    put1(6551, 2);
    put1(6552, 1);
    put1(6553, 0);

    for (int d = 0; d < 128; ++d) {
        std::string name;
        if (d >= 60 && d <= 63) {
            name = Digits(d - 60, 2) + kHao + kZhiShiDengBan + "   ";
        } else if (d < 100) {
            name = Digits(d, 2) + kHao + kSheBei + "       ";
        } else if (d < 127) {
            name = " " + Digits(d, 3) + kHao + kSheBei + "     ";
        } else {
            name = kZhuJiBenShen + "       ";
        }
        EXPECT_EQ(name.size(), 15u) << d;
        put(32768 + 16 * d, name + '\0');
    }
    for (int i = 0; i < 1024; ++i) {
        const int d = i / 8;
        const int z = i % 8;
        std::string name;
        if (d < 127) {
            name = " " + Digits(d, 3) + kSheBei + kFangQu + std::to_string(z + 1);
            e.meaningless[15000 + 16 * i + 14] = e.meaningless[15000 + 16 * i + 15] = true;
        } else {
            name = kZhuJiZiDaiDeFangQu + std::to_string(z + 1);
        }
        put(15000 + 16 * i, name + '\0');
        put1(35000 + i, 1);
        // Devices 0 to 63 on the first board of each pair, 64 to 127 on the second.
        const uint8_t board0 = d <= 63 ? 60 : 61;
        const uint8_t board1 = d <= 63 ? 62 : 63;
        const uint8_t point = static_cast<uint8_t>(d <= 63 ? d + 1 : d - 63);
        img[37000 + 2 * i] = board0;
        img[37000 + 2 * i + 1] = point;
        img[37000 + 2 * (1024 + i)] = board1;
        img[37000 + 2 * (1024 + i) + 1] = point;
        img[37000 + 2 * (2048 + i)] = static_cast<uint8_t>(d);
        img[37000 + 2 * (2048 + i) + 1] = 1;
        put1(44000 + i, 5);
        put1(44000 + 1024 + i, 4);
        put1(44000 + 2048 + i, 3);
    }
    return e;
}

Bytes FreshBase() {
    Bytes base(kImageLength, 0x00);  // the file grows past 32768 with zeros in its gaps
    std::fill(base.begin(), base.begin() + 32768, 0xFF);
    return base;
}

// Compares byte for byte and names the first differing offset, instead of printing
// two 47 KB vectors.
::testing::AssertionResult ImageMatches(const Bytes& actual, const Expectation& expected) {
    if (actual.size() != expected.image.size()) {
        return ::testing::AssertionFailure()
               << "length " << actual.size() << ", expected " << expected.image.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!expected.meaningless[i] && actual[i] != expected.image[i]) {
            return ::testing::AssertionFailure() << "offset " << i << " holds " << int{actual[i]}
                                                 << ", expected " << int{expected.image[i]};
        }
    }
    return ::testing::AssertionSuccess();
}

class FactoryDefaultsTest : public ::testing::Test {
  protected:
    void TearDown() override { ::chmod(path_.c_str(), 0644); }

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
    static Bytes Used() {
        Bytes b(kImageLength);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x5A ^ (i % 13));
        return b;
    }

    testsupport::TempDir dir_{"factory_defaults_test"};
    const std::string path_ = dir_ / kImageFileName;
};

TEST_F(FactoryDefaultsTest, AFreshImageHoldsEveryFactoryValueAndNothingElse) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(FreshBase())));
}

TEST_F(FactoryDefaultsTest, AFreshImageHasTheValuesPeopleCheckByHand) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    const Bytes img = Get();
    ASSERT_EQ(img.size(), 47072u);
    struct Case {
        size_t offset;
        std::string bytes;
    };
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
    for (size_t at = 7000; at < 15000; ++at) {
        ASSERT_EQ(img[at], 0xFF) << "records are never written, offset " << at;
    }
}

TEST_F(FactoryDefaultsTest, EveryDefaultLinkagePointIsOneTheEditorCanShow) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    const Bytes img = Get();
    for (size_t element = 0; element < 3 * 1024; ++element) {
        const uint8_t point = img[37000 + 2 * element + 1];
        ASSERT_TRUE(point >= 1 && point <= 64) << "element " << element;
    }
}

TEST_F(FactoryDefaultsTest, ADefaultsResetRewritesEveryParameterAndTouchesNothingElse) {
    const Bytes used = Used();
    Put(used);
    ASSERT_EQ(WriteFactoryDefaults(path_), ImageStatus::Ok);
    // Records, PWU-DISARM-EN elements 1 to 7 and the gaps keep their old bytes.
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(used)));
}

TEST_F(FactoryDefaultsTest, AResetOnAShortOlderImageExtendsIt) {
    Put(Bytes(5000, 0xEE));
    ASSERT_EQ(WriteFactoryDefaults(path_), ImageStatus::Ok);
    Bytes base(kImageLength, 0x00);
    std::fill(base.begin(), base.begin() + 5000, 0xEE);
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(base)));
}

TEST_F(FactoryDefaultsTest, StartUpLeavesAnExistingImageByteForByteUnchanged) {
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    Bytes edited = Get();
    edited[4000] = '1';
    edited[40000] = 0x77;
    Put(edited);
    ASSERT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok);
    EXPECT_EQ(Get(), edited);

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

TEST_F(FactoryDefaultsTest, AnImageHeldByAnotherProcessIsInUseAndNeverEmptied) {
    const Bytes used = Used();
    Put(used);
    testsupport::ForkedHolder holder(path_);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::InUse);
    EXPECT_EQ(WriteFactoryDefaults(path_), ImageStatus::InUse);
    holder.Release();
    EXPECT_EQ(Get(), used);
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok) << "usable again once released";
    EXPECT_EQ(Get(), used);
}

TEST_F(FactoryDefaultsTest, AnUnreadableImageIsNeverEmptied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: file permissions do not stop a read, so an unreadable "
                        "image cannot be made";
    }
    const Bytes used = Used();
    Put(used);
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::CreateFailed);
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    EXPECT_EQ(Get(), used);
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
    std::filesystem::create_symlink("elsewhere.pel", path_);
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
        std::filesystem::remove(path_);
        ImageStatus first = ImageStatus::IoFailed;
        ImageStatus second = ImageStatus::IoFailed;
        std::thread other([&] { second = CreateImageIfMissing(path_); });
        first = CreateImageIfMissing(path_);
        other.join();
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

TEST_F(FactoryDefaultsTest, AWriteFailureAfterTheOpenIsReportedNotHidden) {
    Put(Bytes(32768, 0xFF));
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  40000, [&] { return WriteFactoryDefaults(path_); }),
              static_cast<int>(ImageStatus::IoFailed));
}

TEST_F(FactoryDefaultsTest, ACreationCutShortLeavesNoImageAndNoOtherFile) {
    // A file-size limit stops the new image part-way, as a full disk would: in the fill,
    // in the defaults above it, one byte short of the end. A cut-off image left under the
    // name would pass for a valid one at the next start.
    for (rlim_t limit : {rlim_t{0}, rlim_t{20000}, rlim_t{40000}, rlim_t{kImageLength - 1}}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                      limit, [&] { return CreateImageIfMissing(path_); }),
                  static_cast<int>(ImageStatus::IoFailed));
        EXPECT_TRUE(Names().empty());
    }
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  kImageLength, [&] { return CreateImageIfMissing(path_); }),
              static_cast<int>(ImageStatus::Ok));
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(FreshBase())));
}

TEST(ImageStatusMessage, GivesTheTextShownForEachStatus) {
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::Ok), "");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::OpenFailed), "打开文件失败!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::CreateFailed), "创建文件失败!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::IoFailed), "读写文件失败!");
    EXPECT_STREQ(ImageStatusMessage(ImageStatus::InUse), "配置文件正被其他程序使用!");
}

}  // namespace
