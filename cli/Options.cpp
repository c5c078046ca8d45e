/*
 * Turns the words of the command line into an Options value, or into one line of error text.
 * parseOptions settles the command first, answers version and help requests early, then walks the
 * remaining words: those that look like options go to Parser, the others are collected as paths.
 * Parser checks a name against the tables below, finds its value after '=' or in the next word,
 * and converts, range-checks and stores it. Rules that span several options are checked only after
 * the walk, so options and paths may come in any order.
 */
#include "cli/Options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/MemoryBudget.h"

namespace ocli {

namespace {

using ohost::ParamValues;

// Popups: choice n (from 1) is the popup value n, in the order of the effect's choice strings.
struct Popup {
    const char* option;
    std::vector<const char*> choices;
    int32_t ParamValues::*field;
};
// The order of the choices is part of the stored value, so new ones can't be slotted in freely:
// "--edge mirror" matches index 3 and is stored as 4.
const Popup kPopups[] = {
    {"--gain-type", {"exp", "gamma", "glow-shine-only", "glow"}, &ParamValues::gainType},
    {"--edge", {"auto", "expand", "repeat", "mirror", "tile", "none"}, &ParamValues::edge},
    {"--shape", {"regular-hexagon", "regular-octagon", "12-gon", "16-gon"}, &ParamValues::shape},
    {"--accuracy", {"normal", "high", "legacy"}, &ParamValues::accuracy},
};

// Sliders: the value in the parameter's own unit, crossing to the host as 16.16.
struct Slider {
    const char* option;
    double min, max;
    int32_t ParamValues::*field;
};
// Both bounds are inclusive. A maximum has to stay below 32768 to fit a signed 16.16 value; 10000
// becomes 655360000, well inside int32_t.
const Slider kSliders[] = {
    {"--radius", 0, 10000, &ParamValues::radius},
    {"--gain", 0, 50, &ParamValues::gain},
};

// The AE App Suite writes the language into a 6-byte tag: two letters, '_', two letters.
bool isLanguageTag(const std::string& v) {
    // The length is tested first, so the indexing after it stays inside the string.
    return v.size() == 5 && std::islower(static_cast<unsigned char>(v[0])) &&
           std::islower(static_cast<unsigned char>(v[1])) && v[2] == '_' &&
           std::isupper(static_cast<unsigned char>(v[3])) && std::isupper(static_cast<unsigned char>(v[4]));
}

bool parseDecimal(const std::string& v, double* out) {
    // strtod by itself would also take leading blanks, hex, "inf" and "nan"; this character filter
    // refuses them beforehand.
    if (v.empty() || v.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    // A leftover character means only part of the text was a number ("1.2.3" stops at the second
    // point, a lone "-" converts nothing). The finite test catches overflow such as "1e999".
    if (*end != '\0' || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

bool parseCount(const std::string& v, long* out) {
    // Nine digits at most keep the value at 999999999, which fits even a 32-bit long, so strtol
    // cannot overflow. Signs are refused along with other non-digits.
    if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::strtol(v.c_str(), nullptr, 10);
    return true;
}

std::string join(const std::vector<const char*>& words) {
    std::string s;
    for (const char* w : words) s += (s.empty() ? "" : ", ") + std::string(w);
    return s;
}

std::string trimmed(double v) {
    char buf[64];
    // %g drops trailing zeros, so a limit reads "50" and not "50.000000". It keeps six significant
    // digits: a limit of 1000000 would print as "1e+06".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Choices are matched in any case, as people type them.
bool sameWord(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    // Both words must end together, or a prefix would match: "glow" would otherwise be taken for
    // "glow-shine-only", which comes earlier in its list.
    return i == a.size() && b[i] == '\0';
}

// Options that take a whole number, and their ranges.
struct Count {
    const char* option;
    long min, max;
};
// Downsampling past 64 leaves nothing of a frame; more than 64 frames at once would only queue
// for the effect's 64 render slots.
const Count kCounts[] = {
    {"--jobs", 1, 64},
    {"--downsample", 1, 64},
    {"--compression", 0, 9},
    {"--quality", 1, 100},
};

// These take no value and are also handled by name in Parser::option. A flag added only here would
// be known, yet would go on to demand a value.
const char* const kFlags[] = {"--solid", "--quiet"};
const char* const kOthers[] = {"--host", "--path", "--language", "--memory"};

// Options every command takes; the rest belong to render.
bool isHostOption(const std::string& name) { return name == "--host" || name == "--language"; }

// Has to accept the same names that Parser handles. It lets a misspelt option be reported as
// unknown before anything asks for its value.
bool known(const std::string& name) {
    for (const Slider& s : kSliders)
        if (name == s.option) return true;
    for (const Popup& p : kPopups)
        if (name == p.option) return true;
    for (const Count& c : kCounts)
        if (name == c.option) return true;
    for (const char* f : kFlags)
        if (name == f) return true;
    for (const char* o : kOthers)
        if (name == o) return true;
    return false;
}

const char* commandName(Command c) {
    switch (c) {
        case Command::Render: return "render";
        case Command::About: return "about";
        case Command::Params: return "params";
        default: return "orvane";
    }
}

// Borrows both pointers, which must outlive it. Its methods return false only after writing
// *error, so callers just pass the false on.
struct Parser {
    Options* o;
    std::string* error;

    bool bad(const std::string& message) {
        *error = message;
        return false;
    }

    // Gives the index from 0 of the matching choice and leaves *chosen alone when none matches;
    // popups add the 1 themselves.
    bool choose(const std::string& name, const std::string& value, const std::vector<const char*>& choices,
                int* chosen) {
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (sameWord(value, choices[i])) {
                *chosen = static_cast<int>(i);
                return true;
            }
        return bad(name + ": '" + value + "' is not a choice (" + join(choices) + ")");
    }

    // Stores straight into the options, so when an option is repeated the last value wins.
    bool apply(const std::string& name, const std::string& value) {
        for (const Slider& s : kSliders) {
            if (name != s.option) continue;
            double d = 0;
            if (!parseDecimal(value, &d)) return bad(name + ": '" + value + "' is not a number");
            if (d < s.min || d > s.max)
                return bad(name + ": " + value + " is out of range (" + trimmed(s.min) + " to " + trimmed(s.max) + ")");
            // Scales to 16.16 and rounds to the nearest step of 1/65536: "--gain 1.5" is stored as
            // 98304.
            o->values.*s.field = static_cast<int32_t>(std::lround(d * 65536.0));
            return true;
        }
        int chosen = 0;
        for (const Popup& p : kPopups) {
            if (name != p.option) continue;
            if (!choose(name, value, p.choices, &chosen)) return false;
            o->values.*p.field = static_cast<int32_t>(chosen + 1);
            return true;
        }
        if (name == "--host") {
            if (!choose(name, value, {"ae", "premiere"}, &chosen)) return false;
            // Tied to the order of the list passed to choose: index 0 is "ae". The same holds for
            // "smart" under --path.
            o->host.app = chosen == 0 ? ohost::App::AfterEffects : ohost::App::Premiere;
            return true;
        }
        if (name == "--path") {
            if (!choose(name, value, {"smart", "plain"}, &chosen)) return false;
            o->render.path = chosen == 0 ? ohost::RenderPath::Smart : ohost::RenderPath::Plain;
            return true;
        }
        if (name == "--language") {
            if (!isLanguageTag(value)) return bad(name + ": '" + value + "' is not a language tag such as ja_JP");
            o->host.language = value;
            return true;
        }
        if (name == "--memory") {
            if (!parseSize(value, &o->memory))
                return bad(name + ": '" + value + "' is not a size such as 2G or 512M");
            return true;
        }
        for (const Count& c : kCounts) {
            if (name != c.option) continue;
            long n = 0;
            if (!parseCount(value, &n)) return bad(name + ": '" + value + "' is not a whole number");
            if (n < c.min || n > c.max)
                return bad(name + ": " + value + " is out of range (" + std::to_string(c.min) + " to " +
                           std::to_string(c.max) + ")");
            // The last branch takes whatever name is left, so a new row in kCounts needs its own
            // branch here or it would overwrite the quality.
            if (name == "--jobs") o->jobs = static_cast<int>(n);
            else if (name == "--downsample") o->render.downsampleDen = static_cast<int>(n);
            else if (name == "--compression") o->write.compression = static_cast<int>(n);
            else o->write.quality = static_cast<int>(n);
            return true;
        }
        return bad(name + ": unknown option");
    }

    // Handles the word at *i and moves *i forward when the value is the following word, so the
    // caller's loop does not see that word again.
    bool option(int argc, const char* const* argv, int* i) {
        std::string arg = argv[*i];
        if (arg == "-q") arg = "--quiet";
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (!known(name)) return bad(name + ": unknown option");
        if (o->command != Command::Render && !isHostOption(name))
            return bad(name + ": not an option of '" + commandName(o->command) + "'");
        if (name == "--solid" || name == "--quiet") {
            // Even an empty value is refused, as in "--quiet=".
            if (eq != std::string::npos) return bad(name + ": takes no value");
            if (name == "--solid") o->solidGiven = true;
            else o->quiet = true;
            return true;
        }
        std::string value;
        if (eq != std::string::npos) {
            // Only the first '=' separates, so a value may contain more of them.
            value = arg.substr(eq + 1);
        } else {
            if (*i + 1 >= argc) return bad(name + ": needs a value");
            // The next word is taken whatever it looks like, so "--gain -1" gets as far as the
            // range check instead of failing as an unknown option.
            value = argv[++*i];
        }
        return apply(name, value);
    }
};

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int defaultJobs(int cores) {
    // A render occupies two to three cores on average (the blur's longest phase runs the four
    // planes on one thread each), and each has frames being read and written around it. So half
    // the cores (rounded up) as renders at once keeps every core busy; more only hold more
    // memory: on 15 cores 64 HD frames ran as fast with 4, 8 or 15 at once (docs/BENCHMARKS.md).
    return cores < 2 ? 1 : (cores + 1) / 2;
}

int machineCores() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count cannot be determined; one core is assumed
    // then.
    return n > 0 ? static_cast<int>(n) : 1;
}

bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    *options = Options{};
    if (argc < 2) {
        *error = "no command (render, about, params; see orvane --help)";
        return false;
    }
    const std::string cmd = argv[1];
    if (cmd == "render") options->command = Command::Render;
    else if (cmd == "about") options->command = Command::About;
    else if (cmd == "params") options->command = Command::Params;
    else if (cmd == "--version") options->command = Command::Version;
    else if (cmd == "help" || isHelp(cmd)) options->command = Command::Help;
    else {
        *error = cmd + ": unknown command (render, about, params; see orvane --help)";
        return false;
    }
    if (options->command == Command::Version) return true;
    if (options->command == Command::Help) {
        // "orvane help render" and "orvane --help render" as "orvane render --help".
        if (argc > 2) {
            // Any other word leaves helpFor at Help, which asks for the general help and is no
            // error.
            const std::string of = argv[2];
            if (of == "render") options->helpFor = Command::Render;
            else if (of == "about") options->helpFor = Command::About;
            else if (of == "params") options->helpFor = Command::Params;
        }
        return true;
    }
    // Looks for a help request before any option is parsed, so "render --gain x --help" shows help
    // instead of complaining about x. Words after "--" are paths and are not searched.
    for (int i = 2; i < argc && std::string(argv[i]) != "--"; ++i)
        if (isHelp(argv[i])) {
            // The command has to be copied before the next line overwrites it.
            options->helpFor = options->command;
            options->command = Command::Help;
            return true;
        }

    Parser p{options, error};
    bool onlyPaths = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!onlyPaths && arg == "--") {
            onlyPaths = true;
        } else if (!onlyPaths && arg.size() > 1 && arg[0] == '-') {
            // Of the single-dash words only -q gets through. A lone "-" never arrives here, since
            // the size test above makes it a path.
            if (arg.compare(0, 2, "--") != 0 && arg != "-q") return p.bad(arg + ": unknown option");
            if (!p.option(argc, argv, &i)) return false;
        } else {
            options->paths.push_back(arg);
        }
    }
    if (options->command == Command::Render) {
        // The last path is the output, so two is the least that names an input as well.
        if (options->paths.size() < 2) return p.bad("render: needs an input and an output (orvane render IN... OUT)");
        // Tested after the loop because --solid and --path may come in either order and a later
        // --path may replace an earlier one.
        if (options->solidGiven && options->render.path == ohost::RenderPath::Plain)
            return p.bad("--solid: only the smart path reports a solid layer (not with --path plain)");
    } else if (!options->paths.empty()) {
        return p.bad(cmd + ": takes no files ('" + options->paths[0] + "')");
    }
    return true;
}

}  // namespace ocli
