#!/usr/bin/env bash
# Usage: check_man_render.sh MAN_DIR
# Renders every compressed manual page of MAN_DIR with groff's man macros and all warnings on;
# fails when there is no page or when groff says anything at all.
set -euo pipefail
shopt -s nullglob
pages=("$1"/*.1.gz)
if [ ${#pages[@]} -eq 0 ]; then
  echo "no manual page in $1"
  exit 1
fi
status=0
for page in "${pages[@]}"; do
  said=$(zcat "$page" | groff -man -ww -z 2>&1) || status=1
  if [ -n "$said" ]; then
    echo "$page: $said"
    status=1
  fi
done
exit $status
