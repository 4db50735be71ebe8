#!/usr/bin/env bash
# Puts another sample diskette into the demo's drive A: by pointing demo/drive-a.img at it.
# Usage: scripts/demo-insert.sh N     (N = 1 to 5, the samples that scripts/demo.sh made)
#        scripts/demo-insert.sh eject (an empty drive: the next read fails)
# Run it in a second terminal while diskcat waits at a prompt, then press C in diskcat.
set -euo pipefail

demo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/demo"
drive="$demo/drive-a.img"

if [ ! -d "$demo/samples" ]; then
  echo "demo-insert: no samples in $demo; start the demo first with: make demo" >&2
  exit 1
fi

case "${1:-}" in
  [1-5])
    target="samples/disk$1.img"
    ;;
  eject)
    target="samples/no-diskette"
    ;;
  *)
    echo "usage: $0 N   (N = 1 to 5)   or   $0 eject" >&2
    exit 2
    ;;
esac

# Relative target, so the link stays valid wherever the repository lies.
ln -sfn "$target" "$drive"
if [ "$1" = eject ]; then
  echo "Drive A: is now empty."
else
  echo "Drive A: now holds sample $1 ($(cat "$demo/samples/disk$1.about"))."
fi
