// The About box: which version it names, under which licence the tool comes and where
// problems go; the version must be project()'s, as --version and the package give it.
#include "app/about_box.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const platform::ControlTemplate& c : app::AboutBoxTemplate().controls) {
        if (c.kind == platform::ControlKind::Static) labels.push_back(c.text);
    }
    return labels;
}

TEST(AboutBoxTest, NamesVersionLicenceAndSupportAddress) {
    const std::vector<std::string> expected = {
        std::string("配置工具 ") + PANELCFG_PROJECT_VERSION + " 版",
        "Copyright (C) 2026",
        std::string("按 MIT 许可证发布，见 ") + PANELCFG_LICENSE_FILE + " 文件",
        std::string("问题反馈: ") + PANELCFG_SUPPORT_CONTACT,
    };
    EXPECT_EQ(Labels(), expected);
}

// The licence the box names is the one the sources carry.
TEST(AboutBoxTest, LicenceFileIsMit) {
    std::ifstream licence(std::string(PANELCFG_SOURCE_DIR) + "/LICENSE");
    ASSERT_TRUE(licence) << "no LICENSE file at the top of the sources";
    std::string first;
    std::getline(licence, first);
    EXPECT_EQ(first, "MIT License");
}

}  // namespace
