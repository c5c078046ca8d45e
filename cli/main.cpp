// orvane: renders image files through the effect module and our host, as After Effects or
// Premiere Pro would.
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"

int main(int argc, char** argv) {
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
