#!/usr/bin/env bash
# The rooms of src/ stand on each other in one order; a file includes only its own room
# and the rooms below it, so no circle of includes crosses the folders.
set -u
src="$2/src"
rooms=(platform engine archive sound graphics text shell)
rank() {
  local i
  for i in "${!rooms[@]}"; do [ "${rooms[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
status=0
for room in "${rooms[@]}"; do
  own=$(rank "$room")
  while IFS=: read -r file line include; do
    target=${include#*\"}
    target=${target%%/*}
    r=$(rank "$target")
    [ "$r" -lt 0 ] && continue
    if [ "$r" -gt "$own" ]; then
      echo "$file:$line: $room includes $target, a room above it"
      status=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s*"[a-z_]+/' "$src/$room" --include='*.cpp' --include='*.h' |
           sed -E 's/^([^:]+):([0-9]+):.*(#\s*include\s*"[^"]*").*/\1:\2:\3/')
done
[ -d "$src" ] || { echo "no $src"; exit 1; }
exit $status
