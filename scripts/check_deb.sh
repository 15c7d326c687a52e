#!/usr/bin/env bash
# Checks the Debian package that `make deb` made: the files it must hold, Depends computed from the programs'
# shared libraries, both programs running from the unpacked tree, and lintian without an error (its warnings are
# printed).
# usage: check_deb.sh PACKAGE.deb [SAMPLE_GAME_DIR]
set -euo pipefail
deb=$1
game=${2:-$(dirname "$0")/../samples/game}
failures=0
fail() {
  echo "check_deb: $*" >&2
  failures=$((failures + 1))
}

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
for path in usr/bin/vekvoxa usr/bin/vekvoxa-cli \
            usr/share/vekvoxa/scenes/xfiles/VekVoxa.x usr/share/vekvoxa/scenes/textures/vekvoxa.dds \
            usr/share/applications/vekvoxa.desktop \
            usr/share/icons/hicolor/16x16/apps/vekvoxa.png usr/share/icons/hicolor/32x32/apps/vekvoxa.png \
            usr/share/icons/hicolor/128x128/apps/vekvoxa.png \
            usr/share/thumbnailers/vekvoxa.thumbnailer usr/share/mime/packages/vekvoxa.xml \
            usr/share/doc/vekvoxa/copyright usr/share/doc/vekvoxa/changelog.gz; do
  grep -qxF "$path" <<<"$contents" || fail "$deb lacks /$path"
done
if grep -v -e '^$' -e '^usr/$' -e '^usr/bin/' -e '^usr/share/$' \
   -e '^usr/share/\(vekvoxa\|applications\|icons\|thumbnailers\|mime\|doc\)/' \
   <<<"$contents"; then
  fail "$deb holds files outside its places (above)"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libegl1 libgl1-mesa-dri fonts-liberation2; do
  grep -q "\(^\|, \)$lib\( \|,\|$\)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Both programs from the unpacked tree, the CLI on the demo game directory.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/vekvoxa-cli" --version >/dev/null || fail "vekvoxa-cli --version failed"
"$root/usr/bin/vekvoxa" --version >/dev/null || fail "vekvoxa --version failed"
"$root/usr/bin/vekvoxa-cli" list "$game" >/dev/null || fail "vekvoxa-cli list $game failed"

if command -v lintian >/dev/null; then
  # Errors fail the check; warnings and notes are listed.
  lintian --fail-on error --display-info "$deb" || fail "lintian found errors"
else
  fail "lintian is not installed (bash scripts/setup.sh deb)"
fi

if [ "$failures" -ne 0 ]; then
  echo "check_deb: $failures failure(s)" >&2
  exit 1
fi
echo "check_deb: $deb is complete, its programs run, lintian reports no error"
