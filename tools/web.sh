#!/usr/bin/env bash
# Builds tiledit for the browser with Debian's emscripten, offline, into a
# folder of static files that any web server can serve:
#
#   tools/web.sh [build folder]        (default build-web)
#   cd build-web/site && python3 -m http.server
#
# The page is build-web/site/tiledit.html (docs/web.md). The sources are the
# libraries' own lists in their CMakeLists.txt; the browser backend and its
# start-up (platform/web/) take the place of the window and the terminal.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-build-web}" && cd "${1:-build-web}" && pwd)
jobs=${JOBS:-$(nproc)}
command -v em++ >/dev/null || { echo "web.sh: em++ not found (Debian package emscripten)" >&2; exit 1; }

# Debian's emscripten: its optimizer needs acorn from node-acorn, and its
# cache must be writable (a tree of links to the installed one).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
system_cache=$(em-config CACHE 2>/dev/null || echo /usr/share/emscripten/cache)
export EM_CACHE="$out/emcache"
if [ ! -d "$EM_CACHE" ]; then
  cp -rs "$system_cache" "$EM_CACHE.part" && mv "$EM_CACHE.part" "$EM_CACHE"
fi

# The font file and the same bytes built in, by the native font compiler.
mkdir -p "$out/obj" "$out/generated" "$out/seed" "$out/site"
if [ ! -x "$out/mkfont" ] || [ "$here/tools/mkfont.cpp" -nt "$out/mkfont" ]; then
  c++ -std=c++20 -O1 -o "$out/mkfont" "$here/tools/mkfont.cpp"
fi
"$out/mkfont" "$here/screen/font.txt" "$out/seed/KW7X9.Fnt" "$out/generated/builtin_font.cpp"
cp "$here/samples/demo.set" "$out/seed/demo.set"
# The programs' version header, as CMake configures it, from the project's version.
version=$(sed -n 's/^project(tiledit VERSION \([^ )]*\).*/\1/p' "$here/CMakeLists.txt")
mkdir -p "$out/generated/platform/host"
sed "s/@PROJECT_VERSION@/$version/" "$here/platform/host/version.h.in" > "$out/generated/version.h.new"
if cmp -s "$out/generated/version.h.new" "$out/generated/platform/host/version.h"; then
  rm "$out/generated/version.h.new"
else
  mv "$out/generated/version.h.new" "$out/generated/platform/host/version.h"
fi

# The files of add_library(NAME ...) in a CMakeLists.txt, as paths from the top.
lib_sources() {
  awk -v name="$2" -v dir="$(dirname "$1")" '
    $0 ~ "add_library\\(" name " " { on = 1; sub(".*add_library\\(" name " (STATIC|OBJECT)?", "") }
    on { line = $0; done = (line ~ /\)/); sub(/\).*/, "", line)
         n = split(line, w, " ")
         for (i = 1; i <= n; i++) if (w[i] !~ /^\$/ && w[i] != "STATIC") print dir "/" w[i]
         if (done) on = 0 }' "$here/$1"
}
sources=(
  $(cd "$here" && lib_sources platform/CMakeLists.txt platform)
  $(cd "$here" && lib_sources tileset/CMakeLists.txt tileset)
  $(cd "$here" && lib_sources screen/CMakeLists.txt screen)
  $(cd "$here" && lib_sources tileops/CMakeLists.txt tileops)
  $(cd "$here" && lib_sources editor/CMakeLists.txt editor)
  $(cd "$here" && lib_sources palettefile/CMakeLists.txt palettefile)
  editor/main.cpp
  $(cd "$here" && lib_sources platform/CMakeLists.txt placement)
  platform/web/boot.cpp platform/web/page_keys.cpp platform/web/web_backend.cpp platform/web/nopng.cpp
  platform/web/compat/web_compat.cpp
)

# The program ends by an exception (pc::ProgramEnd), so exceptions are on.
flags=(-std=c++20 -Oz -fexceptions -DNDEBUG -Wall -Wextra -I"$here" -I"$out/generated" -isystem "$here/platform/web/compat"
       -include "$here/platform/web/compat/web_compat.h")
stale() {  # object: missing, or older than a file it was made from
  [ -f "$1" ] && [ -f "$1.d" ] || return 0
  local dep
  for dep in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$1.d"); do [ "$dep" -nt "$1" ] && return 0; done
  return 1
}
objects=()
todo=()
for source in "${sources[@]}" "$out/generated/builtin_font.cpp"; do
  case "$source" in /*) path=$source ;; *) path=$here/$source ;; esac
  object="$out/obj/$(echo "${source#"$out/"}" | tr / _).o"
  objects+=("$object")
  if stale "$object" || [ "$path" -nt "$object" ]; then todo+=("$path" "$object"); fi
done
if [ ${#todo[@]} -gt 0 ]; then
  printf '%s\n' "${todo[@]}" | FLAGS="${flags[*]}" xargs -n 2 -P "$jobs" bash -c \
    'em++ $FLAGS -MMD -MF "$1.d" -c "$0" -o "$1"'
fi

# The program's waits yield to the page (Asyncify); the folder is the
# browser's storage (IDBFS); the sample set and the font come in tiledit.data.
em++ "${flags[@]}" "${objects[@]}" -o "$out/site/tiledit.html" \
  --closure=0 -sMINIFY_HTML=0 -sENVIRONMENT=web -sASYNCIFY -sFORCE_FILESYSTEM=1 -lidbfs.js \
  -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS=_main,_malloc -sEXPORTED_RUNTIME_METHODS=FS,ccall,allocateUTF8 \
  --shell-file "$here/platform/web/page/tiledit.html" --pre-js "$here/platform/web/page/tiledit.js" \
  --preload-file "$out/seed@/seed"
echo "web.sh: $out/site: $(du -cb "$out"/site/tiledit.* | tail -1 | cut -f1) bytes"
