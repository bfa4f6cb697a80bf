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

# How long apt-get waits for another apt-get or dpkg to let go of the package
# lock before it gives up, in seconds.
HOLLVANE_APT_LOCK_TIMEOUT="${HOLLVANE_APT_LOCK_TIMEOUT:-1800}"

# Names a stage of a script as it starts.
hollvane_stage() {
    echo "==== $*"
}

# apt-get update, waiting while another apt-get holds the lock of the package
# lists: apt-get waits for the dpkg lock when DPkg::Lock::Timeout says so, but
# update gives up at once on the lists' own lock whatever that option says.
_hollvane_apt_update() {
    local deadline=$((SECONDS + HOLLVANE_APT_LOCK_TIMEOUT))
    local told=false output
    while true; do
        if output="$("$@" 2>&1)"; then
            [ -z "$output" ] || printf '%s\n' "$output"
            return 0
        fi
        if [[ "$output" != *"Could not get lock"* ]] || [ "$SECONDS" -ge "$deadline" ]; then
            printf '%s\n' "$output" >&2
            return 1
        fi
        if [ "$told" = false ]; then
            echo "Waiting for another apt-get to finish with the package lists..."
            told=true
        fi
        sleep 3
    done
}

# Installs whichever of the given packages are missing. Runs apt-get as root,
# through sudo when the caller is not root, and waits while another apt-get
# or dpkg holds the package lock.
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

    local apt_env=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive)
    local wait_for_lock=(-o "DPkg::Lock::Timeout=$HOLLVANE_APT_LOCK_TIMEOUT")

    echo "Installing: ${missing[*]}"
    # LC_ALL=C: the lock message is matched in English.
    _hollvane_apt_update "${apt_env[@]}" LC_ALL=C apt-get "${wait_for_lock[@]}" update -qq || return 1
    "${apt_env[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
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
