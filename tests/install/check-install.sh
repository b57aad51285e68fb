#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets there: each program answers
# --version with the release, each windowed program has a valid desktop entry and its icon, the
# command-line programs their manual pages, a saved Ostrel document is of the type that Ostrel's
# desktop entry opens, and ostrel-cli reads GIS files through the installed GIS module (and names
# that module when it is gone, rather than taking the build tree's); so does the Python module,
# imported from the installed tree, when OSTREL_CHECK_PYTHON names the interpreter to try it with.
#   check-install.sh BUILD_DIR VERSION PROGRAM...
set -euo pipefail
build=$1 version=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
status=0
fail() { echo "install: $*" >&2; status=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share

for program in "$@"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --version 2>&1) || fail "$program --version failed: $out"
  [ "$out" = "$program $version" ] || fail "$program --version says '$out', not '$program $version'"
  case $program in
    ostrel|placken)
      entry=$share/applications/$program.desktop
      if [ -f "$entry" ]; then
        desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
        grep -qx "Exec=$program %[fF]" "$entry" || fail "$entry does not start $program"
      else
        fail "no desktop entry $entry"
      fi
      [ -f "$share/icons/hicolor/scalable/apps/$program.svg" ] || fail "no icon for $program"
      ;;
    *)
      [ -f "$share/man/man1/$program.1" ] || fail "no manual page for $program"
      ;;
  esac
done

# Double-clicking a saved document: the MIME database built from the installed type knows *.ostrel
# and the document's first bytes, and Ostrel's desktop entry opens that type.
if [[ " $* " == *" ostrel "* ]]; then
  mkdir -p "$work/mime/packages"
  cp "$share/mime/packages/ostrel.xml" "$work/mime/packages/"
  update-mime-database "$work/mime"
  grep -q '^[0-9]*:application/x-ostrel-document:\*\.ostrel$' "$work/mime/globs2" || fail "*.ostrel is not a known type"
  grep -q 'application/x-ostrel-document' "$work/mime/magic" || fail "saved documents are not recognised by content"
  grep -q '^MimeType=.*application/x-ostrel-document;' "$share/applications/ostrel.desktop" ||
    fail "ostrel.desktop does not open saved documents"
  [ -f "$share/icons/hicolor/scalable/mimetypes/application-x-ostrel-document.svg" ] || fail "no document icon"
fi

# GIS files go through the module installed with the programs.
if [[ " $* " == *" ostrel-cli "* ]]; then
  module=$(cd "$prefix" && find . -name ostrel-gis.so | sed 's|^\./||')
  [ -n "$module" ] || fail "no GIS module installed"
  layer=$work/stations.geojson
  cat >"$layer" <<'JSON'
{"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"site":"A","dE":10,"dN":1},"geometry":{"type":"Point","coordinates":[-122.5,38.0]}},
 {"type":"Feature","properties":{"site":"B","dE":12,"dN":2},"geometry":{"type":"Point","coordinates":[-122.0,38.5]}}]}
JSON
  out=$("$prefix/bin/ostrel-cli" info "$layer" --units mm/yr 2>&1) || fail "installed ostrel-cli cannot read a GeoJSON layer: $out"
  if [ -n "$module" ]; then
    mv "$prefix/$module" "$work/moved-gis.so"
    out=$("$prefix/bin/ostrel-cli" info "$layer" --units mm/yr 2>&1) && fail "ostrel-cli read a GeoJSON layer without its module"
    grep -qF "$prefix/$module" <<<"$out" || fail "without its module ostrel-cli does not name $prefix/$module: $out"
    mv "$work/moved-gis.so" "$prefix/$module"
  fi
fi

# The Python module, when built: imported from the installed tree (not the build folder, which is
# neither on the path nor reachable from the installed files), reading a GeoJSON layer through the
# installed GIS module, and naming that module when it is gone.
if [ -n "${OSTREL_CHECK_PYTHON:-}" ]; then
  site=$prefix/lib/python3/dist-packages
  [ -f "$site/ostrel/__init__.py" ] || fail "no Python package at $site/ostrel"
  layer=$work/stations.geojson
  [ -f "$layer" ] || cat >"$layer" <<'JSON'
{"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"site":"A","dE":10,"dN":1},"geometry":{"type":"Point","coordinates":[-122.5,38.0]}},
 {"type":"Feature","properties":{"site":"B","dE":12,"dN":2},"geometry":{"type":"Point","coordinates":[-122.0,38.5]}}]}
JSON
  module=$(cd "$prefix" && find . -name ostrel-gis.so | sed 's|^\./||')
  check_python() {
    (cd "$work" && env -u PYTHONPATH -u OSTREL_GIS_MODULE PYTHONPATH="$site" PYTHONDONTWRITEBYTECODE=1 \
      "$OSTREL_CHECK_PYTHON" -c "$1" "$prefix" "$layer" 2>&1)
  }
  out=$(check_python '
import os, sys
import ostrel
prefix = sys.argv[1]
for module in (ostrel, ostrel._ostrel):
    assert os.path.realpath(module.__file__).startswith(os.path.realpath(prefix)), module.__file__
doc = ostrel.read(sys.argv[2], units="mm/yr", columns={"name": "site"})
assert doc.station_count == 2 and doc.coordinates == "LL", doc
assert "tidy table" in ostrel.__doc__ and ostrel.Document.best_fit.__doc__
print("python ok", ostrel.__version__)') || fail "the installed Python module does not work: $out"
  [ "$out" = "python ok $version" ] || fail "the installed Python module says: $out"
  if [ -n "$module" ]; then
    mv "$prefix/$module" "$work/moved-gis.so"
    out=$(check_python '
import sys, ostrel
try:
    ostrel.read(sys.argv[2], units="mm/yr")
except ostrel.OstrelError as error:
    print(error)') || true
    grep -qF "$prefix/$module" <<<"$out" || fail "without its GIS module the Python module does not name $prefix/$module: $out"
    mv "$work/moved-gis.so" "$prefix/$module"
  fi
fi

# Nothing but the programs, their GIS module and their desktop files goes into the prefix.
unexpected=$(cd "$prefix" && find . -type f | sed 's|^\./||' |
  grep -Ev '^(bin/[a-z-]+|lib/([a-z0-9_-]+/)?ostrel/ostrel-gis\.so|share/applications/[a-z]+\.desktop|share/icons/hicolor/scalable/(apps|mimetypes)/[a-z-]+\.svg|share/mime/packages/ostrel\.xml|share/man/man1/[a-z-]+\.1|lib/python3/dist-packages/ostrel/(__init__\.py|_ostrel\.[a-z0-9_-]+\.so))$' || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

[ $status -eq 0 ] && echo "install: ok ($*)"
exit $status
