#!/usr/bin/env bash
# Builds the Debian package of a build into a temporary folder (cpack -G DEB) and checks it holds
# the programs, their GIS module, the desktop entries, icons and MIME type, and depends on Debian's
# Qt runtime and, for the module, on GDAL's; with the Python module, holds its package and depends on
# the interpreter it was built for.
#   check-package.sh BUILD_DIR PROGRAM...
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "package: $*" >&2; status=1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|')
has() { grep -qx "$1" <<<"$contents" || fail "$(basename "$deb") lacks $1"; }

for program in "$@"; do
  has "/usr/bin/$program"
  case $program in
    ostrel|placken)
      has "/usr/share/applications/$program.desktop"
      has "/usr/share/icons/hicolor/scalable/apps/$program.svg"
      ;;
  esac
done
if [[ " $* " == *" ostrel "* ]]; then
  has /usr/share/mime/packages/ostrel.xml
fi
gis=false
if [[ " $* " == *" ostrel "* || " $* " == *" ostrel-cli "* ]]; then
  gis=true
  grep -qE '^/usr/lib/([a-z0-9_-]+/)?ostrel/ostrel-gis\.so$' <<<"$contents" || fail "$(basename "$deb") lacks the GIS module"
fi
# The Python module, when built, with the interpreter it was built for.
python=false
if [ -n "${OSTREL_CHECK_PYTHON:-}" ]; then
  python=true
  has /usr/lib/python3/dist-packages/ostrel/__init__.py
  grep -qE '^/usr/lib/python3/dist-packages/ostrel/_ostrel\.[a-z0-9_-]+\.so$' <<<"$contents" ||
    fail "$(basename "$deb") lacks the Python module's extension"
fi
depends=$(dpkg-deb --field "$deb" Depends)
needs=(libqt6core6 fonts-urw-base35)
$gis && needs+=('libgdal[0-9]*')
$python && needs+=(python3)
for needed in "${needs[@]}"; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

[ $status -eq 0 ] && echo "package: ok ($(basename "$deb"): $*)"
exit $status
