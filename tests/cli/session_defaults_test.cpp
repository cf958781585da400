// The command line's defaults after a start-up that found the image held by another
// program (a second reset started at the same instant): the reset fails, even when the
// other program has let go by the time it would run.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/site.h"
#include "cli/session.h"
#include "model/factory_defaults.h"
#include "support/file_bytes.h"
#include "support/forked_holder.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

TEST(SessionDefaults, AResetAfterAStartUpThatFoundTheImageInUseFailsAndChangesNothing) {
    testsupport::TempDir site("session_defaults");
    site.Enter();
    ASSERT_EQ(CreateImageIfMissing(), ImageStatus::Ok);
    std::vector<uint8_t> used = testsupport::ReadBytes(kImageFileName);
    used[4700] ^= 0x5A;  // a byte the reset rewrites
    testsupport::WriteBytes(kImageFileName, used);

    cli::Session session(false);
    {
        testsupport::ForkedHolder holder(kImageFileName);
        ASSERT_TRUE(holder.Held());
        session.Open(model::Site(app::CurrentSite()));
    }
    EXPECT_EQ(session.Defaults(), cli::kExitFailed);
    EXPECT_EQ(testsupport::ReadBytes(kImageFileName), used);
}

TEST(SessionDefaults, AResetAfterAPlainStartUpResets) {
    testsupport::TempDir site("session_defaults_plain");
    site.Enter();
    ASSERT_EQ(CreateImageIfMissing(), ImageStatus::Ok);
    const std::vector<uint8_t> factory = testsupport::ReadBytes(kImageFileName);
    std::vector<uint8_t> used = factory;
    used[4700] ^= 0x5A;
    testsupport::WriteBytes(kImageFileName, used);

    cli::Session session(false);
    session.Open(model::Site(app::CurrentSite()));
    EXPECT_EQ(session.Defaults(), cli::kExitOk);
    EXPECT_EQ(testsupport::ReadBytes(kImageFileName), factory);
}

}  // namespace
