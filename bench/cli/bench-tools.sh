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

# The build folder holding orvane and Orvane.so: $1, else build/ beside the sources.
bench_build() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    BUILD=${1:-$root/build}
    ROOT=$root
    if [ ! -x "$BUILD/orvane" ] || [ ! -f "$BUILD/Orvane.so" ]; then
        echo "no orvane / Orvane.so in $BUILD: build them first (cmake --build $BUILD --target orvane)" >&2
        exit 2
    fi
}

# ImageMagick's own convert (/usr/local/bin may hold a stand-in of the same name).
IM_CONVERT=/usr/bin/convert
