// Each rule has one home: a test here fails when a rule's message, call or format is written
// out again outside it, where it would drift from the one the rest of the tool uses.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/source_files.h"

namespace {

using testsupport::SourceFile;

const std::vector<SourceFile>& Sources() {
    static const std::vector<SourceFile> files = testsupport::SourceFiles(PANELCFG_SOURCE_DIR);
    return files;
}

bool Under(const SourceFile& file, const std::string& folder) {
    return file.path.rfind(folder, 0) == 0;
}

TEST(RuleHomesTest, TheSourcesAreFound) {
    // Without this the other tests would pass over an empty tree.
    bool model = false;
    for (const SourceFile& file : Sources()) model = model || file.path == "model/factory_defaults.cpp";
    EXPECT_TRUE(model) << PANELCFG_SOURCE_DIR;
}

TEST(RuleHomesTest, AWholeImageIsReadByTheModelOnly) {
    // Reading an image whole by hand (its length, then every byte) loses what
    // model::ReadWholeImage tells apart: a holder, a read that failed, a close that failed.
    for (const SourceFile& file : Sources()) {
        if (Under(file, "model/") || Under(file, "platform/")) continue;
        const std::string code = testsupport::WithoutComments(file.text);
        if (code.find("ConfigImage") == std::string::npos) continue;
        EXPECT_EQ(code.find(".Length()"), std::string::npos)
            << file.path << " reads an image's length: take the bytes from model::ReadWholeImage";
    }
}

}  // namespace
