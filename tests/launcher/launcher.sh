#!/usr/bin/env bash
# The desktop launcher in a temporary HOME, installed as a package lays it
# out, with a stand-in korvani that records what it was started with:
#   launcher.sh PATH-TO-korvani-desktop MASK
# MASK is the program's own list of every picture kind (kEveryPictureMask).
# The first start writes the settings file, later starts keep it, and a user
# still on the samples gets his photos once there are any.
set -euo pipefail
launcher="$1"
mask="$2"
[ -n "$mask" ] || { echo "FAIL: no mask given" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/usr"
mkdir -p "$prefix/bin" "$prefix/share/korvani/images"
cp "$launcher" "$prefix/bin/korvani-desktop"
cat >"$prefix/bin/korvani" <<'STUB'
#!/bin/sh
printf '%s\n' "$@" >"$HOME/started-with"
STUB
chmod +x "$prefix/bin/korvani" "$prefix/bin/korvani-desktop"
samples="$(readlink -f "$prefix/share/korvani/images")"

export HOME="$work/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
ini="$HOME/.config/korvani/korvani.ini"
start() { rm -f "$HOME/started-with"; "$prefix/bin/korvani-desktop"; }
f0() { tr -d '\r' <"$ini" | sed -n 's/^f0=//p'; }

# Arguments it does not know, and --help: nothing started, nothing written;
# the usage or the unknown argument named, and the usual exit status.
# Each case: the arguments, the status, the stream and a line it holds.
while IFS='|' read -r args status stream line; do
  rm -f "$HOME/started-with"
  got=0
  # shellcheck disable=SC2086
  "$prefix/bin/korvani-desktop" $args >"$work/stdout" 2>"$work/stderr" || got=$?
  [ "$got" = "$status" ] || fail "korvani-desktop $args ended with $got"
  grep -qF -- "$line" "$work/$stream" || fail "korvani-desktop $args: no \"$line\" in $stream"
  [ ! -e "$HOME/started-with" ] || fail "korvani-desktop $args started the show"
  [ ! -e "$HOME/.config" ] || fail "korvani-desktop $args wrote $(find "$HOME/.config")"
done <<'CASES'
--help|0|stdout|Usage: korvani-desktop
-h|0|stdout|Usage: korvani-desktop
--version|2|stderr|unknown argument: --version
/s|2|stderr|unknown argument: /s
--preferences --help|2|stderr|unknown argument: --help
--help extra|2|stderr|unknown argument: extra
CASES

# First start without pictures: the samples, and the whole first-start set.
start
[ "$(cat "$HOME/started-with")" = "$ini" ] || fail "korvani not started with $ini"
[ "$(f0)" = "$samples" ] || fail "first start without pictures: f0=$(f0)"
for line in '[Fotos]' 'Automatisch=1' 'FotoPassendMaken=1' 'Overloop=random' '[Korvani]' 'IncludeSubfolders=1' \
  'SmoothScaling=1' "FileFilter=$mask"; do
  tr -d '\r' <"$ini" | grep -qxF -- "$line" || fail "first start file lacks $line"
done
[ "$(stat -c %a "$ini")" = 600 ] || fail "settings file mode $(stat -c %a "$ini")"
# The keys whose default differs between the show and the preferences
# dialog are all written, so the dialog's OK without a change keeps the show.
for key in f0 FileFilter WillekeurigeVolgorde FotoPassendMaken; do
  tr -d '\r' <"$ini" | grep -q "^$key=" || fail "first start file leaves $key to the dialog's default"
done

# A picture only in a hidden folder (thumbnails) is not one the show lists.
mkdir -p "$HOME/Pictures/.thumbnails"
: >"$HOME/Pictures/.thumbnails/t.png"
echo "FotoBlijfTimer=9" >>"$ini"
start
[ "$(f0)" = "$samples" ] || fail "a hidden picture moved the folder: f0=$(f0)"

# A photo deep below the pictures folder: the next start moves to it and
# keeps every other line, the user's own cycle time included.
before="$(grep -vc '^f0=' "$ini")"
mkdir -p "$HOME/Pictures/2024/Trip to the sea"
: >"$HOME/Pictures/2024/Trip to the sea/IMG_0001.HEIC"
start
[ "$(f0)" = "$HOME/Pictures" ] || fail "photos added later: f0=$(f0)"
[ "$(grep -vc '^f0=' "$ini")" = "$before" ] || fail "other lines changed"
grep -qx 'FotoBlijfTimer=9' "$ini" || fail "the user's cycle time was lost"

# A folder of the user's own choosing is never changed.
sed -i "s|^f0=.*|f0=$work/elsewhere\r|" "$ini"
start
[ "$(f0)" = "$work/elsewhere" ] || fail "the user's folder was changed: f0=$(f0)"

# Every kind the program's mask names is a picture, in either letter case.
IFS=';' read -ra patterns <<<"$mask"
for pattern in "${patterns[@]}"; do
  rm -rf "$HOME/.config/korvani" "$HOME/Pictures"
  mkdir -p "$HOME/Pictures/a"
  name="$(printf '%s' "${pattern/\*/photo}" | tr '[:lower:]' '[:upper:]')"
  : >"$HOME/Pictures/a/$name"
  start
  [ "$(f0)" = "$HOME/Pictures" ] || fail "a picture named $name was not found: f0=$(f0)"
done

# A first start with photos there: they are shown at once; xdg-user-dirs
# names the pictures folder when it is set.
rm -rf "$HOME/.config/korvani"
mkdir -p "$HOME/.config" "$HOME/Fotos/a/b"
: >"$HOME/Fotos/a/b/x.jpeg"
# The file holds $HOME itself, as xdg-user-dirs writes it.
# shellcheck disable=SC2016
echo 'XDG_PICTURES_DIR="$HOME/Fotos"' >"$HOME/.config/user-dirs.dirs"
start
if command -v xdg-user-dir >/dev/null; then want="$HOME/Fotos"; else want="$HOME/Pictures"; fi
[ "$(f0)" = "$want" ] || fail "first start with photos: f0=$(f0), wanted $want"
# The desktop entry's Preferences action: the dialog alone, on the same file,
# through a korvani.SCR link beside it.
rm -f "$HOME/started-with"
"$prefix/bin/korvani-desktop" --preferences
[ "$(cat "$HOME/started-with")" = "/c" ] || fail "preferences started with $(cat "$HOME/started-with")"
[ "$(readlink -f "$HOME/.config/korvani/korvani.SCR")" = "$(readlink -f "$prefix/bin/korvani")" ] ||
  fail "no korvani.SCR link beside the settings file"
echo "launcher: all cases passed"
