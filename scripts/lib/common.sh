# Shared by the scripts in scripts/: packages, build folders, ccache.
# shellcheck shell=bash

HOLLVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# What building the plug-in needs from Debian 12.
HOLLVANE_BUILD_PACKAGES=(
    cmake g++ make pkg-config ccache
    juce-modules-source juce-tools
    libfftw3-dev libexpat1-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libfreetype-dev libasound2-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    fonts-inter
)

# Xvfb with openbox for the tests' display (scripts/lib/display.sh); x11-utils
# has the xprop and xdpyinfo that wait for it; the X test extension's library
# types and clicks as a user's hand does.
HOLLVANE_TEST_PACKAGES=(libgtest-dev xvfb xauth openbox x11-utils libxtst-dev python3)
HOLLVANE_BENCH_PACKAGES=(libbenchmark-dev)

# Installs whichever of the given packages are missing. Runs apt-get as root,
# through sudo when the caller is not root.
hollvane_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done

    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi

    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# HOLLVANE_JOBS caps the parallel jobs, for a machine shared with other builds.
hollvane_jobs() {
    if [ -n "${HOLLVANE_JOBS:-}" ]; then
        echo "$HOLLVANE_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}

# ccache only hits across build folders when paths are made relative.
export CCACHE_BASEDIR="$HOLLVANE_ROOT"
export CCACHE_NOHASHDIR=true

# Configures and builds one build folder: hollvane_cmake_build <folder> <build type> [cmake args...]
hollvane_cmake_build() {
    local folder="$1" type="$2"
    shift 2
    cmake -S "$HOLLVANE_ROOT" -B "$HOLLVANE_ROOT/build/$folder" -DCMAKE_BUILD_TYPE="$type" "$@"
    cmake --build "$HOLLVANE_ROOT/build/$folder" -j "$(hollvane_jobs)"
}
