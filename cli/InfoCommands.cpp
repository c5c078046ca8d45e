// orvane about and orvane params: what the effect told the host, in UTF-8.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"

namespace ocli {

namespace {

// The effect hands its Japanese labels over in Shift-JIS (code page 932); ASCII passes through
// unchanged. Bytes that do not decode are shown as \xNN.
std::string fromShiftJis(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char* o = buf;
        std::size_t room = sizeof buf;
        const std::size_t r = iconv(cd, &in, &left, &o, &room);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", static_cast<unsigned char>(*in));
            out += esc;
            ++in;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string fixed(int32_t v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v / 65536.0);
    return buf;
}

// Choice n of a '|'-separated choice string, or "" when there is none.
std::string choice(const std::string& choices, int n) {
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        start = choices.find('|', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    return choices.substr(start, choices.find('|', start) - start);
}

}  // namespace

int finishOutput() {
    // errno is that of the last failed write: the flush's own, or the one that set the error.
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return 0;
    const int e = errno;
    return failWith(1, std::string("cannot write the output: ") + (e != 0 ? std::strerror(e) : "write error"));
}

int runAbout(const Options& o) {
    HostSession s;
    if (!openHost(o.host, SetUp::Global, &s)) return 1;
    PF_Err err = 0;
    std::string text = fromShiftJis(s.host->about(&err));
    if (err != 0) return failWith(1, "the effect's About failed (error " + std::to_string(err) + ")");
    // The hosts break lines at carriage returns.
    for (char& c : text)
        if (c == '\r') c = '\n';
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fputs(text.c_str(), stdout);
    return finishOutput();
}

int runParams(const Options& o) {
    HostSession s;
    if (!openHost(o.host, SetUp::GlobalAndParams, &s)) return 1;
    int index = 0;
    for (const ohost::DeclaredParam& p : s.host->params()) {
        const PF_ParamDef& d = p.def;
        if (d.param_type == PF_Param_LAYER) continue;
        ++index;
        const std::string label = fromShiftJis(p.name);
        const std::string flags = (d.flags & PF_ParamFlag_SUPERVISE) ? ", supervised" : "";
        if (d.param_type == PF_Param_FIX_SLIDER) {
            const PF_FixedSliderDef& f = d.u.fd;
            std::printf("%d %s: slider, id %d%s\n    valid %s to %s, slider %s to %s, default %s, precision %d\n", index,
                        label.c_str(), d.uu.id, flags.c_str(), fixed(f.valid_min).c_str(), fixed(f.valid_max).c_str(),
                        fixed(f.slider_min).c_str(), fixed(f.slider_max).c_str(), fixed(f.dephault).c_str(),
                        f.precision);
        } else if (d.param_type == PF_Param_POPUP) {
            const PF_PopupDef& pd = d.u.pd;
            const std::string choices = fromShiftJis(p.choices);
            std::printf("%d %s: popup, id %d%s\n    %d choices: %s\n    default %d (%s)\n", index, label.c_str(),
                        d.uu.id, flags.c_str(), pd.num_choices, choices.c_str(), pd.dephault,
                        choice(choices, pd.dephault).c_str());
        } else {
            std::printf("%d %s: parameter type %d, id %d%s\n", index, label.c_str(), d.param_type, d.uu.id,
                        flags.c_str());
        }
    }
    return finishOutput();
}

}  // namespace ocli
