// The texts of orvane --help, orvane render --help, a missing command and orvane --version.
#include <string>

#include "cli/Options.h"

#ifndef ORVANE_VERSION
#error "ORVANE_VERSION is set by the build from the project's version"
#endif

namespace ocli {

namespace {

// The file types, one line each: a new format is one more line.
struct FormatDoc {
    // Shown as it stands, followed by the depths in parentheses.
    const char* name;
    // Free text for the reader, not parsed here, so a comma inside it, as in "8/16-bit, float", is
    // fine.
    const char* depths;
    // Each entry is printed as written, so it carries its leading dot. The vector makes the table
    // below be filled at run time, before main() starts; a static initializer in another source
    // file must not ask for these texts, as it might run before the table is filled.
    std::vector<const char*> extensions;
};
// Row order is the order in the help, for both the list of formats and the list of extensions. The
// table has internal linkage and feeds text alone: a new row announces a format but does not make
// the program read or write it.
const FormatDoc kFormats[] = {
    {"PNG", "8/16-bit", {".png"}},
    {"TIFF", "8/16-bit, float", {".tif", ".tiff"}},
    {"OpenEXR", "float", {".exr"}},
    {"JPEG", "8-bit", {".jpg", ".jpeg"}},
};

// "PNG (8/16-bit), TIFF (8/16-bit, float), OpenEXR (float)"
std::string formatList() {
    std::string s;
    // The separator goes in front of each entry except the first, which is recognised by s still
    // being empty. The std::string around the name is needed because two character pointers cannot
    // be added.
    for (const FormatDoc& f : kFormats) s += (s.empty() ? "" : ", ") + std::string(f.name) + " (" + f.depths + ")";
    return s;
}

// Kept apart from kOtherUsage because the help of the render command shows these lines alone. Both
// blocks end with a newline, so they can be joined directly, and one more newline gives a blank
// line.
const char* const kRenderUsage =
    "  orvane render IN OUT [options]        render one picture\n"
    "  orvane render IN... FOLDER [options]  render a sequence into an existing folder, under the\n"
    "                                        inputs' names, several frames at once\n";
const char* const kOtherUsage =
    "  orvane about                          the effect's About text\n"
    "  orvane params                         the effect's parameters as the host received them\n"
    "  orvane --help, orvane render --help, orvane --version\n";

std::string filesText() {
    // Both lists come from kFormats, so the formats and the extensions named here cannot drift
    // apart. With the present rows the second one reads ".png, .tif, .tiff, .exr, .jpg or .jpeg".
    return "Files: " + formatList() +
           ".\n"
           "The output is written in the input's depth, in the type its extension names\n"
           "(" + outputExtensions() + ", in any case).\n";
}

// The compression, quality and job defaults are inserted from the code's own constants and
// functions, and the job default is worked out for the machine that prints the help. The other
// numbers are typed by hand and must be changed together with the code that applies them, such as
// the reach of 64 and the gain of 5.5 at which normal accuracy leaves the low level.
std::string renderOptionsText() {
    return "Blur (the effect's parameters; choices in any case):\n"
           "  --radius R       0 to 10000 pixels (default 0). 0 is the effect's own default and leaves\n"
           "                   the picture unchanged (a warning says so): give a radius to blur\n"
           "  --shape S        the polygon every pixel is spread over: regular-hexagon (default),\n"
           "                   regular-octagon, 12-gon, 16-gon\n"
           "  --gain-type T    how highlights are weighted (default exp):\n"
           "                     exp              bright values weigh exponentially more in the blur and\n"
           "                                      the inverse curve restores the tones: bright spots\n"
           "                     gamma            the same with a power curve (the gain is the power)\n"
           "                     glow             the weighted blur without the inverse curve, laid over\n"
           "                                      the sharp picture\n"
           "                     glow-shine-only  that glow alone\n"
           "  --gain G         0 to 50 (default 2.5): strength of the curve; exp with 0 and gamma with 1\n"
           "                   are a plain blur\n"
           "  --edge E         what the blur finds beyond the picture (default auto):\n"
           "                     auto    repeat on an opaque picture (no alpha, or alpha full everywhere:\n"
           "                             the size is kept and the result is opaque), else expand\n"
           "                     expand  the output grows by the blur's reach on every side and the blur\n"
           "                             fades out into transparency there\n"
           "                     repeat  the edge pixels repeated outwards; the size is kept\n"
           "                     mirror  the picture reflected at its edges; the size is kept\n"
           "                     tile    the picture wrapped around; the size is kept\n"
           "                     none    nothing (transparency) beyond: the edges fade; the size is kept\n"
           "  --accuracy A     precision of the working samples, of the sums and of the radius steps\n"
           "                   (default normal):\n"
           "                     normal  the fast low level below a reach of 64 pixels and a gain of 5.5,\n"
           "                             else the middle level\n"
           "                     high    the high level: finest radius steps, slower, more memory\n"
           "                     legacy  the high level with the old gain ramp: no gain up to radius 10,\n"
           "                             the full gain from 42 (deprecated)\n"
           "\n"
           "Output files:\n"
           "  --compression N  0 to 9: deflate level of PNG, TIFF and OpenEXR files (default: PNG " +
           std::to_string(kPngDefaultLevel) + ",\n"
           "                   TIFF and OpenEXR " + std::to_string(kTiffExrDefaultLevel) + "; higher: smaller files, slower)\n"
           "  --quality N      1 to 100: JPEG quality (default " + std::to_string(WriteOptions{}.quality) + ")\n"
           "\n"
           "Running:\n"
           "  --jobs N         1 to 64: at most N frames render at once, a few more being read and\n"
           "                   written around them (default: half the cores, here " +
           std::to_string(defaultJobs(machineCores())) + "); fewer while\n"
           "                   their memory would not fit\n"
           "  --memory SIZE    what the frames may take, e.g. 2G or 512M (K, M, G, T: powers of 1024;\n"
           "                   default: what is available: free memory, the cgroup's limit or ulimit,\n"
           "                   the least). A frame that cannot fit is refused before any is rendered\n"
           "  -q, --quiet      errors only: no progress, summary or warnings\n"
           "\n"
           "Host simulation (our host, playing After Effects or Premiere Pro):\n"
           "  --host H         ae (default) or premiere: ARGB or BGRA pixels; premiere renders through\n"
           "                   the plain path\n"
           "  --path P         smart (default) or plain: the commands After Effects sends; plain has no\n"
           "                   float frames and never grows the output (auto repeats)\n"
           "  --solid          report the layer as solid (smart path), as the host does for an opaque\n"
           "                   file anyway: auto repeats and the result is opaque\n"
           "  --downsample N   1 to 64: render at 1/N resolution as a preview does (the input is\n"
           "                   already at it; the radius shrinks with it)\n"
           "  --language L     the host's language, e.g. ja_JP (default en_US): the labels of params\n"
           "\n"
           "Exit status: 0 done; 1 the effect or the host failed; 2 bad input or a refusal (nothing\n"
           "written), or frames of a sequence failed (the others are written).\n";
}

// Unlike the render texts this one brings its own "usage:" heading, since helpText returns it
// whole for both commands.
const char* const kInfoText =
    "usage:\n"
    "  orvane about [--host H] [--language L]    the effect's About text\n"
    "  orvane params [--host H] [--language L]   the parameters as the host received them\n"
    "\n"
    "  --host H         ae (default) or premiere\n"
    "  --language L     the host's language, e.g. ja_JP (default en_US)\n";

}  // namespace

std::string outputExtensions() {
    // Flattened into one list first, because the " or " belongs before the last extension of all
    // formats together, not of each format. Only pointers are copied; they point to string
    // literals, which live as long as the program.
    std::vector<const char*> all;
    for (const FormatDoc& f : kFormats) all.insert(all.end(), f.extensions.begin(), f.extensions.end());
    std::string s;
    // The first position is tested before the last, so a single extension would get no " or " in
    // front. With six entries, index 0 gets nothing, 1 to 4 get a comma and 5 gets " or ". An
    // empty list gives an empty string.
    for (std::size_t i = 0; i < all.size(); ++i) s += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + std::string(all[i]);
    return s;
}

std::string usageText() {
    // The leading std::string turns the whole chain into string additions; without it the first +
    // would join two pointers and not compile.
    return std::string("usage:\n") + kRenderUsage + kOtherUsage + "\nSee orvane --help for the options.\n";
}

std::string helpText(Command command) {
    const std::string intro =
        "orvane renders pictures through Orvane, a lens blur effect for After Effects and Premiere\n"
        "Pro: every pixel is spread evenly over a polygon, so highlights turn into polygon spots.\n\n";
    // Both commands share one text, and the file types and render options are left out.
    if (command == Command::About || command == Command::Params) return kInfoText;
    if (command == Command::Render) return std::string("usage:\n") + kRenderUsage + "\n" + filesText() + "\n" + renderOptionsText();
    // Every other command value ends up here, so a newly added one shows the full help until it
    // gets a branch of its own.
    return intro + "usage:\n" + kRenderUsage + kOtherUsage + "\n" + filesText() + "\n" + renderOptionsText();
}

// ORVANE_VERSION has to expand to a quoted string, as it is appended like any other text.
std::string versionText() { return std::string("orvane ") + ORVANE_VERSION + "\n"; }

}  // namespace ocli
