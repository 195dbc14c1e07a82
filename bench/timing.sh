# Shared by the benchmark scripts: sourced, not run.

# Best wall time of ${runs:-5} runs of a command, in milliseconds.
best_ms() {
  local best=999999999
  for _ in $(seq "${runs:-5}"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
