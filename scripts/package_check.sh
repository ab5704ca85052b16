#!/usr/bin/env bash
# The Debian package as CI checks it: cpack makes kvarel_VERSION_amd64.deb from a built
# tree, lintian finds no error in it, and the package's viewer, installed, shows its
# first frame from an empty folder on a virtual display. As root the package is
# installed with dpkg -i and removed again at the end (unless a kvarel package was
# installed before, which is left alone); otherwise, and then, it is unpacked into a
# scratch root with dpkg -x.
#   scripts/package_check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
started=$SECONDS

(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/package/kvarel_${version}_amd64.deb"
[ -s "$deb" ] || { echo "package_check: no $deb" >&2; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends

lint=0
report=$(lintian --fail-on error "$deb" 2>&1) || lint=$?
echo "lintian: $(grep -v 'running with root privileges' <<<"$report" || echo "no errors or warnings")"
[ "$lint" -eq 0 ] || { echo "package_check: lintian found errors" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvarel-package-XXXXXX")
installed_here=false
cleanup() {
  if $installed_here; then dpkg -r kvarel >/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W kvarel >/dev/null 2>&1; then
  dpkg -i "$deb" >/dev/null
  installed_here=true
  kvarel=/usr/bin/kvarel
else
  dpkg -x "$deb" "$scratch/root"
  kvarel="$scratch/root/usr/bin/kvarel"
fi
"$kvarel" --version
bash tests/install/first_frame.sh "$kvarel" .
echo "package checked in $((SECONDS - started)) s"
