#pragma once
// The command line's words: the command, its paths, the effect's parameters under their own
// labels and choices (lower case, blanks as '-'), and the host's side of a render.
#include <string>
#include <vector>

#include "host/OrvaneHost.h"

namespace ocli {

enum class Command { Render, About, Params, Help };

struct Options {
    Command command = Command::Help;
    std::vector<std::string> paths;  // render: the inputs, then the output file or folder
    ohost::ParamValues values;       // raw parameter values as the host keeps them
    ohost::HostConfig host;
    ohost::RenderOptions render;
    int jobs = 0;                    // frames rendered at once; 0: the default for this machine
};

// Parses argv[1..argc). On failure returns false with *error one line naming the offending
// word (option, choice or command).
bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error);

std::string usageText();

// Frames at once when --jobs is not given, for a machine of `cores` cores.
int defaultJobs(int cores);

}  // namespace ocli
