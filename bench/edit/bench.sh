#!/usr/bin/env bash
# The editor on a 3840 x 2160 capture with 200 marks: a pointer move while drawing until it is
# painted, burning the marks in, and the memory that takes, each beside its anchor and goal.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen
"${GLANZER_BIN_DIR:?}/bench/edit/bench_edit"
