// The option table seen from outside: the program itself refuses, with exit status 2 and
// the command's usage, every option the table does not give the command, and touches
// nothing in the folder it runs in.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/options.h"
#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace {

using namespace cli;
using testsupport::CliProcess;

TEST(CliOptionTableProcess, EveryRefusedPairExitsTwoWithTheUsageAndTouchesNothing) {
    testsupport::TempDir site("option-table-site"), output("option-table-output");
    site.Enter();
    const auto deadline = CliProcess::Clock::now() + std::chrono::seconds(120);
    for (const CommandWord& command : CommandWords()) {
        for (const OptionSpelling& option : OptionSpellings()) {
            if (OptionBelongsTo(option.name, command.command)) continue;
            std::vector<std::string> args = {command.word, option.name};
            if (option.takesValue) args.push_back("x");
            const ParseResult parsed = ParseArguments(args);
            ASSERT_FALSE(parsed.options) << command.word << " " << option.name;
            CliProcess run(args, output.Path().string());
            const std::string pair = std::string(command.word) + " " + option.name;
            ASSERT_EQ(run.Wait(deadline), kExitUsage) << pair;
            EXPECT_EQ(run.Err(), std::string(kProgram) + ": " + parsed.error + "\nTry '" +
                                     kProgram + " --help'.\n")
                << pair;
            EXPECT_EQ(run.Out(), "") << pair;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(site.Path())) << "a refused command touched the site";
}

}  // namespace
