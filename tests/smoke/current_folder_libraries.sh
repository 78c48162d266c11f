#!/usr/bin/env bash
# Starts the program from a folder holding a library named like one it needs: the program must
# take the system's, answer and end as usual.
#
#   current_folder_libraries.sh PROGRAM FOLDER_WITH_PLANTED_LIBRARY
set -euo pipefail
program=$1
folder=$2

status=0
output=$(cd "$folder" && "$program" --version 2>&1) || status=$?
if [[ $status -ne 0 || ! $output =~ ^velnora\ [0-9.]+$ ]]; then
    echo "started from $folder, the program ended with status $status and said:" >&2
    echo "$output" >&2
    exit 1
fi
echo "$output"
