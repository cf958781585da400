#pragma once
// The factory defaults tests' fixture: the image in a fresh directory, the values a fresh
// image must hold, and the bytes of an image in use.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "model/params.h"
#include "support/file_bytes.h"
#include "support/map_extent.h"
#include "support/temp_dir.h"

using namespace model;

namespace factory_testing {

using Bytes = std::vector<uint8_t>;

// GBK spellings of the words the generated names use.
inline const std::string kHao = "\xBA\xC5";                                    // 号
inline const std::string kSheBei = "\xC9\xE8\xB1\xB8";                         // 设备
inline const std::string kZhiShiDengBan = "\xD6\xB8\xCA\xBE\xB5\xC6\xB0\xE5";  // 指示灯板
inline const std::string kZhuJiBenShen = "\xD6\xF7\xBB\xFA\xB1\xBE\xC9\xED";   // 主机本身
inline const std::string kFangQu = "\xB7\xC0\xC7\xF8";                         // 防区
inline const std::string kZhuJiZiDaiDeFangQu =
    "\xD6\xF7\xBB\xFA\xD7\xD4\xB4\xF8\xB5\xC4\xB7\xC0\xC7\xF8";  // 主机自带的防区

inline const size_t kImageLength = testsupport::MapEnd();

inline std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    return std::string(width - static_cast<int>(s.size()), '0') + s;
}

struct Expectation {
    Bytes image;
    std::vector<bool> meaningless;  // bytes after a name's NUL: any value will do
};

// Lays the factory value of every parameter over base, written out from the parameter
// table and the list of defaults, without the code under test.
inline Expectation WithDefaults(Bytes base) {
    Expectation e{std::move(base), std::vector<bool>(kImageLength, false)};
    Bytes& img = e.image;
    std::vector<bool> laid(kImageLength, false);
    auto put = [&](size_t at, const std::string& v) {
        std::copy(v.begin(), v.end(), img.begin() + at);
        std::fill_n(laid.begin() + static_cast<std::ptrdiff_t>(at), v.size(), true);
    };
    auto put1 = [&](size_t at, uint8_t v) {
        img[at] = v;
        laid[at] = true;
    };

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
        put1(37000 + 2 * i, board0);
        put1(37000 + 2 * i + 1, point);
        put1(37000 + 2 * (1024 + i), board1);
        put1(37000 + 2 * (1024 + i) + 1, point);
        put1(37000 + 2 * (2048 + i), static_cast<uint8_t>(d));
        put1(37000 + 2 * (2048 + i) + 1, 1);
        put1(44000 + i, 5);
        put1(44000 + 1024 + i, 4);
        put1(44000 + 2048 + i, 3);
    }
    // A parameter added to the map after these values were written out takes the factory
    // value its row gives (fixed bytes, or computed element by element); one whose row has
    // none keeps what the base holds. The panel's own event records are never written.
    for (const model::ParamRow& prow : model::Params()) {
        const model::ParamItem item = model::ItemOf(prow.id);
        const auto from = laid.begin() + item.address;
        if (std::any_of(from, from + model::TotalBytes(item), [](bool b) { return b; })) continue;
        const model::Factory& f = prow.factory;
        if (f.scope == model::Factory::Scope::None) continue;
        for (uint32_t r = 0; r < item.rows; ++r) {
            for (uint32_t c = 0; c < item.cols; ++c) {
                if (f.scope == model::Factory::Scope::FirstElement && (r > 0 || c > 0)) continue;
                Bytes value =
                    f.computed ? f.computed(r, c)
                               : Bytes(f.value.bytes.begin(), f.value.bytes.begin() + f.value.size);
                value.resize(item.elemSize, 0);
                const size_t at = model::ElementOffset(item, r, c);
                std::copy(value.begin(), value.end(),
                          img.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
    }
    return e;
}

inline Bytes FreshBase() {
    Bytes base(kImageLength, 0x00);  // the file grows past 32768 with zeros in its gaps
    std::fill(base.begin(), base.begin() + 32768, 0xFF);
    return base;
}

// Compares byte for byte and names the first differing offset, instead of printing
// two 47 KB vectors.
inline ::testing::AssertionResult ImageMatches(const Bytes& actual, const Expectation& expected) {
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
    // A test that took the image's rights away gives them back, so the folder can go.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(
            testsupport::PathOfUtf8(path_),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::add, ignored);
    }

    void Put(const Bytes& bytes) { testsupport::WriteBytes(path_, bytes); }
    Bytes Get() const { return testsupport::ReadBytes(path_); }
    // The names in the test directory, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(testsupport::Utf8(entry.path().filename()));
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

}  // namespace factory_testing
