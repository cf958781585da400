/*
 * Checks reading and writing of a parameter image file, by raw offset and by named element. A
 * parameter's name is looked up for its place and shape, the image turns row and column into an
 * offset, and the file's bytes are compared with a copy kept in memory. An image must be closed
 * before its file is read back or opened by another object. A failed access is remembered until
 * the next open and makes Close return false.
 */
#include "model/config_image.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

using Bytes = std::vector<uint8_t>;

// A plain literal ends at its first NUL, so a value with a NUL inside needs a string_view with an
// explicit length.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Be16, BigEndianBothWays) {
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    // The high byte comes first: 4015 is 15 * 256 + 175, so 0x0F, 0xAF. 256 would turn into 1 if
    // the bytes were swapped, and 65535 is the largest value two bytes hold.
    const Case cases[] = {
        {0, {0x00, 0x00}},    {180, {0x00, 0xB4}}, {4015, {0x0F, 0xAF}},
        {1000, {0x03, 0xE8}}, {256, {0x01, 0x00}}, {65535, {0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EncodeBe16(c.value), c.bytes);
        EXPECT_EQ(DecodeBe16(c.bytes), c.value);
    }
}

class ConfigImageTest : public ::testing::Test {
  protected:
    void Put(const Bytes& bytes) { testsupport::WriteBytes(path_, bytes); }
    Bytes Get() const { return testsupport::ReadBytes(path_); }
    static ParamItem Item(const char* name) {
        ParamItem item;
        // EXPECT is used because ASSERT cannot leave a function that returns a value. An unknown
        // name is reported and the item is still returned.
        EXPECT_TRUE(LookupParam(name, item)) << name;
        return item;
    }

    testsupport::TempDir dir_{"config_image_test"};
    // Must stay below dir_, since members are initialized in order and this path is built from the
    // directory.
    const std::string path_ = dir_ / kImageFileName;
};

