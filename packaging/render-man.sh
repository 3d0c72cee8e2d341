#!/bin/sh
# Renders a manual page from its scdoc source and compresses it as Debian
# wants manual pages: gzip at its best, without the file's name and time.
# Usage: render-man.sh PAGE.scd PAGE.gz
set -eu
scdoc <"$1" >"$2.roff"
gzip -9n <"$2.roff" >"$2"
rm -f "$2.roff"
