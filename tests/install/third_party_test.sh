# The licence check: THIRD-PARTY.md names the package of every library the three
# programs link, and the check fails when one of them is missing from the list.
# Usage: bash third_party_test.sh <repository root> <binary>...
set -euo pipefail
repo=$1
shift
check=$repo/scripts/check_third_party.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/kvarel-third-party-XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$check" "$repo/THIRD-PARTY.md" "$@" || { echo "FAIL: THIRD-PARTY.md misses a linked library" >&2; exit 1; }

# Each case: a package whose entry is taken out, and the library the check must name.
while read -r package library; do
  sed "s/\`$package\`/$package/g" "$repo/THIRD-PARTY.md" >"$work/list.md"
  if bash "$check" "$work/list.md" "$@" 2>"$work/err"; then
    echo "FAIL: the check passed without an entry for $package" >&2
    exit 1
  fi
  grep -q "links $library of $package" "$work/err" || { echo "FAIL: no line names $library:" >&2; cat "$work/err" >&2; exit 1; }
done <<'CASES'
libsdl2-2.0-0 libSDL2-2.0.so.0
libavcodec59 libavcodec.so.59
libgdal32 libgdal.so.32
libc6 libc.so.6
libstdc++6 libstdc++.so.6
CASES
echo "the check names every linked library and fails without one"
