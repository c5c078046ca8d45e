#pragma once
// The command line's words: the command, its paths, the effect's parameters under their own
// labels and choices (lower case, blanks as '-', matched in any case), how the files are written,
// how a sequence runs, and the host's side of a render.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/ImageFile.h"
#include "host/OrvaneHost.h"

namespace ocli {

enum class Command { Render, About, Params, Help, Version };

struct Options {
    Command command = Command::Help;
    Command helpFor = Command::Help;  // Help: the command whose help is asked for (Help: all)
    std::vector<std::string> paths;   // render: the inputs, then the output file or folder
    ohost::ParamValues values;        // raw parameter values as the host keeps them
    ohost::HostConfig host;
    ohost::RenderOptions render;
    bool solidGiven = false;          // --solid: the layer is solid whatever its pixels
    WriteOptions write;
    int jobs = 0;                     // most frames rendered at once; 0: the default for this machine
    uint64_t memory = 0;              // --memory in bytes; 0: what is available
    bool quiet = false;               // errors only
};

// Parses argv[1..argc). On failure returns false with *error one line naming the offending
// word (option, choice or command).
bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// Frames at once when --jobs is not given, for a machine of `cores` cores.
int defaultJobs(int cores);
// This machine's cores as the command counts them.
int machineCores();

// The texts of --help, of a missing command and of --version (Help.cpp).
std::string helpText(Command command);
std::string usageText();
std::string versionText();
// The output types by extension, for messages: ".png, .tif, .tiff or .exr".
std::string outputExtensions();

}  // namespace ocli
