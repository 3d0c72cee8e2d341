// The command lines of make-demo-host and restore-map: an argument starting
// with '-' is an option and never taken for a path.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each run happens in a new empty folder. The test checks the exit status (0 for help, 2 for
// misuse), the message on the expected stream, silence on the other stream, and that nothing was
// created. Options are recognised after positional arguments too, as "host --force" and
// "backup.apm -h" show. A lone "-" also counts as an option.
TEST(ToolCommandLine, HelpAndUnknownOptionsAreAnsweredWithoutTouchingAnyPath) {
    const struct {
        std::string program, arguments;
        int status;
        bool onStdout; // the usage goes to standard output, else to standard error
        std::string says;
    } cases[] = {
        {MAKE_DEMO_HOST_PROGRAM, "--help", 0, true, "usage: make-demo-host DIR"},
        {MAKE_DEMO_HOST_PROGRAM, "-h", 0, true, "usage: make-demo-host DIR"},
        {MAKE_DEMO_HOST_PROGRAM, "-x", 2, false, "make-demo-host: unknown option -x"},
        {MAKE_DEMO_HOST_PROGRAM, "host --force", 2, false, "unknown option --force"},
        {MAKE_DEMO_HOST_PROGRAM, "-", 2, false, "unknown option -"},
        {MAKE_DEMO_HOST_PROGRAM, "", 2, false, "usage: make-demo-host DIR"},
        {MAKE_DEMO_HOST_PROGRAM, "one two", 2, false, "usage: make-demo-host DIR"},
        {RESTORE_MAP_PROGRAM, "--help", 0, true, "usage: restore-map [--force] BACKUP DEVICE"},
        {RESTORE_MAP_PROGRAM, "backup.apm -h", 0, true,
         "usage: restore-map [--force] BACKUP DEVICE"},
        {RESTORE_MAP_PROGRAM, "-v backup.apm disk.img", 2, false, "restore-map: unknown option -v"},
        {RESTORE_MAP_PROGRAM, "backup.apm", 2, false, "usage: restore-map [--force] BACKUP DEVICE"},
    };
    for (const auto& c : cases) {
        const std::string what = c.program + " " + c.arguments;
        TempFolder cwd;
        // The arguments are joined into the command unquoted, so "one two" reaches the program as
        // two arguments and "" as none.
        const std::string command = "cd " + cwd.path().string() + " && " + what;
        const CommandOutput run = Capture(ShellCommand(command));
        const std::string& shown = c.onStdout ? run.output : run.errors;
        EXPECT_EQ(c.status, run.status) << what;
        EXPECT_NE(std::string::npos, shown.find(c.says)) << what << "\n" << shown;
        const std::string& other = c.onStdout ? run.errors : run.output;
        EXPECT_EQ("", other) << what;
        // An empty folder shows that no argument was taken for a path and created.
        EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << what << " made or wrote something";
    }
}

TEST(ToolCommandLine, APathStartingWithADashIsWrittenWithItsFolder) {
    TempFolder cwd;
    // The leading "./" keeps the argument from starting with '-', so it is treated as a path even
    // though the folder's own name does.
    const CommandOutput run = Capture(
        ShellCommand("cd " + ShellQuote(cwd.path()) + " && " MAKE_DEMO_HOST_PROGRAM " ./-demo"));
    EXPECT_EQ(0, run.status) << run.output << run.errors;
    EXPECT_TRUE(std::filesystem::exists(cwd.path() / "-demo/registry.plist"));
}

} // namespace
