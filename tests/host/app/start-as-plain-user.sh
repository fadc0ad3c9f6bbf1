#!/usr/bin/env bash
# ProgramStartTest again as a plain user when the tests run as root (CI, a container): the
# program started from a fresh home by the unprivileged "nobody" keeps the web engine's
# sandbox wherever the machine lets it run, and must sign in and show a report page all the
# same. Run by a plain user, ProgramStartTest already is this case, so this one is skipped.
# Usage: start-as-plain-user.sh <hostapp_tests> <build folder>
set -euo pipefail
tests="$1"
build="$2"
skip=77

if [ "$(id -u)" -ne 0 ]; then
    echo "the tests run as a plain user already"
    exit "$skip"
fi
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "no setpriv or no user nobody to start the program as"
    exit "$skip"
fi
as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
if ! "${as_nobody[@]}" test -x "$build/bin/vendamo" -a -x "$tests"; then
    echo "nobody cannot reach the build folder $build"
    exit "$skip"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
chown "$(id -u nobody):$(id -g nobody)" "$home"
cd "$home"
HOME="$home" TMPDIR="$home" "${as_nobody[@]}" "$tests" --gtest_filter='ProgramStartTest.*'
