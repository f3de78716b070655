// The driver tools' one option, the install root, from the command line or the environment.

#include <gtest/gtest.h>

#include "drvtools/ToolOptions.h"

using deskmate::tools::ParseToolOptions;

namespace {

// One parse: arguments and the environment's root go in, and the expected root, help flag and
// error flag come out; an empty environment means no root is given there.
struct OptionCase {
    const char* name;
    QStringList arguments;
    QString environment;
    std::filesystem::path root;
    bool help;
    bool error;
};

TEST(ToolOptions, RootFromOptionOrEnvironmentAndUsageMistakes) {
    // A relative root is expected to become absolute against the directory the test runs in.
    const std::filesystem::path cwd = std::filesystem::current_path();
    const OptionCase cases[] = {
        {"nothing: the running system", {}, {}, "/", false, false},
        {"option", {"--root", "/tmp/stage"}, {}, "/tmp/stage", false, false},
        {"option with =", {"--root=/tmp/stage/"}, {}, "/tmp/stage/", false, false},
        {"environment", {}, "/tmp/env", "/tmp/env", false, false},
        {"option wins over environment",
         {"--root", "/tmp/opt"},
         "/tmp/env",
         "/tmp/opt",
         false,
         false},
        {"relative root made absolute", {"--root", "stage"}, {}, cwd / "stage", false, false},
        {"help", {"--help"}, {}, "/", true, false},
        {"root without a folder", {"--root"}, {}, "/", false, true},
        {"unknown argument", {"-inf", "LS.inf"}, {}, "/", false, true},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto options = ParseToolOptions(c.arguments, c.environment);
        // The error text must be empty exactly when the case expects success; it is printed if the
        // check fails.
        EXPECT_EQ(options.error.isEmpty(), !c.error) << options.error.toStdString();
        EXPECT_EQ(options.help, c.help);
        // The root is checked only for cases that parse without error.
        if (!c.error) {
            // The expected path is normalised before the comparison, so cwd / "stage" matches the
            // parser's absolute form.
            EXPECT_EQ(options.root, c.root.lexically_normal());
        }
    }
}

}  // namespace
