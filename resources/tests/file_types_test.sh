#!/usr/bin/env bash
# The desktop's view of our files: the shared-mime-info package names .x meshes (by name and by their first bytes)
# and .xli lists, the desktop entry opens both, and the thumbnailer entry is one the file managers can run.
# usage: file_types_test.sh MIME_XML DESKTOP_ENTRY THUMBNAILER XFILE XLIFILE
set -uo pipefail
mime_xml=$1 desktop=$2 thumbnailer=$3 xfile=$4 xlifile=$5
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package file is well-formed and update-mime-database takes it without a word on stderr.
xmllint --noout "$mime_xml" || fail "$mime_xml is not well-formed XML"
mkdir -p "$work/data/mime/packages"
cp "$mime_xml" "$work/data/mime/packages/vekvoxa.xml"
XDG_DATA_HOME="$work/data" update-mime-database "$work/data/mime" 2>"$work/umd.err" &&
  [ ! -s "$work/umd.err" ] || fail "update-mime-database rejects $mime_xml: $(cat "$work/umd.err")"
defined_types=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime_xml")

# What a file manager sees (GIO's lookup, our database in XDG_DATA_HOME above the system's).
mkdir -p "$work/files"
printf 'xof 0303bin 0032\001\000\000\000' >"$work/files/binary-mesh"
cp "$xfile" "$work/files/lower.x"
cp "$xfile" "$work/files/UPPER.X"
cp "$xfile" "$work/files/renamed"
cp "$xfile" "$work/files/renamed.dat"
cp "$xlifile" "$work/files/list.xli"
cp "$xlifile" "$work/files/LIST.XLI"
while read -r name expected; do
  got=$(XDG_DATA_HOME="$work/data" gio info -a standard::content-type "$work/files/$name" |
        sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$expected" ] || fail "$name: content type '$got', expected '$expected'"
done <<'CASES'
lower.x model/x-vekvoxa-x
UPPER.X model/x-vekvoxa-x
renamed model/x-vekvoxa-x
renamed.dat model/x-vekvoxa-x
binary-mesh model/x-vekvoxa-x
list.xli text/x-vekvoxa-xli
LIST.XLI text/x-vekvoxa-xli
CASES

# The value of KEY in the one group of a key file; nothing (which no check accepts) when the key is missing or
# repeated.
key_value() {
  local file=$1 key=$2
  [ "$(grep -c "^$key=" "$file")" -eq 1 ] && sed -n "s/^$key=//p" "$file"
}

# Each type a list names is one of ours; the list ends with ';'.
check_types() {
  local file=$1 list=$2 type
  [ "${list: -1}" = ";" ] || fail "$file: MimeType does not end with ';'"
  IFS=';' read -r -a types <<<"$list"
  [ "${#types[@]}" -gt 0 ] || fail "$file: MimeType is empty"
  for type in "${types[@]}"; do
    grep -qxF "$type" <<<"$defined_types" || fail "$file: MimeType names $type, which $mime_xml does not define"
  done
}

# The desktop entry opens both types with the file's path.
desktop_types=$(key_value "$desktop" MimeType)
check_types "$desktop" "$desktop_types"
for type in $defined_types; do
  grep -q "\(^\|;\)$type;" <<<"$desktop_types" || fail "$desktop does not name $type"
done
[ "$(key_value "$desktop" Exec)" = "vekvoxa %f" ] || fail "$desktop: Exec is not 'vekvoxa %f'"

# The thumbnailer entry: one group, the three keys of the thumbnailer format, render's command line with the
# input path, the output path and the size, and the mesh type.
groups=$(grep -c '^\[' "$thumbnailer")
[ "$(grep -v -e '^#' -e '^$' "$thumbnailer" | head -n 1)" = "[Thumbnailer Entry]" ] && [ "$groups" -eq 1 ] ||
  fail "$thumbnailer: not one [Thumbnailer Entry] group"
others=$(grep -v -e '^#' -e '^$' -e '^\[' -e '^TryExec=' -e '^Exec=' -e '^MimeType=' "$thumbnailer")
[ -z "$others" ] || fail "$thumbnailer: unknown lines: $others"
[ "$(key_value "$thumbnailer" TryExec)" = "vekvoxa-cli" ] || fail "$thumbnailer: TryExec is not vekvoxa-cli"
[ "$(key_value "$thumbnailer" Exec)" = "vekvoxa-cli render %i -o %o --thumbnail --size %s" ] ||
  fail "$thumbnailer: Exec is not 'vekvoxa-cli render %i -o %o --thumbnail --size %s'"
thumb_types=$(key_value "$thumbnailer" MimeType)
check_types "$thumbnailer" "$thumb_types"
grep -q '\(^\|;\)model/x-vekvoxa-x;' <<<"$thumb_types" || fail "$thumbnailer does not name model/x-vekvoxa-x"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "file types, desktop entry and thumbnailer entry: OK"
