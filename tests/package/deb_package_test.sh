#!/usr/bin/env bash
# Builds the .deb from the build folder with cpack (offline, a staging
# install) and inspects it with dpkg-deb: its fields, dependencies computed
# from the programs, and every file under /usr. Nothing is installed.
# usage: deb_package_test.sh CPACK BUILD_DIR VERSION PROGRAM...
set -euo pipefail
cpack=$1 build=$2 version=$3
shift 3
programs=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) || {
  cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/quillmere_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no quillmere_${version}_<arch>.deb: $(ls "$work")"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmere ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"

description=$(field Description)
grep -q '评论' <<<"$description" || fail "no Chinese in the description"
grep -q 'reviews' <<<"$description" || fail "no English in the description"

# Computed from the programs (shlibdeps), plus the window font no program links.
depends=$(field Depends)
sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" >"$work/depends"
needed=(libc6 libstdc++6 libcurl4 libpcre2-8-0 libsqlite3-0 fonts-wqy-zenhei)
printf '%s\n' "${programs[@]}" | grep -qx quillmere && needed+=(libqt6widgets6 libqt6svg6)
for dep in "${needed[@]}"; do
  grep -qxF "$dep" "$work/depends" || fail "Depends lacks $dep: $depends"
done

dpkg-deb -c "$deb" >"$work/contents"
awk '{print $6}' "$work/contents" >"$work/paths"
outside=$(grep -Ev '^\./$|^\./usr(/|$)' "$work/paths" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
awk '$2 != "root/root"' "$work/contents" | grep -q . && fail "files not owned by root: $(awk '$2 != "root/root"' "$work/contents")"
expected=(./usr/share/applications/quillmere.desktop ./usr/share/icons/hicolor/scalable/apps/quillmere.svg
          ./usr/share/quillmere/demo_fixture.txt ./usr/share/quillmere/demo_items.txt)
for p in "${programs[@]}"; do expected+=("./usr/bin/$p"); done
for path in "${expected[@]}"; do
  grep -qx "$path" "$work/paths" || fail "the package lacks $path"
done
for p in "${programs[@]}"; do
  grep -E " \./usr/bin/$p\$" "$work/contents" | grep -q '^-rwxr-xr-x' || fail "usr/bin/$p is not executable"
done
echo "package OK: $(basename "$deb"), Depends: $depends"
