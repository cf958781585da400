// A parameter's name is written once, in its row: code elsewhere names it by its constant,
// so a misspelt name does not compile. A string literal of a map name anywhere else in
// the sources would bring back the tables that skip an unknown name silently.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "model/params.h"
#include "support/file_bytes.h"

namespace {

TEST(ParamLiteralsTest, NoMapNameIsAStringLiteralOutsideItsRow) {
    const std::filesystem::path src = std::filesystem::path(PANELCFG_SOURCE_DIR) / "src";
    const std::filesystem::path table = src / "model" / "params.h";
    ASSERT_TRUE(std::filesystem::exists(table)) << table;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        if (entry.path() == table) continue;
        ++files;
        const std::vector<uint8_t> bytes = testsupport::ReadBytes(entry.path().string());
        const std::string text(bytes.begin(), bytes.end());
        for (const model::ParamRow& prow : model::Params()) {
            const std::string literal = "\"" + std::string(prow.name) + "\"";
            EXPECT_EQ(text.find(literal), std::string::npos)
                << entry.path().string() << " writes " << literal << ": name it model::Param";
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
