#!/bin/sh
# Every include between the library's layers goes downward (src/README.md):
# a file may include headers of its own folder and of the folders below.
# Prints each include that goes up or sideways and exits 1 if there is one.
src="${1:-$(dirname "$0")/../src}"
rank() {
  case "$1" in
    base) echo 0 ;; syntax) echo 1 ;; decode) echo 2 ;; loader) echo 3 ;;
    font | data) echo 4 ;; text) echo 5 ;; face) echo 6 ;; *) echo 99 ;;
  esac
}
bad=0
for f in "$src"/*/*.cpp "$src"/*/*.h; do
  from=$(basename "$(dirname "$f")")
  rf=$(rank "$from")
  for inc in $(sed -n 's/^#include "\([a-z]*\)\/.*"$/\1/p' "$f"); do
    ri=$(rank "$inc")
    if [ "$ri" -gt "$rf" ] || { [ "$ri" -eq "$rf" ] && [ "$inc" != "$from" ] && [ "$rf" != 4 ]; }; then
      echo "$f includes $inc/: upward"
      bad=1
    fi
  done
done
exit $bad
