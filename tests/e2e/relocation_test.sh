#!/usr/bin/env bash
# A copied bin/ and an installed prefix run on their own. Every program, library and plug-in of
# each folder has the RUNPATH $ORIGIN and finds the project's libraries beside itself; then,
# with the source and build folders out of sight (a private mount namespace, when the user may
# make one), the folder's host loads the folder's plug-in, which deploys the sample library that
# lies beside it.
#   relocation_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check FOLDER: the programs and libraries of the folder, then a headless session in it.
check() {
  local dir=$1 f libs lib deps
  libs=$(cd "$dir" && ls lib*.so)
  [ -n "$libs" ] || fail "$dir holds no libraries"
  for f in "$dir"/drafteon "$dir"/VkOrvelleRun "$dir"/*.drx "$dir"/lib*.so; do
    [ -f "$f" ] || fail "$f is missing"
    [ "$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')" = '$ORIGIN' ] ||
      fail "$f: $(readelf -d "$f" | grep -E 'RPATH|RUNPATH' || echo 'no RUNPATH')"
    deps=$(ldd "$f")
    ! grep -q "not found" <<<"$deps" || fail "$f: $deps"
    for lib in $libs; do
      if grep -q "^[[:space:]]*$lib " <<<"$deps"; then
        grep -qF "$lib => $dir/$lib " <<<"$deps" || fail "$f: $(grep "$lib " <<<"$deps")"
      fi
    done
  done

  local home
  home=$(mktemp -d "$work/home_XXXXXX")
  for name in DRAFTEON_REGISTRY_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR; do
    mkdir -m 700 "$home/$name"
    export "$name=$home/$name"
  done
  printf 'APPLOAD\n%s\nScoreAbout\n' "$dir/VkOrvelle.drx" >"$home/run.scr"
  local out
  out=$(QT_QPA_PLATFORM=offscreen "$dir/drafteon" --headless --script "$home/run.scr" 2>&1) ||
    fail "the host of $dir: $out"
  grep -q 'Dialog "关于 VkOrvelle"' <<<"$out" || fail "no about box from $dir: $out"
  [ -f "$XDG_DATA_HOME/Orvelle/样卷库/示例样卷.dxf" ] ||
    fail "the sample library beside $dir/VkOrvelle.drx was not deployed: $out"
  echo "ok: $dir"
}

if [ "${1:-}" = "--hidden" ]; then
  # In a mount namespace of its own: the tree is covered by empty folders, then both checked.
  work=$2
  shift 2
  for tree in "$@"; do
    mount -t tmpfs -o size=1m tmpfs "$tree"
  done
  for tree in "$@"; do
    [ -z "$(ls -A "$tree")" ] || fail "$tree is still in sight"
  done
  check "$work/copy"
  check "$work/prefix/bin"
  exit 0
fi

build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/orv_relocated_XXXXXX")
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
case "$work/" in
"$build"/* | "$source"/*) fail "the temporary folder $work lies inside the tree" ;;
esac

cmake --install "$build" --prefix "$work/prefix" >/dev/null
# The copy: what the installation holds, taken from the build's bin/.
(cd "$work/prefix/bin" && find . -type f) | while read -r f; do
  mkdir -p "$work/copy/$(dirname "$f")"
  cp -p "$build/bin/$f" "$work/copy/$f"
done
for f in drafteon VkOrvelleRun VkOrvelle.drx VkOrvelleU.drx 配置/VKTessarionMenu.mnu 帮助 \
  样卷库/示例样卷.dxf 考生试卷 资源文件; do
  [ -e "$work/prefix/bin/$f" ] || fail "the installation lacks $f"
done

# The leak checker's suppressions may lie in the tree: a copy goes along.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
  cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
  export LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}
fi
cp "$0" "$work/relocation_test.sh"
trees=("$source")
case "$build/" in "$source"/*) ;; *) trees+=("$build") ;; esac
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private bash "$work/relocation_test.sh" --hidden "$work" \
    "${trees[@]}"
else
  echo "no mount namespace for this user: the folders are checked with the tree in sight"
  check "$work/copy"
  check "$work/prefix/bin"
fi
