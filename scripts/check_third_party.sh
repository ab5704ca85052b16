#!/usr/bin/env bash
# Fails when a shared library that one of the given binaries links (a NEEDED entry of
# its dynamic section) belongs to a Debian package that THIRD-PARTY.md does not name in
# backquotes, such as `libsdl2-2.0-0`.
#   scripts/check_third_party.sh THIRD-PARTY.md BINARY...
set -euo pipefail
list=$1
shift
[ -f "$list" ] || { echo "check_third_party: no $list" >&2; exit 2; }

# binary, NEEDED name and the file ldd resolves it to, one line each.
links=$(for binary in "$@"; do
  resolved=$(ldd "$binary")
  readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r library; do
    path=$(awk -v name="$library" '$1 == name && $3 ~ /^\// { print $3; exit }' <<<"$resolved")
    echo "$binary $library ${path:--}"
  done
done)

# candidates <path>: the names dpkg may know the file by on a merged /usr.
candidates() { printf '%s\n' "$1" "$(realpath "$1")" "/usr$1" "${1#/usr}"; }

# One dpkg query for every file: "package[:arch][, other]: path" lines.
mapfile -t names < <(awk '$3 != "-" { print $3 }' <<<"$links" | sort -u | while read -r path; do candidates "$path"; done | sort -u)
owners=$(dpkg -S "${names[@]}" 2>/dev/null || true)

missing=0
while read -r binary library path; do
  package=""
  if [ "$path" != - ]; then
    for candidate in $(candidates "$path"); do
      package=$(awk -v file="$candidate" '{ split($0, parts, ": "); if (parts[2] == file) { sub(/[:,].*/, "", parts[1]); print parts[1]; exit } }' <<<"$owners")
      [ -n "$package" ] && break
    done
  fi
  if [ "$path" = - ]; then
    echo "check_third_party: $binary: $library does not resolve" >&2
    missing=1
  elif [ -z "$package" ]; then
    echo "check_third_party: $binary: $library ($path) belongs to no Debian package" >&2
    missing=1
  elif ! grep -qF "\`$package\`" "$list"; then
    echo "check_third_party: $binary links $library of $package, which $list does not name" >&2
    missing=1
  fi
done <<<"$links"
exit "$missing"
