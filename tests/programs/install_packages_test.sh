#!/usr/bin/env bash
# tools/install-packages against a pretend package database: dpkg-query and
# apt-get on PATH are stand-ins that read and record, so nothing is
# installed. Checks that it calls no apt when nothing is missing, and that
# otherwise it updates once and installs exactly what is missing.
#   install_packages_test.sh INSTALL_PACKAGES
set -euo pipefail
script=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

# dpkg-query -W -f=... PACKAGE...: "installed NAME" for those in installed.txt.
cat >"$fake/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
for package in "${@:3}"; do
  if grep -qxF -- "$package" "$FAKE/installed.txt"; then echo "installed $package"
  else echo "dpkg-query: no packages found matching $package" >&2; fi
done
STANDIN
cat >"$fake/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/apt-calls.txt"
STANDIN
cat >"$fake/sudo" <<'STANDIN'
#!/usr/bin/env bash
echo "sudo" >>"$FAKE/apt-calls.txt"
exec "$@"
STANDIN
chmod +x "$fake/dpkg-query" "$fake/apt-get" "$fake/sudo"
export FAKE=$fake PATH="$fake:$PATH"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
every_package() { "$script" --print "$@"; }  # with nothing installed: the whole set

# The sets, read with nothing installed.
: >"$fake/installed.txt"
build_set=$(every_package build | paste -sd ' ')
[[ $build_set == *cmake* && $build_set == *g++* && $build_set == *libcli11-dev* ]] ||
  fail "the build set lacks a compiler, cmake or CLI11: $build_set"
tests_set=$(every_package tests | paste -sd ' ')
[[ $tests_set == *libgtest-dev* && $tests_set == *libical-dev* ]] ||
  fail "the tests set lacks GoogleTest or libical: $tests_set"

run() {  # installed, arguments... -> the apt calls, one a line, without apt's options
  tr ' ' '\n' <<<"$1" | sed '/^$/d' >"$fake/installed.txt"
  : >"$fake/apt-calls.txt"
  "$script" "${@:2}" </dev/null >/dev/null 2>&1
  # As root it calls apt-get itself, otherwise through sudo: either will do.
  sed -E '/^sudo$/d; s/^(-o [^ ]+ )?(-q )?//' "$fake/apt-calls.txt"
}

everything_but_cli11=$(tr ' ' '\n' <<<"$build_set" | grep -vx libcli11-dev | paste -sd ' ')
# Each row: the packages installed, the arguments, the apt calls expected
# (| between calls).
while IFS='	' read -r installed arguments expected; do
  # shellcheck disable=SC2086
  got=$(run "$installed" $arguments | paste -sd '|')
  [[ $got == "$expected" ]] ||
    fail "installed '$installed', arguments '$arguments': expected apt '$expected', got '$got'"
done <<ROWS
$build_set	build	
$build_set	--print build	
$everything_but_cli11	build	update|install -y libcli11-dev
$everything_but_cli11	--print build	
$everything_but_cli11 $tests_set	build tests	update|install -y libcli11-dev
$build_set	build tests	update|install -y $tests_set
ROWS

# --print lists what is missing and nothing else.
tr ' ' '\n' <<<"$everything_but_cli11" >"$fake/installed.txt"
printed=$("$script" --print build)
[[ $printed == libcli11-dev ]] || fail "--print build with only CLI11 missing printed: $printed"

# A set that does not exist is a usage error, and installs nothing.
: >"$fake/apt-calls.txt"
status=0
"$script" no-such-set >/dev/null 2>&1 || status=$?
((status == 1)) || fail "an unknown set ends with status $status, not 1"
[[ ! -s $fake/apt-calls.txt ]] || fail "an unknown set called apt: $(cat "$fake/apt-calls.txt")"

((failures == 0)) || exit 1
echo "install-packages installs what is missing, and only that"
