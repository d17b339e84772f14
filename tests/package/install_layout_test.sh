#!/usr/bin/env bash
# Installs the build into a staging folder as the package would (prefix /usr)
# and checks what a desktop needs: the programs, a valid menu entry, the icon,
# the demo files where `--demo` finds them, `--version`, nothing outside /usr.
# usage: install_layout_test.sh CMAKE BUILD_DIR VERSION PROGRAM...
set -euo pipefail
cmake=$1 build=$2 version=$3
shift 3
programs=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$work/install.log" || {
  cat "$work/install.log" >&2; fail "cmake --install"; }

[ "$(ls -A "$stage")" = usr ] || fail "installed outside /usr: $(ls -A "$stage" | tr '\n' ' ')"
for p in "${programs[@]}"; do
  [ -x "$stage/usr/bin/$p" ] || fail "no program usr/bin/$p"
done
[ "$(ls "$stage/usr/bin" | wc -l)" -eq "${#programs[@]}" ] || fail "unexpected programs: $(ls "$stage/usr/bin" | tr '\n' ' ')"

entry=$stage/usr/share/applications/quillmere.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec=quillmere' "$entry" || fail "the entry does not start quillmere"
grep -qx 'Icon=quillmere' "$entry" || fail "the entry names no icon quillmere"
grep -q '^Name\[zh_CN\]=' "$entry" && grep -q '^Comment\[zh_CN\]=' "$entry" || fail "no Chinese name or comment"
grep -q '^Categories=.*Network;' "$entry" || fail "not in the network category"

icon=$stage/usr/share/icons/hicolor/scalable/apps/quillmere.svg
[ -f "$icon" ] && grep -q '<svg' "$icon" || fail "no SVG icon"

# The browser module, where the window programs look for it.
if printf '%s\n' "${programs[@]}" | grep -qx quillmere; then
  [ -f "$stage/usr/lib/quillmere/quillmere_browser.so" ] || fail "no browser module in usr/lib/quillmere"
  [ -f "$stage/usr/lib/quillmere/quillmere_overview.so" ] || fail "no overview module in usr/lib/quillmere"
  [ -x "$stage/usr/lib/quillmere/quillmere-harvest-shop" ] || fail "no shop harvest program in usr/lib/quillmere"
fi

data=$stage/usr/share/quillmere
[ -f "$data/demo_fixture.txt" ] && [ -f "$data/demo_items.txt" ] || fail "no demo files in usr/share/quillmere"

# Every program answers --version with status 0 and "<name> <version>", without a display.
for p in "${programs[@]}"; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage/usr/bin/$p" --version) || fail "$p --version: status $?"
  [ "$out" = "$p $version" ] || fail "$p --version printed '$out', not '$p $version'"
done

# The installed collector's demo reads the installed files, not the source
# tree's: an item list cut to one item gives one text.
if [ -x "$stage/usr/bin/quillmere-collect" ]; then
  sed -n 2p "$data/demo_items.txt" >"$work/one_item" && mv "$work/one_item" "$data/demo_items.txt"
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work \
    "$stage/usr/bin/quillmere-collect" --demo >"$work/demo.out" 2>"$work/demo.err" ||
    { cat "$work/demo.err" >&2; fail "installed quillmere-collect --demo: status $?"; }
  folder=$(sed -n 's/^演示结果已写入：//p' "$work/demo.err")
  [ -d "$folder" ] || { cat "$work/demo.err" >&2; fail "the demo named no output folder"; }
  texts=$(find "$folder" -type f | wc -l)
  [ "$texts" -eq 1 ] || fail "the installed demo wrote $texts texts, not the one item of the installed list"
fi

# Installed, the settings are the user's even where the program's folder can
# be written (root; here the staged folder is ours): a run keeps its next
# start index in $XDG_CONFIG_HOME/quillmere, nothing beside the program.
if [ -x "$stage/usr/bin/quillmere-collect" ]; then
  config=$work/config/quillmere
  mkdir -p "$config" "$work/texts"
  printf '[主窗口]\r\n宝贝文件=%s\r\n保存目录=%s\r\n' "$data/demo_items.txt" "$work/texts" |
    iconv -f UTF-8 -t GBK >"$config/主配置文件.ini"
  # No marketplace behind the proxy: the items fail (status 3), the run
  # still ends and stores its index.
  status=0
  XDG_CONFIG_HOME=$work/config "$stage/usr/bin/quillmere-collect" --proxy 127.0.0.1:1 >/dev/null 2>&1 || status=$?
  [ "$status" -eq 3 ] || fail "installed quillmere-collect with settings: status $status, not 3"
  iconv -f GBK -t UTF-8 "$config/主配置文件.ini" | grep -q '^序号=' || fail "the run kept no start index in the user's settings"
  [ "$(ls "$stage/usr/bin" | wc -l)" -eq "${#programs[@]}" ] || fail "settings written beside the program: $(ls "$stage/usr/bin" | tr '\n' ' ')"
fi
echo "install layout OK: ${programs[*]}"