TEST_F(ConfigImageTest, AnElementIsExactlyElemSizeBytesAtItsOffset) {
    struct Case {
        const char* name;
        uint32_t row;
        uint32_t col;
        uint32_t offset;
        Bytes value;
    };
    // An offset is the parameter's start plus (row * columns + column) * element size. For ZONE-LD
    // that is 37000 + (2 * 1024 + 9) * 2 = 41114, and for P-PWU 4100 + (3 * 8 + 7) * 6 = 4286.
    const Case cases[] = {
        {"ZONE-LD", 2, 9, 41114, {60, 12}},
        {"P-PWU", 3, 7, 4286, B("395162")},
        {"ZDSB-NAME", 0, 127, 34800, B(std::string_view("ABCDEFGHIJKLMNO\0", 16))},
        {"LD-ATTR", 1, 0, 45024, {4}},
        {"ALARM-TIME", 7, 0, 4714, {0x01, 0x2C}},
        {"TEL-NUM", 0, 10, 6350, B("123456789012345")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before(47072, 0x77);
        Put(before);
        ConfigImage image;
        ASSERT_TRUE(image.OpenWrite(path_));
        const ParamItem item = Item(c.name);
        ASSERT_TRUE(image.WriteElement(item, c.row, c.col, c.value));
        ASSERT_TRUE(image.Close());

        Bytes expected = before;
        std::copy(c.value.begin(), c.value.end(), expected.begin() + c.offset);
        EXPECT_EQ(Get(), expected) << "only the element's own bytes may change";

        ASSERT_TRUE(image.OpenRead(path_));
        EXPECT_EQ(image.ReadElement(item, c.row, c.col), c.value);
        EXPECT_TRUE(image.Close());
    }
}

TEST_F(ConfigImageTest, ElementsOutsideTheShapeOrOfTheWrongSizeAreRefused) {
    Put(Bytes(47072, 0x11));
    ConfigImage image;
    ASSERT_TRUE(image.OpenWrite(path_));
    const ParamItem sort = Item("ZONE-SORT");
    const ParamItem never;  // not looked up: no shape
    const Bytes one{9};
    EXPECT_FALSE(image.WriteElement(sort, 1, 0, one));
    // Columns run from 0 to 1023, so 1024 is the first one outside.
    EXPECT_FALSE(image.WriteElement(sort, 0, 1024, one));
    EXPECT_FALSE(image.WriteElement(sort, 0, 0, Bytes{9, 9}));
    // An empty value has the size of an element with no shape, yet the write must still be
    // refused.
    EXPECT_FALSE(image.WriteElement(never, 0, 0, Bytes{}));
    // Close succeeds, so a write refused for its shape or size does not count as a failure of the
    // file.
    ASSERT_TRUE(image.Close());
    EXPECT_EQ(Get(), Bytes(47072, 0x11));
}

TEST_F(ConfigImageTest, AShortOlderImageReadsErasedBytesPastItsEnd) {
    Bytes content(100);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
    Put(content);
    ConfigImage image;
    ASSERT_TRUE(image.OpenRead(path_));
    EXPECT_EQ(image.Length(), 100u);

    Bytes out(20, 0x00);
    // Offsets 90 to 109 straddle the end at 100: ten bytes come from the file and ten are filled
    // in.
    ASSERT_TRUE(image.ReadAt(90, out.data(), out.size()));
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(out[i], 90 + i);
    for (size_t i = 10; i < 20; ++i) EXPECT_EQ(out[i], kErased) << i;

    std::array<uint8_t, 16> name{};
    // This name starts at 32768 + 5 * 16 = 32848, wholly past the 100 bytes, and the read still
    // succeeds.
    ASSERT_TRUE(image.ReadElement(Item("ZDSB-NAME"), 0, 5, name));
    EXPECT_EQ(Bytes(name.begin(), name.end()), Bytes(16, kErased));
    EXPECT_FALSE(image.Failed());
    EXPECT_TRUE(image.Close());
    EXPECT_EQ(Get(), content) << "reading never changes the image";
}

// A whole empty file read into an empty vector hands over no buffer at all; that is a
// read of nothing, not a fault.
TEST_F(ConfigImageTest, ReadingNothingOfAnEmptyFileNeedsNoBuffer) {
    Put({});
    ConfigImage image;
    ASSERT_TRUE(image.OpenRead(path_));
    Bytes whole(static_cast<size_t>(image.Length()));
    EXPECT_TRUE(image.ReadAt(0, whole.data(), whole.size()));
    EXPECT_TRUE(image.ReadAt(64, nullptr, 0));
    EXPECT_FALSE(image.Failed());
    EXPECT_TRUE(image.Close());
    EXPECT_EQ(Get(), Bytes{});
}

TEST_F(ConfigImageTest, OpenModesFollowTheFileObject) {
    ConfigImage image;
    EXPECT_FALSE(image.OpenRead(path_));
    EXPECT_FALSE(image.OpenWrite(path_));
    EXPECT_FALSE(std::filesystem::exists(path_));
    ASSERT_TRUE(image.OpenCreate(path_));
    ConfigImage second;
    EXPECT_FALSE(second.OpenRead(path_)) << "opens are exclusive";
    // Writing at 3 in an empty file leaves a gap of three bytes, which reads back as zeros.
    ASSERT_TRUE(image.WriteAt(3, "ab", 2));
    ASSERT_TRUE(image.Close());
    EXPECT_EQ(Get(), (Bytes{0, 0, 0, 'a', 'b'}));
    EXPECT_TRUE(second.OpenRead(path_));
}

TEST_F(ConfigImageTest, ReadingAnImageOpenedForWritingFailsAndIsRemembered) {
    Put(Bytes(10, 0x42));
    ConfigImage image;
    ASSERT_TRUE(image.OpenWrite(path_));
    uint8_t byte = 0;
    EXPECT_FALSE(image.ReadAt(0, &byte, 1));
    EXPECT_EQ(byte, kErased) << "a failed read still leaves defined bytes";
    EXPECT_TRUE(image.Failed());
    // Close reports the earlier failed read. The file is released all the same, as the next open
    // shows.
    EXPECT_FALSE(image.Close());

    ASSERT_TRUE(image.OpenRead(path_));
    EXPECT_FALSE(image.Failed()) << "a new open starts clean";
    EXPECT_TRUE(image.Close());
}

TEST_F(ConfigImageTest, AccessWithoutAnOpenImageFails) {
    ConfigImage image;
    uint8_t byte = 0;
    EXPECT_FALSE(image.ReadAt(0, &byte, 1));
    EXPECT_EQ(byte, kErased);
    EXPECT_FALSE(image.WriteAt(0, &byte, 1));
    EXPECT_FALSE(image.Close());
}

}  // namespace
