# The man pages: one for each program, made from its --help, naming every option
# that --help lists.
# Usage: bash man_pages_test.sh <man folder> <binary>...
set -euo pipefail
folder=$1
shift
for binary in "$@"; do
  program=$(basename "$binary")
  page="$folder/$program.1.gz"
  [ -s "$page" ] || { echo "FAIL: no man page $page" >&2; exit 1; }
  # In roff a hyphen is \- and fonts switch with \fB ... \fR.
  text=$(zcat "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g')
  options=$("$binary" --help 2>&1 | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
  [ -n "$options" ] || { echo "FAIL: $program --help lists no option" >&2; exit 1; }
  for option in $options; do
    grep -qF -- "$option" <<<"$text" || { echo "FAIL: $page does not mention $option" >&2; exit 1; }
  done
  grep -qF "$program $("$binary" --version | awk '{print $2}')" <<<"$text" ||
    { echo "FAIL: $page does not give the version" >&2; exit 1; }
  echo "$program: $(wc -w <<<"$options") options, all in the man page"
done
