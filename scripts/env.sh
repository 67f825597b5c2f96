# Sourced by the build scripts: picks a JDK 17 (a machine may hold several) and the
# build folders.
quor_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

jdk_is_17() { [ -x "$1/bin/javac" ] && "$1/bin/javac" -version 2>&1 | grep -q '^javac 17\.'; }
if [ -z "${JAVA_HOME:-}" ] || ! jdk_is_17 "$JAVA_HOME"; then
  for candidate in /usr/lib/jvm/java-17-openjdk-amd64 /usr/lib/jvm/java-17-openjdk-* /usr/lib/jvm/*17*; do
    if jdk_is_17 "$candidate"; then JAVA_HOME="$candidate"; break; fi
  done
fi
export JAVA_HOME
export PATH="$JAVA_HOME/bin:$PATH"

build_dir="${QUOR_BUILD_DIR:-$quor_root/build}"
asan_dir="${QUOR_ASAN_BUILD_DIR:-$quor_root/build-asan}"
jobs="${QUOR_JOBS:-$(nproc)}"
windows_dir="${QUOR_WINDOWS_BUILD_DIR:-$quor_root/build-windows}"
# Warnings are errors in CI (CI set), as every build configured here passes it on.
quor_werror=OFF
[ -n "${CI:-}" ] && quor_werror=ON

# Configures build-asan/: everything built with AddressSanitizer and UBSan, with clang
# (and then the fuzz targets) where the machine has it. Used by scripts/test and
# scripts/fuzz.
configure_asan_build() {
  local compiler=() fuzz=OFF
  if command -v clang++ >/dev/null 2>&1; then
    compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    fuzz=ON
  fi
  cmake -S "$quor_root" -B "$asan_dir" -G Ninja -DQUOR_WERROR="$quor_werror" \
    -DQUOR_SANITIZE=ON -DQUOR_FUZZ="$fuzz" -DQUOR_BUILD_BRIDGE=ON "${compiler[@]}" >/dev/null
}
# scripts/build-cross TARGET builds in build-TARGET/ (QUOR_CROSS_BUILD_ROOT: elsewhere):
# every platform that ships but Windows, which scripts/build-windows builds.
cross_root="${QUOR_CROSS_BUILD_ROOT:-$quor_root}"
source "$quor_root/scripts/platforms.sh"
cross_targets=()
for platform in "${quor_platforms[@]}"; do
  if [[ "$platform" != windows-* ]]; then cross_targets+=("$platform"); fi
done

# The folder of the natives that ship for PLATFORM (scripts/platforms.sh): the Release
# builds of scripts/build-cross and scripts/build-windows, their split debug info in the
# debug/ folder beside it.
shipped_natives_dir() {
  case "$1" in
    windows-x86_64) echo "$windows_dir/bin" ;;
    *) echo "$cross_root/build-$1/bin" ;;
  esac
}
