#!/bin/bash
# Builds the Velmora Windows SDK: every library the client and the updater need, cross-built for
# x86_64-w64-mingw32 (MinGW-w64, GCC 12, posix threads) from Debian 12 (bookworm)'s own source
# packages, installed into one prefix with a CMake toolchain file and a deploy helper, stripped, and
# packed as .tar.xz. tools/windows/README.md describes the result and how ./dev uses it.
#
# Usage (root, Debian 12):  build_sdk.sh PREFIX [ARCHIVE]
#   PREFIX   install prefix, e.g. /opt/velmora-windows-sdk-x86_64-mingw-1 (emptied first)
#   ARCHIVE  the packed SDK, NAME.tar.xz; default PREFIX.tar.xz. It holds one folder, NAME
#            (velmora-windows-sdk-x86_64-mingw-<N>), whatever PREFIX is called.
# Environment:
#   WORK          sources, builds, logs (default ${TMPDIR:-/tmp}/velmora-sdk-work; emptied first)
#   JOBS          parallel jobs (default: nproc)
#   STEPS         run only these steps, in their usual order, on the PREFIX and WORK of an earlier
#                 run, e.g. STEPS="qcoro finish pack" after fixing the qcoro step (nothing is emptied)
#   QTSVG_SOURCE  auto (default): Debian's qt6-svg source package if the archive serves it, else the
#                 upstream v6.4.2 archive in sources/; debian or upstream: only that one
#   DEBIAN_MIRROR, DEBIAN_SECURITY_MIRROR
#                 Debian archive URIs for the source packages; by default the ones this machine's
#                 apt sources use for bookworm and bookworm-security
# Each step logs to $WORK/logs/STEP.log; step times go to $WORK/times.txt (BUILD-TIMES.txt in the SDK).
set -euo pipefail
# The whole script is one block, read before it runs: editing the file (a checkout updated) while a
# build runs does not change what that build does.
{
usage() { sed -n '7,22s/^# \{0,1\}//p' "$0" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
PREFIX=$(realpath -m "$1")
ARCHIVE=$(realpath -m "${2:-$PREFIX.tar.xz}")
WORK=$(realpath -m "${WORK:-${TMPDIR:-/tmp}/velmora-sdk-work}")
JOBS=${JOBS:-$(nproc)}
QTSVG_SOURCE=${QTSVG_SOURCE:-auto}
SCRIPT_DIR=$(dirname "$(realpath "$0")")
SRC=$WORK/src; BLD=$WORK/build; LOGS=$WORK/logs; APT_DIR=$WORK/apt
HOST=x86_64-w64-mingw32
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

# The archive's one folder is named after the archive; the build's own paths are replaced by these
# neutral ones in the files that name them, so the SDK carries no path of the build machine.
TOP=$(basename "$ARCHIVE")
case $TOP in *.tar.xz) TOP=${TOP%.tar.xz} ;; *) echo "ARCHIVE must end in .tar.xz: $ARCHIVE" >&2; exit 2 ;; esac
[[ $TOP =~ ^[A-Za-z0-9._+-]+$ ]] || { echo "unusable archive name: $TOP" >&2; exit 2; }
[[ $TOP == velmora-windows-sdk-* ]] || echo "note: ./dev finds an archive in a folder only as velmora-windows-sdk-*.tar.*" >&2
NEUTRAL_PREFIX=/build/$TOP
NEUTRAL_WORK=/build/velmora-sdk-work

# Qt must be the version of Debian's host tools (qt6-base-dev-tools): moc, rcc and the CMake
# packages of the host Qt are used to cross-build every Qt module here and in the project.
QT_VER=6.4.2
# Debian source package and the upstream version this SDK is made of (a Debian revision or a
# +dfsg suffix may follow; openssl: any 3.0.x, bookworm-security's newest).
SOURCE_PACKAGES=(
  "qt6-base:$QT_VER" "qt6-svg:$QT_VER" "qt6-5compat:$QT_VER" qtkeychain:0.13.2 qcoro:0.8.0
  libquazip1-qt6:1.4 openssl:3.0 libzip:1.7.3 nlohmann-json3:3.11.2 cpp-httplib:0.11.4
)
# Qt Svg from upstream, if Debian's archive does not serve the qt6-svg source (see sources/README.md).
QTSVG_TARBALL=$SCRIPT_DIR/sources/qtsvg-everywhere-src-$QT_VER.tar.xz
QTSVG_SHA256=2d3c09923e2aafb55e460b7a8342a7059642e22d5e8f206314cb3c38629ff4a7
QTSVG_COMMIT=54066fe644f2c9f7789c61b4fcb4d513eb3f775c

