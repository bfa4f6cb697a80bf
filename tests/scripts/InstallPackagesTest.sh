#!/usr/bin/env bash
# Checks scripts/lib/common.sh's package install against a stand-in apt-get
# that behaves as apt-get does while another apt-get holds a lock: update
# gives up at once on a held lock of the package lists, and install gives up
# at once on a held dpkg lock unless DPkg::Lock::Timeout lets it wait.
#
#   InstallPackagesTest.sh <repository>
set -uo pipefail

repository="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/hollvane-install-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin"

# Every package counts as missing.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "unknown ok not-installed"
FAKE

cat >"$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE

# FAKE_LISTS_LOCKED: how many update attempts find the lists locked ("always"
# for all); FAKE_UPDATE_ERROR: another failure of update; FAKE_DPKG_LOCKED:
# another apt-get holds the dpkg lock for a while during install.
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
state="$FAKE_STATE"
lock_timeout=0
command=""
while [ $# -gt 0 ]; do
    case "$1" in
        -o) [[ "$2" == DPkg::Lock::Timeout=* ]] && lock_timeout="${2#DPkg::Lock::Timeout=}"; shift 2 ;;
        update|install) command="$1"; shift; break ;;
        *) shift ;;
    esac
done
echo "$command $*" >>"$state/calls"
case "$command" in
    update)
        tries=$(( $(cat "$state/update-tries" 2>/dev/null || echo 0) + 1 ))
        echo "$tries" >"$state/update-tries"
        if [ -n "${FAKE_UPDATE_ERROR:-}" ]; then
            echo "E: $FAKE_UPDATE_ERROR" >&2
            exit 100
        fi
        if [ "${FAKE_LISTS_LOCKED:-0}" = always ] || [ "$tries" -le "${FAKE_LISTS_LOCKED:-0}" ]; then
            echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
            echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
            exit 100
        fi
        ;;
    install)
        if [ -n "${FAKE_DPKG_LOCKED:-}" ] && ! [ "$lock_timeout" -gt 0 ] 2>/dev/null; then
            echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
            exit 100
        fi
        ;;
esac
exit 0
FAKE
chmod +x "$work/bin/"*

failures=0

# One case: name | environment | expected status (ok/fail) | the most seconds
# it may take | text its output must hold ("" for none) | whether install runs.
cases=(
    "lists locked for two attempts|FAKE_LISTS_LOCKED=2|ok|30|Waiting for another apt-get|yes"
    "dpkg lock held during install|FAKE_DPKG_LOCKED=1|ok|10||yes"
    "lists locked past the timeout|FAKE_LISTS_LOCKED=always HOLLVANE_APT_LOCK_TIMEOUT=4|fail|20|Could not get lock /var/lib/apt/lists/lock|no"
    "update failing for another reason|FAKE_UPDATE_ERROR=Release-file-missing|fail|2|Release-file-missing|no"
)

for case in "${cases[@]}"; do
    IFS='|' read -r name environment expected most text installs <<<"$case"
    state="$work/state-${name// /-}"
    mkdir -p "$state"
    read -r -a variables <<<"$environment"

    started=$SECONDS
    output="$(env -i PATH="$work/bin:$PATH" HOME="$work" FAKE_STATE="$state" "${variables[@]}" \
        bash -c 'set -euo pipefail; source "$1/scripts/lib/common.sh"; hollvane_install_packages hollvane-example-package' \
        _ "$repository" 2>&1)"
    status=$?
    took=$((SECONDS - started))

    fail() {
        echo "FAILED: $name: $1"
        echo "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    }

    if [ "$expected" = ok ] && [ "$status" -ne 0 ]; then
        fail "the install failed (status $status)"
    elif [ "$expected" = fail ] && [ "$status" -eq 0 ]; then
        fail "the install succeeded"
    fi
    if [ "$took" -gt "$most" ]; then
        fail "it took ${took} s, more than ${most} s"
    fi
    if [ -n "$text" ] && [[ "$output" != *"$text"* ]]; then
        fail "its output does not say \"$text\""
    fi
    if [ "$installs" = yes ] && ! grep -qx "install -y -qq --no-install-recommends hollvane-example-package" "$state/calls" 2>/dev/null; then
        fail "apt-get install did not run for the package"
    fi
    if [ "$installs" = no ] && grep -q "^install" "$state/calls" 2>/dev/null; then
        fail "apt-get install ran after update failed"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install: all cases passed"
