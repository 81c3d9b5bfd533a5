#!/bin/sh
# Writes the twin text of a haxe case: the lines node prints for its JavaScript, or the lines its
# Python model prints. A twin that fails stops the build (a broken twin checks nothing) and
# leaves no half-written text behind.
#   twin_text.sh PROGRAM SCRIPT OUT
set -eu
"$1" "$2" > "$3.part"
mv "$3.part" "$3"
