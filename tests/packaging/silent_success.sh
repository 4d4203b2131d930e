#!/usr/bin/env bash
# Usage: silent_success.sh COMMAND [ARGUMENT...]
# Runs the command; fails when it fails or prints anything (a validator's warnings and hints).
said=$("$@" 2>&1)
status=$?
if [ -n "$said" ]; then
  echo "$said"
  exit 1
fi
exit $status
