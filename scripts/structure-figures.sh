#!/usr/bin/env bash
# Prints the figures of the code's structure, one a line, so that a change to the layout can show
# them before and after: the game's glue functions, the shell's reach into the systems, folder
# sizes, duplicated blocks, mutable statics and raw environment reads. Reads the sources as text.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The game's systems: its folders but the records, the core and destruction (the layers below)
# and the top's own sub-folder (the game's probes).
systems=$(find src/game -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | grep -vxE 'records|core|destruction|probes' |
  paste -sd'|')
shell="src/app src/ui src/probe src/save"

glue_top=$(grep -hE '\bGame ?&' src/game/*.h | wc -l)
glue_out=$(grep -rhE --include=*.h '\bGame ?&' src | wc -l)
echo "Game& declarations in headers: $((glue_out - glue_top)) outside src/game's top, $glue_top in it"

# A system's view, <system>/<system>_view.h, is the one header of it the shell may include; every
# other header of a system's folder is inner.
reach=$(grep -rnE "^\s*#\s*include\s*\"game/($systems)/" $shell || true)
inner=$(printf '%s\n' "$reach" | grep -vE '"game/([a-z_]+)/\1_view\.h"' || true)
echo "shell includes of systems' inner headers: $(printf '%s' "$inner" | grep -c . || true)" \
  "in $(printf '%s' "$inner" | cut -d: -f1 | sort -u | grep -c . || true) files" \
  "($(printf '%s\n' "$reach" | grep -cE '"game/([a-z_]+)/\1_view\.h"' || true) of views)"

echo "largest folders (files directly inside):" \
  "$(find src -type d | while read -r d; do echo "$(find "$d" -maxdepth 1 -type f | wc -l) $d"; done |
    sort -rn | head -5 | awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1}')"
echo "src/game top files: $(find src/game -maxdepth 1 -type f ! -name CMakeLists.txt | wc -l)"

# Function-local and member statics that are not const, and namespace-scope variables that are not
# const (column 0): a text match, so a figure to compare, not a list to trust line by line.
statics=$({
  grep -rnE '^\s*((static|thread_local|inline)\s+)*(static|thread_local)\s' src --include=*.h --include=*.cpp |
    grep -vE 'static_assert|\bconstexpr\b|\bconsteval\b|(static|thread_local|inline)\s+(constinit\s+)?const\b' |
    grep -vE '^\S+:\s*((static|thread_local|inline|constinit)\s+)+[^=({]*\(' |
    grep -vE '^\S+:\s*(static|thread_local)\s+(struct|class|enum|union|void|using)\b' || true
  grep -rnE '^(inline\s+)?(thread_local\s+)?[A-Za-z_][A-Za-z0-9_:<>, *]*[ *&]+[a-z_][a-z0-9_]*(\[[^]]*\])*\s*(\{[^}]*\}|=[^;]*)?;\s*(//.*)?$' \
    src --include=*.h --include=*.cpp |
    grep -vE ':(static|const|constexpr|extern|using|typedef|return|namespace|friend|template|struct|class|enum|union|#|//|case|goto|delete|throw)\b' |
    grep -vE '\bconst\s+[a-z_][a-z0-9_]*(\[[^]]*\])*\s*(\{|=|;)|\bconstexpr\b' || true
} | sort -u)
echo "mutable statics: $(printf '%s\n' "$statics" | grep -c . || true)" \
  "($(printf '%s\n' "$statics" | grep -c thread_local || true) thread_local)"

raw=$(grep -rnE '(\bgetenv|secure_getenv|\benv_now|\benv_once|\benv_is)[[:space:]]*\(' \
  --include=*.h --include=*.cpp src tools bench | grep -v '^src/base/' | grep -vE ':[[:space:]]*//' || true)
echo "raw environment reads outside src/base: $(printf '%s' "$raw" | grep -c . || true) sites"

lines() { find "$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' -o -name '*.inc' -o -name CMakeLists.txt \) -exec cat {} + | wc -l; }
if command -v duplicates > /dev/null; then
  for tree in src src/game; do
    pairs=$( (cd "$tree" && duplicates --seconds 300 --most 1) | head -1 | awk '{print $1}')
    echo "duplicate pairs in $tree: $pairs, $(awk -v p="$pairs" -v l="$(lines "$tree")" 'BEGIN {printf "%.2f", 1000 * p / l}') per 1,000 lines"
  done
fi
