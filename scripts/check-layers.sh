#!/usr/bin/env bash
# Fails when a lower layer includes a higher one. Reads the `#include "..."` lines of the sources
# and checks each against the rules below; prints file:line and the include for every breach.
# Plain bash, grep and sed: CI machines may have nothing more. Checks the tree it sits in, or the
# one named as its argument.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The terrain folders: they sit on world/core and under meshing, simulation and streaming.
terrain="src/world/seeds src/world/climate src/world/gen src/world/relief src/world/caves src/world/hell src/world/biomes src/world/trees src/world/water src/world/towns src/world/planets"

# The terrain stages in the order they run: a stage reads only the stages before it, and only
# assembly (world/gen) reads the finished column; a stage that looks at its neighbours' finished
# columns is handed a sampler by assembly. The seeds folder sits under all of them, and on it the
# climate folder: the biome record and catalogues, the island plan and the regional layouts.
relief=src/world/relief water=src/world/water biomes=src/world/biomes caves=src/world/caves
late="src/world/hell src/world/trees src/world/towns src/world/planets"

# The game's layers. At the bottom the plain records (records), then the core every system may use
# (events and queries) and the destruction of blocks; in the middle one folder a system, each
# reaching the others only through the core; at the top the files that assemble them (the Game,
# the tick table, the snapshot, the new game).
# The top's sub-folder (the game's probes) belongs to the top.
game_top_folders="src/game/probes"
game_systems=$(find src/game -mindepth 1 -maxdepth 1 -type d | sort | grep -vxF -e src/game/records -e src/game/core \
  -e src/game/destruction $(printf -- '-e %s ' $game_top_folders) | tr '\n' ' ')
game_top="$(find src/game -maxdepth 1 -name '*.h' | sort | tr '\n' ' ')$game_top_folders"
# One rule a system: it never includes another system or the assembly.
game_system_rules=""
for system in $game_systems; do
  others=$(printf '%s\n' $game_systems | grep -vxF "$system" | tr '\n' ' ')
  game_system_rules+="$system never $others $game_top"$'\n'
done
# A game library's tests (tests/game/<library>) keep the library's rule; the assembly's tests sit at
# tests/game's top.
game_test_rules=$(printf '%s' "$game_system_rules" | sed -E 's@^src/game/@tests/game/@')

# The shell (the application, the screens, the probes, the save) sees a system through its view,
# <system>/<system>_view.h, the one header of a system it includes.
shell="src/app src/ui src/probe src/save"

# The World's inside is for the world's own code (and tests): every other area reads it through
# the World and the free functions of world/stream.
world_inside=src/world/stream/world_state.h
outside_world="$(find src -mindepth 1 -maxdepth 1 -type d ! -name world | sort | tr '\n' ' ') tools bench"

# One rule a line: the folders it is about, then "only" (files there may include nothing outside
# the folders named after it), "never" (they may include nothing inside them) or "through" (of each
# folder named after it they may include only its view, the folder's name and `_view.h`). Paths are
# from the repository root; a folder covers everything below it.
# The models read the texture painter (src/gpu/texgen, below the renderer) and rendu's BC7 decoder:
# the tree bake colours its far levels from the material pages it paints and decodes.
rules="
src/base                     only   src/base
src/platform                 only   src/base src/platform
src/cosmetics                only   src/base src/cosmetics
src/world/core               only   src/base src/world/core
src/models                   only   src/base src/world/core src/gpu/texgen rendu src/models
src/world/seeds              only   src/base src/world/seeds
src/world/climate            only   src/base src/world/core src/world/seeds src/world/climate
$relief                      never  $water $biomes $caves $late src/world/gen
$water                       never  $biomes $caves $late src/world/gen
$biomes                      never  $caves $late src/world/gen
$caves                       never  $late src/world/gen
$late                        never  src/world/gen
$terrain                     never  src/world/mesh src/world/sim src/world/stream
src/world/sim                never  src/world/stream
src/world/mesh               never  src/world/stream
src/world/far src/world/lod  never  src/world/stream
src/world                    never  src/gpu src/app src/diag
src/gpu                      never  src/app src/ui
src/ui                       never  src/app
src/launcher                 never  src/app src/game src/world src/gpu src/save
src/world src/sky            never  src/save
src/save                     never  src/app src/gpu
src/game                     never  src/save
src/game/records             never  src/game/core src/game/destruction $game_systems $game_top
src/game/core src/game/destruction never $game_systems $game_top
$game_system_rules
tests/game/records           never  src/game/core src/game/destruction $game_systems $game_top
tests/game/core tests/game/destruction never $game_systems $game_top
$game_test_rules
$shell                       through $game_systems
rendu                        only   rendu
src                          never  tools tests bench
$outside_world               never  $world_inside
tools                        never  tests bench
"

