#!/usr/bin/env bash
# The layering rule, checked: each folder may include only the folders its row names (and itself).
# screens -> app core -> libraries -> platform -> base; the back-end stands on the login library's
# codec and base/ alone; base/ sits below everything and includes nothing of ours, so every folder
# may use it; the simulator may include anything but the tests, the benchmarks and the harness; tests/ and
# bench/ anything. Fails naming each include that breaks the rule, as file:line.
#
#   scripts/check-layers.sh [root]      (root: the tree to check, by default this checkout)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

# folder (most specific first) | folders it may include besides itself
rules=(
  "base/|"
  "platform/|base/"
  "counterparts/|platform/ base/"
  "login/codec/|base/"
  "login/|login/codec/ platform/ base/"
  "QHMA/|platform/ base/"
  "natter/|platform/ base/"
  "src/|platform/ base/"
  "backend/|login/codec/ base/"
  "Common/|login/ QHMA/ natter/ src/ platform/ base/"
  "modules/promoter/|Common/ login/ QHMA/ natter/ src/ platform/ base/"
  "modules/tasks/|modules/promoter/ Common/ login/ QHMA/ natter/ src/ platform/ base/"
  "app/|modules/ Common/ login/ QHMA/ natter/ src/ platform/ base/"
  "harness/|login/ QHMA/ natter/ src/ platform/ backend/ base/"
  "sim/|app/ modules/ Common/ login/ QHMA/ natter/ src/ platform/ backend/ counterparts/ base/"
  "tests/|*"
  "bench/|*"
)

# One awk pass over every quoted include that names a folder: file:line:text lines from grep.
broken=0
folders=()
for f in base platform counterparts login QHMA natter src backend Common modules app harness sim; do
  [[ -d $f ]] && folders+=("$f")
done
{ ((${#folders[@]})) && grep -rnE --include='*.h' --include='*.cpp' --include='*.hpp' --include='*.in' \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' "${folders[@]}" || true; } |
  awk -v rules="$(printf '%s\n' "${rules[@]}")" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (lines[i] == "") continue
        split(lines[i], parts, "|")
        folder[++count] = parts[1]
        allowed[parts[1]] = parts[2]
      }
    }
    function folderOf(path,    i) {
      for (i = 1; i <= count; i++)
        if (index(path, folder[i]) == 1) return folder[i]
      return ""
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      from = folderOf(file); to = folderOf(target)
      # An include that names no folder of the table (a file beside the includer, a library'"'"'s
      # own header) is not the table'"'"'s business.
      if (from == "" || to == "" || from == to || allowed[from] == "*") next
      ok = 0
      m = split(allowed[from], may, " ")
      for (j = 1; j <= m; j++)
        if (index(to, may[j]) == 1) { ok = 1; break }
      if (!ok) {
        f = from; sub(/\/$/, "", f); t = to; sub(/\/$/, "", t)
        printf "%s:%s: %s may not include %s (%s is not below it)\n", file, line, f, target, t
        bad = 1
      }
    }
    END { exit bad }' >&2 || broken=1

if ((broken)); then
  echo "check-layers: includes that run against the layering rule (see the table in $0)" >&2
  exit 1
fi
echo "check-layers: every include follows the layering rule"
