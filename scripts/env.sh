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
