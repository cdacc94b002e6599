#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64: SDL 1.2, libogg and Tremor from Debian's
# source packages into a prefix, then both .exe and the zip. Usage: build-windows.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build-windows}")
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32
sources=$out/debian-sources
prefix=$out/prefix
mkdir -p "$sources" "$prefix"

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
apt() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" </dev/null; }

# The toolchain and the tools the source packages' builds call.
packages=(g++-mingw-w64-x86-64 dpkg-dev autoconf automake libtool make zip cmake ninja-build pkg-config)
missing=()
for p in "${packages[@]}"; do
  [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  apt update -qq
  apt install -y -qq --no-install-recommends "${missing[@]}"
fi

# Source lines for the Debian mirror and suite the machine installs its packages from.
src_list=/etc/apt/sources.list.d/strumdeck-debian-src.sources
if [[ ! -f $src_list ]]; then
  read -r mirror suite < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
                           grep -m1 '/debian/ ' || true)
  [[ -n "${mirror:-}" ]] || { echo "no Debian mirror found in apt's sources" >&2; exit 1; }
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "${mirror%/}" "$suite" | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  apt update -qq
fi

# build_library name configure-arguments...: fetches the source package's current version and
# builds it into the prefix; skipped when that version is already built there.
build_library() {
  local name=$1; shift
  local version
  version=$(apt-cache showsrc "$name" | awk '/^Version:/ {print $2; exit}')
  [[ -n $version ]] || { echo "no source package $name" >&2; exit 1; }
  local stamp=$prefix/built-$name
  if [[ -f $stamp && "$(cat "$stamp")" == "$version" ]]; then return; fi
  echo "Building $name $version for $host"
  rm -rf "${sources:?}/$name"
  mkdir -p "$sources/$name"
  (cd "$sources/$name" && apt-get source -qq --only-source "$name=$version" >/dev/null 2>&1 ||
     apt-get source --only-source "$name=$version")
  local dir
  dir=$(find "$sources/$name" -mindepth 1 -maxdepth 1 -type d | head -n1)
  (cd "$dir" &&
   { [[ -x configure ]] || autoreconf -fi >/dev/null; } &&
   CC=$host-gcc-posix CXX=$host-g++-posix PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig ./configure -q --host=$host --prefix="$prefix" "$@" >/dev/null &&
   make -s -j"$jobs" >/dev/null &&
   make -s install >/dev/null)
  echo "$version" >"$stamp"
}

# Tremor's source package is libvorbisidec. The two Ogg libraries are linked in statically;
# SDL stays a DLL beside the programs, as its licence suits.
build_library libogg --disable-shared --enable-static
build_library libvorbisidec --disable-shared --enable-static
build_library libsdl1.2 --enable-shared --disable-static --enable-video-windib --enable-audio \
  --enable-diskaudio --disable-nasm --disable-assembly

# The demo songs come from the generator built for this machine.
host_tools=$out/host-tools
cmake -S . -B "$host_tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRUMDECK_TESTS=OFF -DSTRUMDECK_BENCH=OFF >/dev/null
cmake --build "$host_tools" -j"$jobs" --target strumdeck-demo-songs >/dev/null

game=$out/game
cmake -S . -B "$game" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DSTRUMDECK_WINDOWS_PREFIX="$prefix" \
  -DSTRUMDECK_TESTS=OFF -DSTRUMDECK_BENCH=OFF -DSTRUMDECK_DEMO_SONGS=OFF >/dev/null
cmake --build "$game" -j"$jobs" --target strumdeck-gl strumdeck-d3d reference_screen_gl reference_screen_d3d9
cp "$prefix/bin/SDL.dll" "$game/"  # the programs there start as they are (the Wine tests)

# The zip: both programs, SDL.dll, the demo songs, the README and the licence, in one folder.
package=$out/strumdeck-windows
rm -rf "$package" "$out/strumdeck-windows.zip"
mkdir -p "$package/songs"
# The programs without their debugging sections (those stay in the build folder's copies).
for program in strumdeck-gl strumdeck-d3d; do
  $host-strip -o "$package/$program.exe" "$game/$program.exe"
done
$host-strip -o "$package/SDL.dll" "$prefix/bin/SDL.dll"
cp -r "$host_tools/demo-songs/." "$package/songs/"
cp README.md "$package/README.md"
cp LICENSE "$package/LICENSE.txt"
(cd "$out" && zip -qr strumdeck-windows.zip strumdeck-windows)
echo "$out/strumdeck-windows.zip"
