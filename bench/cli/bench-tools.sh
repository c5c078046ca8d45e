# Shared by the command-line benchmarks: installs what they need from Debian (only here, not in
# the project's install step) and finds the build.
#   bench_tools PACKAGE:COMMAND ...   installs each package whose command is missing
bench_tools() {
    local missing=()
    for pair in "$@"; do
        command -v "${pair#*:}" >/dev/null 2>&1 || missing+=("${pair%%:*}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ -z "$BENCH_APT_UPDATED" ]; then
        apt-get update -qq >/dev/null
        BENCH_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Stops the script with MESSAGE unless DIR holds orvane and Orvane.so.   bench_need DIR MESSAGE
bench_need() {
    if [ ! -x "$1/orvane" ] || [ ! -f "$1/Orvane.so" ]; then
        echo "$2" >&2
        exit 2
    fi
}

# The build folder holding orvane and Orvane.so: $1, else build/ beside the sources.
bench_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    BUILD=${1:-$root/build}
    ROOT=$root
    bench_need "$BUILD" "no orvane / Orvane.so in $BUILD: build them first (cmake --build $BUILD --target orvane)"
}

# ImageMagick's own convert (/usr/local/bin may hold a stand-in of the same name).
IM_CONVERT=/usr/bin/convert

# Wall seconds of one run of a command, its output discarded; a failed run stops the script.
bench_wall() {
    local t0=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    local t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}

# "median (least–most)" of the numbers on standard input, one a line, each as printf's $1.
bench_stats() {
    sort -g | awk -v f="$1" '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf f " (" f "–" f ")", m, v[1], v[NR] }'
}

# The load averages (1, 5, 15 minutes).
bench_load() { cut -d' ' -f1-3 /proc/loadavg; }

# A second build to run beside the first (REF=DIR), checked like bench_build's; REF_ENV="NAME=VALUE
# ..." is set for its runs only (with REF=BUILD_DIR: the same build under another environment,
# e.g. REF_ENV=GOMP_SPINCOUNT=300000 for the OpenMP runtime's default waiting). ref_env CMD...
# runs a command so.
bench_ref() {
    REF_BUILD=${REF:-}
    read -r -a REF_ENV_WORDS <<<"${REF_ENV:-}"
    [ -z "$REF_BUILD" ] && return 0
    bench_need "$REF_BUILD" "no orvane / Orvane.so in REF=$REF_BUILD"
}

ref_env() { env ${REF_ENV_WORDS[@]+"${REF_ENV_WORDS[@]}"} "$@"; }