# Where a quoted include is looked for, after the including file's own folder (as the build's
# include paths give it). An include found nowhere is generated at build time and not checked.
roots=(src . tools)

scanned=(src rendu tools tests bench)

# Folds "." and ".." out of a relative path, into $normalised.
normalise() {
  local IFS=/ part out=()
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..) [ ${#out[@]} -gt 0 ] && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  normalised="${out[*]}"
}

# True when path $1 is folder $2 or lies below it.
under() { [ "$1" = "$2" ] || [ "${1#"$2"/}" != "$1" ]; }

# True when path $1 lies in any of the folders $2 (a space-separated list).
in_any() {
  local dir
  for dir in $2; do under "$1" "$dir" && return 0; done
  return 1
}

# The rules as three arrays: from, kind, to.
from=() kind=() to=()
while read -r line; do
  [ -z "$line" ] && continue
  case "$line" in
    *" only "*) sep=only ;;
    *" never "*) sep=never ;;
    *" through "*) sep=through ;;
    *) echo "check-layers: a rule without only, never or through: $line" >&2; exit 2 ;;
  esac
  read -ra left <<<"${line%% "$sep" *}"
  read -ra right <<<"${line#* "$sep" }"
  from+=("${left[*]}") kind+=("$sep") to+=("${right[*]}")
done <<<"$rules"

breaches=0
while IFS= read -r hit; do
  file=${hit%%:*} rest=${hit#*:}
  lineno=${rest%%:*} text=${rest#*:}
  inc=${text#*\"} inc=${inc%%\"*}
  target=""
  for base in "${file%/*}" "${roots[@]}"; do
    normalise "$base/$inc"
    if [ -f "$normalised" ]; then target=$normalised; break; fi
  done
  [ -z "$target" ] && continue
  for i in "${!from[@]}"; do
    layer=""
    for dir in ${from[$i]}; do under "$file" "$dir" && layer=$dir; done
    [ -z "$layer" ] && continue
    if [ "${kind[$i]}" = only ]; then
      in_any "$target" "${to[$i]}" && continue
      why="may include only ${to[$i]}"
    elif [ "${kind[$i]}" = through ]; then
      seen=""
      for dir in ${to[$i]}; do
        under "$target" "$dir" && [ "$target" != "$dir/${dir##*/}_view.h" ] && seen=$dir
      done
      [ -z "$seen" ] && continue
      why="may include of $seen only its view, $seen/${seen##*/}_view.h"
    else
      in_any "$target" "${to[$i]}" || continue
      why="may never include ${to[$i]}"
    fi
    echo "$file:$lineno: #include \"$inc\" ($target): $layer $why"
    breaches=$((breaches + 1))
  done
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' \
  --include='*.inc' "${scanned[@]}" | sort -t: -k1,1 -k2,2n)

# The environment is read in one place, the switches' table of src/base: everywhere else asks it
# (rendu stands apart from src/ and reads its own).
while IFS= read -r hit; do
  echo "$hit: reads the environment outside src/base (add a row to src/base/switches.cpp)"
  breaches=$((breaches + 1))
done < <(grep -rnE '(\bgetenv|secure_getenv|\benv_now|\benv_once|\benv_is)[[:space:]]*\(' \
  --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' --include='*.inc' \
  src tools bench | grep -v '^src/base/' | grep -vE ':[[:space:]]*//' || true)

if [ "$breaches" -gt 0 ]; then
  echo "check-layers: $breaches breach(es): an include reaching up a layer or past a system's view," \
    "or a raw environment read" >&2
  exit 1
fi
echo "check-layers: no include reaches up a layer"
