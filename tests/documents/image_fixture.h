#pragma once
// Images as bytes for the tests of the image's description: the factory image, and
// element edits laid into a copy of it.

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// The image start-up makes: erased bytes with every factory value.
inline Bytes FactoryImage() {
    static const Bytes image = [] {
        testsupport::TempDir dir("factory");
        const std::string path = dir / kImageFileName;
        EXPECT_EQ(ImageStatus::Ok, CreateImageIfMissing(path));
        return testsupport::ReadBytes(path);
    }();
    return image;
}

// Lays value into element (row, col) of the named parameter, zeros after a shorter value.
inline void Put(Bytes& image, const char* name, uint32_t row, uint32_t col, Bytes value) {
    ParamItem item;
    ASSERT_TRUE(LookupParam(name, item)) << name;
    value.resize(item.elemSize, 0);
    const uint32_t offset = ElementOffset(item, row, col);
    ASSERT_LE(offset + item.elemSize, image.size()) << name;
    std::copy(value.begin(), value.end(), image.begin() + offset);
}

inline Bytes Gbk(const std::string& gbk) { return Bytes(gbk.begin(), gbk.end()); }

inline uint32_t ZoneCol(int device, int zone) { return static_cast<uint32_t>(device * 8 + zone); }

}  // namespace imagetest
