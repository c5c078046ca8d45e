#include "cli/Options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ocli {

namespace {

using ohost::ParamValues;

// Popups: choice n (from 1) is the popup value n, in the order of the effect's choice strings.
struct Popup {
    const char* option;
    std::vector<const char*> choices;
    int32_t ParamValues::*field;
};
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
const Slider kSliders[] = {
    {"--radius", 0, 10000, &ParamValues::radius},
    {"--gain", 0, 50, &ParamValues::gain},
};

// The AE App Suite writes the language into a 6-byte tag: two letters, '_', two letters.
bool isLanguageTag(const std::string& v) {
    return v.size() == 5 && std::islower(static_cast<unsigned char>(v[0])) &&
           std::islower(static_cast<unsigned char>(v[1])) && v[2] == '_' &&
           std::isupper(static_cast<unsigned char>(v[3])) && std::isupper(static_cast<unsigned char>(v[4]));
}

bool parseDecimal(const std::string& v, double* out) {
    if (v.empty() || v.find_first_not_of("0123456789.+-eE") != std::string::npos) return false;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (*end != '\0' || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

bool parseCount(const std::string& v, long* out) {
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
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Options every command takes; the rest belong to render.
bool isHostOption(const std::string& name) { return name == "--host" || name == "--language"; }

struct Parser {
    Options* o;
    std::string* error;
    bool sawSolid = false;

    bool bad(const std::string& message) {
        *error = message;
        return false;
    }

    bool apply(const std::string& name, const std::string& value) {
        for (const Slider& s : kSliders) {
            if (name != s.option) continue;
            double d = 0;
            if (!parseDecimal(value, &d)) return bad(name + ": '" + value + "' is not a number");
            if (d < s.min || d > s.max)
                return bad(name + ": " + value + " is out of range (" + trimmed(s.min) + " to " + trimmed(s.max) + ")");
            o->values.*s.field = static_cast<int32_t>(std::lround(d * 65536.0));
            return true;
        }
        for (const Popup& p : kPopups) {
            if (name != p.option) continue;
            for (std::size_t i = 0; i < p.choices.size(); ++i)
                if (value == p.choices[i]) {
                    o->values.*p.field = static_cast<int32_t>(i + 1);
                    return true;
                }
            return bad(name + ": '" + value + "' is not a choice (" + join(p.choices) + ")");
        }
        if (name == "--host") {
            if (value == "ae") o->host.app = ohost::App::AfterEffects;
            else if (value == "premiere") o->host.app = ohost::App::Premiere;
            else return bad(name + ": '" + value + "' is not a choice (ae, premiere)");
            return true;
        }
        if (name == "--path") {
            if (value == "smart") o->render.path = ohost::RenderPath::Smart;
            else if (value == "plain") o->render.path = ohost::RenderPath::Plain;
            else return bad(name + ": '" + value + "' is not a choice (smart, plain)");
            return true;
        }
        if (name == "--language") {
            if (!isLanguageTag(value)) return bad(name + ": '" + value + "' is not a language tag such as ja_JP");
            o->host.language = value;
            return true;
        }
        if (name == "--downsample" || name == "--jobs") {
            // Downsampling past 64 leaves nothing of a frame; more than 64 frames at once would
            // only queue for the effect's 64 render slots.
            long n = 0;
            if (!parseCount(value, &n)) return bad(name + ": '" + value + "' is not a whole number");
            if (n < 1 || n > 64) return bad(name + ": " + value + " is out of range (1 to 64)");
            if (name == "--jobs") o->jobs = static_cast<int>(n);
            else o->render.downsampleDen = static_cast<int>(n);
            return true;
        }
        return bad(name + ": unknown option");
    }

    static bool known(const std::string& name) {
        for (const Slider& s : kSliders)
            if (name == s.option) return true;
        for (const Popup& p : kPopups)
            if (name == p.option) return true;
        return name == "--host" || name == "--path" || name == "--language" || name == "--downsample" ||
               name == "--jobs" || name == "--solid";
    }

    bool option(int argc, const char* const* argv, int* i) {
        const std::string arg = argv[*i];
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (!known(name)) return bad(name + ": unknown option");
        if (o->command != Command::Render && !isHostOption(name))
            return bad(name + ": not an option of '" + (o->command == Command::About ? "about" : "params") + "'");
        if (name == "--solid") {
            if (eq != std::string::npos) return bad(name + ": takes no value");
            o->render.solid = true;
            sawSolid = true;
            return true;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else {
            if (*i + 1 >= argc) return bad(name + ": needs a value");
            value = argv[++*i];
        }
        return apply(name, value);
    }
};

}  // namespace

int defaultJobs(int cores) {
    // A frame occupies two to three cores on average: about half its time goes to reading,
    // converting and writing its files on one core, the rest to the blur, whose longest phase
    // runs the four planes on one thread each. So half the cores (rounded up) as frames at once
    // keeps every core busy; more frames only hold more memory. On 15 cores, 24 HD frames took
    // 1.67 s with 4 at once, 1.43 s with 6, 1.41 s with 8 and 1.50 s with 12.
    return cores < 2 ? 1 : (cores + 1) / 2;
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
    else if (cmd == "help" || cmd == "--help" || cmd == "-h") options->command = Command::Help;
    else {
        *error = cmd + ": unknown command (render, about, params)";
        return false;
    }
    if (options->command == Command::Help) return true;

    Parser p{options, error};
    bool onlyPaths = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!onlyPaths && arg == "--") {
            onlyPaths = true;
        } else if (!onlyPaths && arg.size() > 1 && arg[0] == '-') {
            if (arg.compare(0, 2, "--") != 0) return p.bad(arg + ": unknown option");
            if (!p.option(argc, argv, &i)) return false;
        } else {
            options->paths.push_back(arg);
        }
    }
    if (options->command == Command::Render) {
        if (options->paths.size() < 2) return p.bad("render: needs an input and an output (orvane render IN... OUT)");
        if (p.sawSolid && options->render.path == ohost::RenderPath::Plain)
            return p.bad("--solid: only the smart path reports a solid layer (not with --path plain)");
    } else if (!options->paths.empty()) {
        return p.bad(cmd + ": takes no files ('" + options->paths[0] + "')");
    }
    return true;
}

std::string usageText() {
    return "usage:\n"
           "  orvane render IN OUT [options]       render one image\n"
           "  orvane render IN... FOLDER [options] render a sequence into an existing folder\n"
           "  orvane about [--host H] [--language L]   the effect's About text\n"
           "  orvane params [--host H] [--language L]  the parameters as the host received them\n"
           "\n"
           "Files: PNG (8/16-bit), TIFF (8/16-bit, float), OpenEXR (float); the output is written in\n"
           "the input's depth, in the format of its extension (.png, .tif, .tiff, .exr).\n"
           "\n"
           "Effect parameters (defaults first):\n"
           "  --radius R       pixels, 0 to 10000 (0)\n"
           "  --gain-type T    exp | gamma | glow-shine-only | glow\n"
           "  --gain G         0 to 50 (2.5)\n"
           "  --edge E         auto | expand | repeat | mirror | tile | none\n"
           "  --shape S        regular-hexagon | regular-octagon | 12-gon | 16-gon\n"
           "  --accuracy A     normal | high | legacy\n"
           "Host:\n"
           "  --host H         ae | premiere (pixel layout ARGB or BGRA)\n"
           "  --path P         smart | plain (render commands)\n"
           "  --solid          the host reports the layer as solid (smart path)\n"
           "  --downsample N   render at 1/N resolution (the input is already at it), 1 to 64\n"
           "  --language L     the host's language, e.g. ja_JP (en_US)\n"
           "  --jobs N         frames at once, 1 to 64 (half the cores)\n";
}

}  // namespace ocli
