#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets there: each program answers
# --version with the release, each windowed program has a valid desktop entry and its icon, the
# command-line programs their manual pages, and a saved Ostrel document is of the type that Ostrel's
# desktop entry opens.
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

# Nothing but the programs and their desktop files goes into the prefix.
unexpected=$(cd "$prefix" && find . -type f | sed 's|^\./||' |
  grep -Ev '^(bin/[a-z-]+|share/applications/[a-z]+\.desktop|share/icons/hicolor/scalable/(apps|mimetypes)/[a-z-]+\.svg|share/mime/packages/ostrel\.xml|share/man/man1/[a-z-]+\.1)$' || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

[ $status -eq 0 ] && echo "install: ok ($*)"
exit $status
