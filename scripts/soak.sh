#!/usr/bin/env bash
# Mixed hostile traffic against a fieldlark-backend for a while, by hand (not part of the tests):
# oversized and chunked bodies, conflicting lengths, slow header senders, made-up login names and
# SMS guesses, analytics bombs, crash-report floods and control listings, from several clients at
# once. Prints the back-end's resident memory and thread count every 30 s while it runs, and for
# a minute after the traffic stops, so the curve shows whether it levels off and falls back.
#
#   scripts/soak.sh [minutes] [path/to/fieldlark-backend]     (default: 10 minutes, build/debug)
set -euo pipefail

minutes=${1:-10}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program=${2:-$root/build/debug/backend/fieldlark-backend}
[[ -x $program ]] || { echo "no back-end at $program (build it first)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

work=$(mktemp -d)
pids=()
backend_pid=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n $backend_pid ]]; then kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Every port free, so that the soak runs beside anything else on this machine.
ports=()
for flag in delivery gateway field-tools update update-tls push control account account-tls monitor \
  retailer-pages analytics-strategy analytics-data natter-stats natter-open-tls kw-open kw-open-tls; do
  ports+=("--$flag-port" 0)
done
# In a sanitized build, leaks are reported at the back-end's end (in its error log).
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0} "$program" --data-dir "$work/data" "${ports[@]}" >"$work/out" 2>"$work/err" &
backend_pid=$!
for _ in $(seq 600); do grep -q '^ready' "$work/out" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/out" || { echo "the back-end did not start:" >&2; cat "$work/err" >&2; exit 1; }
port() { grep "^$1 " "$work/out" | sed -E 's#.*127\.0\.0\.1:([0-9]+).*#\1#' | head -1; }
delivery=$(port delivery); control=$(port control); fieldtools=$(grep '^field tools' "$work/out" | sed -E 's#.*:([0-9]+)/.*#\1#')
account=$(port account); analytics=$(grep '^analytics' "$work/out" | sed -E 's#.*127\.0\.0\.1:([0-9]+)/m/log/v1 \(data\).*#\1#')
pages=$(port pages)

end=$(( $(date +%s) + minutes * 60 ))
running() { (( $(date +%s) < end )); }

# Bodies made once: 2.5 MiB of form text sent chunked, and an analytics upload of millions of
# empty events (small once gzipped).
head -c $((2560 * 1024)) /dev/zero | tr '\0' 'a' >"$work/big"
python3 - "$work/bomb" <<'PY'
import base64, gzip, sys
std = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
# The analytics library's alphabet is a permutation of the standard one.
lib = "PQRSTUVWXYZABCDEFGHIJKLMNOpqrstuvwxyzabcdefghijklmno5678901234+/"
body = gzip.compress(('{"clt":"app","data":[{}' + ',{}' * 5600000 + ']}').encode())
text = base64.b64encode(body).decode().translate(str.maketrans(std, lib))
open(sys.argv[1], "w").write(text)
PY

chunked_bodies() {
  while running; do
    for p in "$delivery" "$fieldtools" "$account" "$analytics"; do
      curl -s -o /dev/null -H 'Transfer-Encoding: chunked' -H 'Content-Type: application/x-www-form-urlencoded' \
        --data-binary @"$work/big" "http://127.0.0.1:$p/pzt/getPersonInfo" || true
    done
  done
}
bad_lengths() {
  while running; do
    printf 'POST /pzt/index HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef' \
      | timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$delivery; cat >&3; head -c 200 <&3 >/dev/null" 2>/dev/null || true
    printf 'POST /pzt/index HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n' \
      | timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$delivery; cat >&3; head -c 200 <&3 >/dev/null" 2>/dev/null || true
  done
}
slow_headers() {
  while running; do
    for _ in $(seq 16); do
      timeout 20 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1; for i in \$(seq 20); do printf 'X' >&3 || exit; sleep 4; done" \
        2>/dev/null &
    done
    wait
  done
}
login_guesses() {
  local long
  long=$(head -c 60000 /dev/zero | tr '\0' 'n')
  while running; do
    # Made-up account names and SMS guesses, as raw bodies (refused, but each once kept a record).
    curl -s -o /dev/null --data-binary "$RANDOM$RANDOM$long" "http://127.0.0.1:$account/applogin_v2" || true
    curl -s -o /dev/null "http://127.0.0.1:$pages/mobile/jump?kpmpkey=$RANDOM&to=http://evil.example/$long" || true
  done
}
uploads() {
  local i=0
  while running; do
    i=$((i + 1))
    curl -s -o /dev/null --data-binary @"$work/bomb" "http://127.0.0.1:$analytics/m/log/v1" || true
    curl -s -o /dev/null --data-binary "&totalexceptionMsg=boom&deviceId=device-$((i % 500))&exceptionMsg=$(head -c 20000 /dev/zero | tr '\0' 'e')" \
      "http://127.0.0.1:$fieldtools/crash/ios/handleException" || true
    curl -s -o /dev/null "http://127.0.0.1:$control/control/crashes" || true
  done
}

chunked_bodies & pids+=($!)
chunked_bodies & pids+=($!)
bad_lengths & pids+=($!)
slow_headers "$delivery" & pids+=($!)
slow_headers "$account" & pids+=($!)
login_guesses & pids+=($!)
login_guesses & pids+=($!)
uploads & pids+=($!)
uploads & pids+=($!)

sample() {
  local rss threads answered
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$backend_pid/status")
  threads=$(ls "/proc/$backend_pid/task" | wc -l)
  answered=$(curl -s -o /dev/null -w '%{http_code}' -m 10 "http://127.0.0.1:$control/control/health" || true)
  printf '%s  %5d s  rss %7.1f MB  threads %4d  health %s\n' "$1" $(( $(date +%s) - start )) \
    "$(awk -v k="$rss" 'BEGIN {print k / 1024}')" "$threads" "$answered"
}
start=$(date +%s)
sample "start "
while running; do
  sleep 30
  kill -0 "$backend_pid" 2>/dev/null || { echo "the back-end ended:" >&2; tail -20 "$work/err" >&2; exit 1; }
  sample "load  "
done
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
wait "${pids[@]}" 2>/dev/null || true
for _ in 1 2; do
  sleep 30
  sample "after "
done