ALL_STEPS=(prereqs sources toolchain zlib openssl qtbase qtsvg qt5compat qtkeychain qcoro quazip libzip
           nlohmann httplib finish pack)
CRITICAL_STEPS=" prereqs sources toolchain zlib qtbase finish pack "
# The steps whose output the finish step requires (all before it).
BUILD_STEPS=(toolchain zlib openssl qtbase qtsvg qt5compat qtkeychain qcoro quazip libzip nlohmann httplib)

case $QTSVG_SOURCE in auto|debian|upstream) ;; *) echo "QTSVG_SOURCE: auto, debian or upstream" >&2; exit 2 ;; esac
case $PREFIX/ in "$WORK"/*) echo "PREFIX must not lie inside WORK" >&2; exit 2 ;; esac
case $WORK/ in "$PREFIX"/*) echo "WORK must not lie inside PREFIX" >&2; exit 2 ;; esac
case $ARCHIVE in "$PREFIX"/*|"$WORK"/*) echo "ARCHIVE must lie outside PREFIX and WORK" >&2; exit 2 ;; esac
[ "$(id -u)" = 0 ] || { echo "run as root (apt-get install)" >&2; exit 2; }

# emptyable DIR MARKER: DIR may be emptied when it does not exist, is empty, or was made by this script.
emptyable() {
  [ "$1" != / ] && { [ ! -e "$1" ] || [ -z "$(ls -A "$1")" ] || [ -e "$1/$2" ]; }
}

if [ -n "${STEPS:-}" ]; then
  for s in $STEPS; do [[ " ${ALL_STEPS[*]} " == *" $s "* ]] || { echo "unknown step $s (steps: ${ALL_STEPS[*]})" >&2; exit 2; }; done
  [ -f "$WORK/.velmora-sdk-work" ] && [ -d "$PREFIX" ] \
    || { echo "STEPS needs the PREFIX and WORK of an earlier run ($PREFIX, $WORK)" >&2; exit 2; }
  if [ -f "$WORK/finished" ]; then
    for s in $STEPS; do
      case $s in finish|pack) ;; *) echo "the prefix is finished (stripped, its paths neutralised): run the whole script again to rebuild $s" >&2; exit 2 ;; esac
    done
  fi
  SELECTED=" $STEPS "
else
  emptyable "$PREFIX" .velmora-sdk-prefix || [ -f "$PREFIX/toolchain.cmake" ] \
    || { echo "$PREFIX is neither empty nor an SDK: not emptying it" >&2; exit 2; }
  emptyable "$WORK" .velmora-sdk-work || { echo "$WORK is neither empty nor a work folder of this script: not emptying it" >&2; exit 2; }
  SELECTED=" ${ALL_STEPS[*]} "
fi

mkdir -p "$(dirname "$WORK")"
exec 9>"$WORK.lock"
flock -n 9 || { echo "another build_sdk.sh uses $WORK" >&2; exit 1; }
if [ -z "${STEPS:-}" ]; then
  rm -rf "$PREFIX" "$WORK"
  mkdir -p "$PREFIX" "$WORK"
  touch "$PREFIX/.velmora-sdk-prefix" "$WORK/.velmora-sdk-work"
fi
mkdir -p "$SRC" "$BLD" "$LOGS" "$WORK/status"
T0=$(date +%s); TIMES=$WORK/times.txt; touch "$TIMES"; FAILED=()

# run_step NAME: runs step_NAME with its output in $LOGS/NAME.log and records its time and result;
# a failed critical step stops the script, another failed step is reported and the next one runs.
run_step() {
  local name=$1 s rc d
  s=$(date +%s)
  echo "== [$(date +%T)] $name ..."
  rm -f "$WORK/status/$name"
  # Not "( ... ) || rc=$?": bash ignores set -e inside a subshell that is part of a || list.
  # (Addresses in apt's output are left out of the logs.)
  set +e
  ( set -euo pipefail; "step_$name" ) 2>&1 | sed -E 's#[a-z]+://[^ ]+#<url>#g' > "$LOGS/$name.log"
  rc=${PIPESTATUS[0]}
  set -e
  d=$(( $(date +%s) - s ))
  if [ "$rc" = 0 ]; then
    echo ok > "$WORK/status/$name"
    printf '%-16s %5d s  ok\n' "$name" "$d" | tee -a "$TIMES"
  else
    echo failed > "$WORK/status/$name"
    printf '%-16s %5d s  FAILED (rc %d, log %s)\n' "$name" "$d" "$rc" "$LOGS/$name.log" | tee -a "$TIMES"
    tail -n 40 "$LOGS/$name.log" | sed 's/^/    | /'
    FAILED+=("$name")
    if [[ $CRITICAL_STEPS == *" $name "* ]]; then echo "critical step $name failed"; exit 1; fi
  fi
  return 0
}

# ---------------------------------------------------------------------------------------------------
step_prereqs() {
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev libz-mingw-w64 cmake ninja-build make perl dpkg-dev xz-utils
    file python3 qt6-base-dev qt6-base-dev-tools) missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  dpkg-query -W g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev libz-mingw-w64-dev qt6-base-dev-tools cmake ninja-build | tee "$WORK/host-packages.txt"
  [ "$(dpkg-query -W -f '${Version}' qt6-base-dev-tools | cut -d+ -f1)" = "$QT_VER" ] \
    || { echo "the host Qt (qt6-base-dev-tools) is not $QT_VER"; exit 1; }
  [[ $($HOST-g++-posix -v 2>&1) == *'Thread model: posix'* ]] || { echo "$HOST-g++-posix is not the posix-thread flavour"; exit 1; }
}

# apt for the source packages, with its own source list and its own index folder under WORK: the
# machine's apt configuration stays as it is, and another apt run at the same time is not disturbed.
apt_src() {
  apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" "$@"
}
# The URI that this machine's apt sources use for SUITE (empty if none).
mirror_of() {
  { apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null || true; } \
    | awk -v suite="$1" '$2 == suite && !found { print $1; found = 1 }'
}

step_sources() {
  local debian security
  debian=${DEBIAN_MIRROR:-$(mirror_of bookworm)}
  security=${DEBIAN_SECURITY_MIRROR:-$(mirror_of bookworm-security)}
  [ -n "$debian" ] && [ -n "$security" ] || {
    echo "no apt source for bookworm and bookworm-security found: set DEBIAN_MIRROR and DEBIAN_SECURITY_MIRROR"; exit 1; }
  rm -rf "$APT_DIR" "$SRC"
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" "$SRC"
  cat > "$APT_DIR/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: $debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_src update -q
  cd "$SRC"
  # apt downloads as _apt where it can; the folder must be writable for it. apt checks every file
  # against the signed index, dpkg-source -x unpacks it with Debian's patches applied.
  chmod 777 "$SRC"
  local entry p want
  for entry in "${SOURCE_PACKAGES[@]}"; do
    p=${entry%%:*}
    [ "$p" = qt6-svg ] && continue
    apt_src source -q "$p"
  done
  : > "$WORK/qtsvg-origin.txt"
  if [ "$QTSVG_SOURCE" != upstream ] && apt_src source -q qt6-svg; then
    :
  elif [ "$QTSVG_SOURCE" = debian ]; then
    echo "apt-get source qt6-svg failed (QTSVG_SOURCE=debian)"; exit 1
  else
    # What a failed download leaves (the .dsc) is not part of the SDK's sources.
    rm -rf qt6-svg_* qt6-svg-*
    echo "Qt Svg from $QTSVG_TARBALL (QTSVG_SOURCE=$QTSVG_SOURCE)"
    [ -f "$QTSVG_TARBALL" ] || { echo "missing $QTSVG_TARBALL"; exit 1; }
    echo "$QTSVG_SHA256  $QTSVG_TARBALL" | sha256sum -c - \
      || { echo "$QTSVG_TARBALL is not the archive this script knows (sha256 $QTSVG_SHA256): refused"; exit 1; }
    tar -xf "$QTSVG_TARBALL"
    grep -qx "$QTSVG_COMMIT" qtsvg-everywhere-src-$QT_VER/.tag
    mv qtsvg-everywhere-src-$QT_VER qt6-svg-$QT_VER-upstream
    echo "qt6-svg: upstream v$QT_VER (commit $QTSVG_COMMIT, $(basename "$QTSVG_TARBALL") sha256 $QTSVG_SHA256)" \
      > "$WORK/qtsvg-origin.txt"
  fi
  # Each source folder, found through its .dsc; the upstream versions must be the expected ones.
  : > "$WORK/source-dirs.txt"
  local dscs version upstream dir
  for entry in "${SOURCE_PACKAGES[@]}"; do
    p=${entry%%:*}; want=${entry#*:}
    if [ "$p" = qt6-svg ] && [ -s "$WORK/qtsvg-origin.txt" ]; then
      echo "$p $SRC/qt6-svg-$QT_VER-upstream" >> "$WORK/source-dirs.txt"; continue
    fi
    dscs=("$p"_*.dsc)
    [ ${#dscs[@]} = 1 ] && [ -f "${dscs[0]}" ] || { echo "not exactly one .dsc for $p: ${dscs[*]}"; exit 1; }
    version=$(sed -n 's/^Version: //p' "${dscs[0]}")
    upstream=${version#*:}; upstream=${upstream%-*}
    case $upstream in "$want"|"$want"[.+~]*) ;; *) echo "$p: Debian has $version, this SDK is made of $want"; exit 1 ;; esac
    dir=$SRC/$p-$upstream
    [ -d "$dir" ] || { echo "missing source folder $dir"; exit 1; }
    echo "$p $dir" >> "$WORK/source-dirs.txt"
  done
  cat "$WORK/source-dirs.txt"
  ls *.dsc > "$WORK/source-packages.txt"
}
srcdir() { awk -v p="$1" '$1 == p { print $2 }' "$WORK/source-dirs.txt"; }

# ---------------------------------------------------------------------------------------------------
# The toolchain file: relocatable (everything relative to its own directory, the prefix).
step_toolchain() {
  cat > "$PREFIX/toolchain.cmake" <<'EOF'
# CMake toolchain file of the Velmora Windows SDK (x86_64-w64-mingw32, MinGW-w64 GCC 12, posix threads).
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=<sdk>/toolchain.cmake ...   (the SDK may live in any directory)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
get_filename_component(VELMORA_WINDOWS_SDK "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
# The -posix compilers explicitly: the default names are the win32-thread flavour (no std::thread).
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
set(CMAKE_AR           x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
# Libraries, headers and packages come from the SDK (then Debian's MinGW sysroot); programs from the host.
set(CMAKE_FIND_ROOT_PATH "${VELMORA_WINDOWS_SDK}" /usr/x86_64-w64-mingw32)
list(APPEND CMAKE_PREFIX_PATH "${VELMORA_WINDOWS_SDK}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt is cross-built: its host tools (moc, rcc, uic, ...) are Debian's qt6-base-dev-tools 6.4.2.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt (Debian qt6-base-dev-tools, same version)")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
set(OPENSSL_ROOT_DIR "${VELMORA_WINDOWS_SDK}" CACHE PATH "")
# pkg-config (if used) sees only the SDK's .pc files (they are relocatable: prefix=${pcfiledir}/../..).
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_WINDOWS_SDK}/lib/pkgconfig:${VELMORA_WINDOWS_SDK}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Debian's host rcc compresses with zstd, this Qt for Windows has no zstd (its QtCore lacks
# qResourceFeatureZstd()): qt_add_resources passes --no-zstd by itself, CMake's AUTORCC does not.
list(APPEND CMAKE_AUTORCC_OPTIONS --no-zstd)
# ctest and add_test run .exe files through Wine where it is installed.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR AND EXISTS /usr/bin/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
endif()
EOF
}

TC=$PREFIX/toolchain.cmake
CMAKE_COMMON=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TC" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX")

# ---------------------------------------------------------------------------------------------------
step_zlib() {
  # Debian's libz-mingw-w64(-dev) 1.2.13 (built from Debian's zlib source): static + DLL.
  mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig" "$PREFIX/bin"
  cp /usr/$HOST/include/zlib.h /usr/$HOST/include/zconf.h "$PREFIX/include/"
  cp /usr/$HOST/lib/libz.a /usr/$HOST/lib/libz.dll.a "$PREFIX/lib/"
  cp /usr/$HOST/lib/zlib1.dll "$PREFIX/bin/"
  # Debian's zlib.pc names /usr/x86_64-w64-mingw32 directly; the SDK's names the SDK.
  sed -e "s|^prefix=.*|prefix=$PREFIX|" -e 's|^exec_prefix=.*|exec_prefix=${prefix}|' \
      -e 's|^libdir=.*|libdir=${prefix}/lib|' -e 's|^sharedlibdir=.*|sharedlibdir=${prefix}/bin|' \
      -e 's|^includedir=.*|includedir=${prefix}/include|' /usr/$HOST/lib/pkgconfig/zlib.pc > "$PREFIX/lib/pkgconfig/zlib.pc"
  if grep -q "$HOST" "$PREFIX/lib/pkgconfig/zlib.pc"; then echo "zlib.pc still names $HOST"; exit 1; fi
}

# Where OpenSSL on Windows looks for openssl.cnf and certificates, and for its engines and modules
# (OPENSSL_ENGINES, OPENSSL_MODULES override the latter): the defaults of OpenSSL's own Windows build.
OPENSSL_WINDOWS_SSLDIR="C:/Program Files/Common Files/SSL"
OPENSSL_WINDOWS_TOP="C:/Program Files/OpenSSL"
step_openssl() {
  local s d; s=$(srcdir openssl); rm -rf "$BLD/openssl"; cp -a "$s" "$BLD/openssl"; cd "$BLD/openssl"
  # shared: libcrypto-3-x64.dll + libssl-3-x64.dll (import libs libcrypto.dll.a, libssl.dll.a)
  ./Configure mingw64 --cross-compile-prefix=$HOST- CC=gcc-posix CXX=g++-posix shared no-tests \
    --prefix="$PREFIX" --libdir=lib "--openssldir=$OPENSSL_WINDOWS_SSLDIR" -O2
  # Configure runs on Linux, where "C:/..." is no absolute path: it would compile in
  # PREFIX/C:/Program Files/Common Files/SSL, and PREFIX/lib/... as the engines and modules folders.
  # The library gets the folders OpenSSL's own Windows build uses instead; the installation still
  # goes to PREFIX (install_sw uses the Makefile's values).
  make -j"$JOBS" build_sw OPENSSLDIR="$OPENSSL_WINDOWS_SSLDIR" \
    ENGINESDIR="$OPENSSL_WINDOWS_TOP/lib/engines-3" MODULESDIR="$OPENSSL_WINDOWS_TOP/lib/ossl-modules"
  make install_sw
  local info; info=$($HOST-strings -a "$PREFIX/bin/libcrypto-3-x64.dll")
  for d in "OPENSSLDIR: \"$OPENSSL_WINDOWS_SSLDIR\"" "MODULESDIR: \"$OPENSSL_WINDOWS_TOP/lib/ossl-modules\""; do
    [[ $info == *"$d"* ]] || { echo "libcrypto-3-x64.dll lacks $d"; exit 1; }
  done
}

step_qtbase() {
  local s; s=$(srcdir qt6-base)
  cmake -S "$s" -B "$BLD/qtbase" "${CMAKE_COMMON[@]}" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_system_zlib=ON -DINPUT_openssl=linked -DFEATURE_openssl_linked=ON -DOPENSSL_ROOT_DIR="$PREFIX" \
    -DFEATURE_schannel=ON
  cp "$BLD/qtbase/config.summary" "$WORK/qtbase-config.summary"
  cmake --build "$BLD/qtbase" --parallel "$JOBS"
  cmake --install "$BLD/qtbase"
}

qt_module() { # qt_module SOURCE_PACKAGE BUILD_NAME [cmake args...]
  local s; s=$(srcdir "$1"); local b=$BLD/$2; shift 2
  "$PREFIX/bin/qt-cmake" -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
  cmake --build "$b" --parallel "$JOBS"
  cmake --install "$b"
}
step_qtsvg()     { qt_module qt6-svg qtsvg; }
step_qt5compat() { qt_module qt6-5compat qt5compat; }

cmake_lib() { # cmake_lib SOURCE_PACKAGE BUILD_NAME [cmake args...]
  local s; s=$(srcdir "$1"); local b=$BLD/$2; shift 2
  cmake -S "$s" -B "$b" "${CMAKE_COMMON[@]}" "$@"
  cmake --build "$b" --parallel "$JOBS"
  cmake --install "$b"
}
step_qtkeychain() {
  cmake_lib qtkeychain qtkeychain -DBUILD_WITH_QT6=ON -DBUILD_SHARED_LIBS=ON -DUSE_CREDENTIAL_STORE=ON \
    -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DECM_MKSPECS_INSTALL_DIR="$PREFIX/mkspecs/modules"
}
step_qcoro() {
  cmake_lib qcoro qcoro -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
    -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QTNETWORK=ON -DQCORO_WITH_QTDBUS=OFF \
    -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=OFF \
    -DECM_MKSPECS_INSTALL_DIR="$PREFIX/mkspecs/modules" "-DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols"
  # Why --export-all-symbols: QCoro marks its classes QCORO*_EXPORT but not their nested awaiter classes
  # (e.g. QCoroNetworkReply::WaitForFinishedOperation), and relies on WINDOWS_EXPORT_ALL_SYMBOLS, which
  # CMake implements for MSVC only; with MinGW, ld then exports only the dllexport-marked symbols and
  # `co_await reply` fails to link (undefined WaitForFinishedOperation::await_ready etc.).
  x86_64-w64-mingw32-objdump -p "$PREFIX/bin/libQCoro6Network.dll" > "$BLD/qcoro/exports.txt"
  grep -q WaitForFinishedOperation "$BLD/qcoro/exports.txt"
}
step_quazip() {
  cmake_lib libquazip1-qt6 quazip -DQUAZIP_QT_MAJOR_VERSION=6 -DBUILD_SHARED_LIBS=ON \
    -DQUAZIP_BZIP2=OFF -DQUAZIP_FETCH_LIBS=OFF -DQUAZIP_ENABLE_TESTS=OFF
}
step_libzip() {
  cmake_lib libzip libzip -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
  # libzip 1.7.3's config names ZLIB::ZLIB without finding it (fixed in later libzip releases);
  # it links the static zlib, as the library itself is static.
  sed -i 's|^include("${CMAKE_CURRENT_LIST_DIR}/libzip-targets.cmake")|include(CMakeFindDependencyMacro)\nset(ZLIB_USE_STATIC_LIBS ON)\nfind_dependency(ZLIB)\n&|' \
    "$PREFIX/lib/cmake/libzip/libzip-config.cmake"
  grep -q 'find_dependency(ZLIB)' "$PREFIX/lib/cmake/libzip/libzip-config.cmake"
}
step_nlohmann() {
  cmake_lib nlohmann-json3 nlohmann -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_CI=OFF
}
step_httplib() {
  # Header-only, with OpenSSL (HTTPS) and zlib; installs httplib.h and lib/cmake/httplib (httplib::httplib).
  cmake_lib cpp-httplib httplib -DHTTPLIB_COMPILE=OFF -DHTTPLIB_REQUIRE_OPENSSL=ON \
    -DHTTPLIB_REQUIRE_ZLIB=ON -DHTTPLIB_USE_BROTLI_IF_AVAILABLE=OFF
  # Debian ships cpp-httplib.pc; the same module name for pkg-config users.
  cat > "$PREFIX/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$PREFIX
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (header-only; OpenSSL and zlib)
Version: 0.11.4
Requires: openssl zlib
Cflags: -I\${includedir} -DCPPHTTPLIB_OPENSSL_SUPPORT -DCPPHTTPLIB_ZLIB_SUPPORT
Libs: -lws2_32 -lcrypt32
EOF
}

# ---------------------------------------------------------------------------------------------------
# What the SDK promises (tools/windows/README.md); the finish step fails when one is missing.
EXPECTED_FILES=(
  toolchain.cmake deploy.sh
  bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Network.dll bin/Qt6Test.dll bin/Qt6Concurrent.dll
  bin/Qt6Xml.dll bin/Qt6Svg.dll bin/Qt6SvgWidgets.dll bin/Qt6Core5Compat.dll bin/libqt6keychain.dll
  bin/libQCoro6Core.dll bin/libQCoro6Network.dll bin/libquazip1-qt6.dll bin/libcrypto-3-x64.dll
  bin/libssl-3-x64.dll bin/zlib1.dll bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll
  bin/openssl.exe bin/qt-cmake lib/ossl-modules/legacy.dll lib/libzip.a lib/libz.a lib/libz.dll.a
  plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll plugins/platforms/qminimal.dll
  plugins/platforms/qdirect2d.dll plugins/imageformats/qsvg.dll plugins/imageformats/qgif.dll
  plugins/imageformats/qico.dll plugins/imageformats/qjpeg.dll plugins/iconengines/qsvgicon.dll
  plugins/tls/qschannelbackend.dll plugins/tls/qopensslbackend.dll plugins/tls/qcertonlybackend.dll
  plugins/styles/qwindowsvistastyle.dll plugins/generic/qtuiotouchplugin.dll
  include/httplib.h include/nlohmann/json.hpp include/qt6keychain/keychain.h include/zlib.h include/zip.h
  lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Svg/Qt6SvgConfig.cmake
  lib/cmake/Qt6Core5Compat/Qt6Core5CompatConfig.cmake lib/cmake/Qt6Keychain/Qt6KeychainConfig.cmake
  lib/cmake/QCoro6/QCoro6Config.cmake lib/cmake/QCoro6Network/QCoro6NetworkConfig.cmake
  lib/cmake/libzip/libzip-config.cmake lib/cmake/httplib/httplibConfig.cmake
  share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake
  lib/pkgconfig/zlib.pc lib/pkgconfig/openssl.pc lib/pkgconfig/libzip.pc lib/pkgconfig/cpp-httplib.pc
  share/pkgconfig/nlohmann_json.pc
)

step_finish() {
  local s
  for s in "${BUILD_STEPS[@]}"; do
    [ "$(cat "$WORK/status/$s" 2>/dev/null)" = ok ] || { echo "step $s has not succeeded: not finishing"; exit 1; }
  done
  # MinGW runtime DLLs every C++ program of this toolchain needs next to it.
  cp /usr/lib/gcc/$HOST/12-posix/libstdc++-6.dll /usr/lib/gcc/$HOST/12-posix/libgcc_s_seh-1.dll \
     /usr/$HOST/lib/libwinpthread-1.dll "$PREFIX/bin/"
  rm -rf "$PREFIX/doc" "$PREFIX/share/doc" "$PREFIX/share/man" "$PREFIX/html"
  find "$PREFIX" -name '*.la' -delete
  # Strip: DLLs and programs fully (symbols only needed for linking stay), static archives of debug info.
  find "$PREFIX" -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0 | xargs -0 -r $HOST-strip --strip-unneeded
  find "$PREFIX" -type f -name '*.a' ! -name '*.dll.a' -print0 | xargs -0 -r $HOST-strip --strip-debug
  # Qt's toolchain wrapper (used by qt-cmake to build further Qt modules) chainloads the SDK's toolchain
  # file by its build-time path; relative instead. The qmake .pri files name the prefix too.
  sed -i "s|\"$PREFIX/toolchain.cmake\"|\"\${CMAKE_CURRENT_LIST_DIR}/../../../toolchain.cmake\"|" \
    "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
  grep -q 'CMAKE_CURRENT_LIST_DIR}/../../../toolchain.cmake' "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
  sed -i "s|$PREFIX|\$\$[QT_INSTALL_PREFIX]|g" "$PREFIX"/mkspecs/*.pri "$PREFIX"/mkspecs/modules/*.pri
  rm -f "$PREFIX/bin/c_rehash"   # OpenSSL's perl script for Unix certificate directories
  # pkg-config files relocatable: before the neutral paths below, which would replace the prefix too.
  local pc
  for pc in "$PREFIX"/lib/pkgconfig/*.pc "$PREFIX"/share/pkgconfig/*.pc; do
    [ -f "$pc" ] || continue
    # nlohmann_json.pc has no prefix variable (its Cflags name the include folder directly): one first.
    grep -q '^prefix=' "$pc" || sed -i "1i prefix=$PREFIX" "$pc"
    sed -i -e "s|^prefix=$PREFIX\$|prefix=\${pcfiledir}/../..|" -e "/^prefix=/!s|$PREFIX|\${prefix}|g" "$pc"
    grep -qx 'prefix=${pcfiledir}/../..' "$pc" || { echo "$pc: not relocatable"; grep '^prefix=' "$pc"; exit 1; }
  done
  # What still names the build's own folders (qmake .prl/.pri files, Qt's build-internal CMake files, used only
  # to build further Qt modules) names neutral ones instead, so the archive carries no path of the build machine.
  # (grep finds none when finish runs again.)
  { grep -rIlZ -e "$WORK" -e "$PREFIX" "$PREFIX" || true; } \
    | xargs -0 -r sed -i -e "s|$WORK|$NEUTRAL_WORK|g" -e "s|$PREFIX|$NEUTRAL_PREFIX|g"
  # The deploy helper (the cross build has no windeployqt).
  cat > "$PREFIX/deploy.sh" <<'EOF'
#!/bin/sh
# Copies what a program built with this SDK needs next to its .exe: every DLL of the SDK's bin/
# (Qt, QCoro, QtKeychain, QuaZip, OpenSSL, zlib, MinGW runtime) and Qt's plugin folders.
# Usage: deploy.sh DIR_OF_THE_EXE
set -eu
sdk=$(cd "$(dirname "$0")" && pwd); dst=$1
mkdir -p "$dst"
cp "$sdk"/bin/*.dll "$dst"/
for p in platforms imageformats iconengines tls styles generic networkinformation; do
  [ -d "$sdk/plugins/$p" ] && mkdir -p "$dst/$p" && cp "$sdk/plugins/$p"/*.dll "$dst/$p"/
done
exit 0
EOF
  chmod +x "$PREFIX/deploy.sh"
  rm -f "$PREFIX/.velmora-sdk-prefix"

  # Checks. Text files naming the build's folders: none may be left.
  if grep -rlI -e "$WORK" -e "$PREFIX" "$PREFIX"; then echo "these files still name $WORK or $PREFIX"; exit 1; fi
  # Binaries naming them (e.g. a source path kept by __FILE__): listed only.
  echo "binaries naming the build's folders: $(grep -rla -e "$WORK" -e "$PREFIX" "$PREFIX" | wc -l)"
  local absent=0 f
  for f in "${EXPECTED_FILES[@]}"; do [ -e "$PREFIX/$f" ] || { echo "missing: $f"; absent=1; }; done
  [ $absent = 0 ]
  # A folder laid out by deploy.sh holds every DLL its files import (or they are part of Windows).
  if [ -f "$SCRIPT_DIR/windows_folder.py" ]; then
    rm -rf "$WORK/deploy-check"
    "$PREFIX/deploy.sh" "$WORK/deploy-check"
    python3 "$SCRIPT_DIR/windows_folder.py" check "$WORK/deploy-check"
  else
    echo "no windows_folder.py beside this script: the import check of deploy.sh's folder is skipped"
  fi

  cp "$WORK/host-packages.txt" "$PREFIX/BUILD-HOST-PACKAGES.txt"
  cp "$WORK/qtbase-config.summary" "$PREFIX/QT-CONFIG-SUMMARY.txt"
  cat "$WORK/source-packages.txt" "$WORK/qtsvg-origin.txt" > "$PREFIX/BUILD-SOURCE-PACKAGES.txt"
  touch "$WORK/finished"
  du -sh "$PREFIX"
}

step_pack() {
  [ -f "$WORK/finished" ] || { echo "the prefix is not finished"; exit 1; }
  mkdir -p "$(dirname "$ARCHIVE")"; rm -f "$ARCHIVE" "$ARCHIVE.part"
  # Sorted names, owner root, and the folder renamed to the archive's name.
  local base; base=$(basename "$PREFIX" | sed 's/[.[\*^$]/\\&/g')
  tar -C "$(dirname "$PREFIX")" --sort=name --owner=0 --group=0 --numeric-owner \
    --transform="s,^$base\(/\|\$\),$TOP\1," -cf - "$(basename "$PREFIX")" | xz -T"$JOBS" -6 > "$ARCHIVE.part"
  [ "$(tar -tf "$ARCHIVE.part" | cut -d/ -f1 | sort -u)" = "$TOP" ] || { echo "the archive holds more than $TOP/"; exit 1; }
  tar -tf "$ARCHIVE.part" | grep -x "$TOP/toolchain.cmake" > /dev/null
  mv "$ARCHIVE.part" "$ARCHIVE"
  ls -l "$ARCHIVE"; du -sb "$PREFIX"
}

# ---------------------------------------------------------------------------------------------------
for step in "${ALL_STEPS[@]}"; do
  [[ $SELECTED == *" $step "* ]] || continue
  if [ "$step" = finish ] && [ ${#FAILED[@]} -gt 0 ]; then
    echo "FAILED steps: ${FAILED[*]}. Fix them, then: STEPS=\"${FAILED[*]} finish pack\" WORK=$WORK $0 $PREFIX $ARCHIVE"
    exit 1
  fi
  run_step "$step"
  [ "$step" = finish ] && cp "$TIMES" "$PREFIX/BUILD-TIMES.txt"
done
printf '%-16s %5d s\n' total $(( $(date +%s) - T0 )) | tee -a "$TIMES"
[ -d "$PREFIX" ] && echo "SDK:     $PREFIX ($(du -sh "$PREFIX" | cut -f1))"
[ -f "$ARCHIVE" ] && echo "archive: $ARCHIVE ($(du -h "$ARCHIVE" | cut -f1))"
if [ ${#FAILED[@]} -gt 0 ]; then echo "FAILED steps: ${FAILED[*]}"; exit 1; fi
exit 0
}
