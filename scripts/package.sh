#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it on this machine: a Release
# build without tests in build-pkg/, an install into a temporary prefix (its file tree is
# checked), cpack -G DEB, the package's file list, the unpacked programs answering --version,
# and lintian (any error fails; warnings are printed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build-pkg
# Debian's compiler and linker flags, with every hardening option.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DBRINDLEWICK_WERROR="${BRINDLEWICK_WERROR:-OFF}" >/dev/null
cmake --build "$build"
if [ -e "$build/tests" ]; then
    echo "package.sh: BUILD_TESTING=OFF still made $build/tests" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package.sh: $*" >&2; exit 1; }

# The files every install must hold, relative to the prefix.
expected=(
    bin/brindlewick
    bin/brindlewick-split
    share/brindlewick/Samples/people.json
    share/applications/brindlewick.desktop
    share/metainfo/example.quillmark.brindlewick.metainfo.xml
    share/icons/hicolor/scalable/apps/brindlewick.svg
    share/man/man1/brindlewick.1.gz
    share/man/man1/brindlewick-split.1.gz
    share/doc/brindlewick/copyright
    share/doc/brindlewick/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/brindlewick.png")
done
check_tree() { # root label
    local root="$1" path
    for path in "${expected[@]}"; do
        [ -f "$root/$path" ] || fail "$2: $path is missing"
    done
    path="$(cd "$root/bin" && find . -mindepth 1 | sort | tr '\n' ' ')"
    [ "$path" = "./brindlewick ./brindlewick-split " ] || fail "$2: bin/ holds more than the programs: $path"
}

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix" "install"
"$work/prefix/bin/brindlewick" --version
"$work/prefix/bin/brindlewick-split" --version

echo "== cpack -G DEB"
rm -f "$build"/brindlewick_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/brindlewick_*.deb)"
echo "$deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "== dpkg-deb -c"
dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' >"$work/contents"
cat "$work/contents"
awk '$3 !~ /\/$/ && $2 != "root/root" {bad = 1} END {exit bad}' "$work/contents" ||
    fail "files not owned by root/root"
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr" "package"
"$work/unpacked/usr/bin/brindlewick-split" --version
"$work/unpacked/usr/bin/brindlewick" --version

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"
echo "package.sh: $deb is good"
