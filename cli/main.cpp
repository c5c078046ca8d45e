// orvane: renders image files through the effect module and our host, as After Effects or
// Premiere Pro would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"

int main(int argc, char** argv) {
    // The effect's OpenMP runtime lets its idle threads spin for a while by default, and between
    // the renders they would spin on cores that this process's conversions, codecs and other
    // frames need (docs/BENCHMARKS.md, "Effect shell"). Set before the module, and with it the
    // runtime, is loaded, which reads it once; a policy the user chose stays.
    setenv("OMP_WAIT_POLICY", "passive", 0);
    ocli::guardOutputsAgainstSignals();
    ocli::Options options;
    std::string error;
    if (argc < 2) {
        std::fputs(ocli::usageText().c_str(), stderr);
        return 2;
    }
    if (!ocli::parseOptions(argc, argv, &options, &error)) return ocli::failWith(2, error);
    switch (options.command) {
        case ocli::Command::Render: return ocli::runRender(options);
        case ocli::Command::About: return ocli::runAbout(options);
        case ocli::Command::Params: return ocli::runParams(options);
        case ocli::Command::Version: std::fputs(ocli::versionText().c_str(), stdout); return ocli::finishOutput();
        default: std::fputs(ocli::helpText(options.helpFor).c_str(), stdout); return ocli::finishOutput();
    }
}
