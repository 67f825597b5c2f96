# Sourced by the distribution scripts: the platforms that ship, and each one's names
# (as quor.Loader derives them from os.name and os.arch).
#   PLATFORM        the jar's resource folder and the build-cross target: linux-x86_64
#   ghidra folder   the distribution's os/ folder, named as Ghidra names it: linux_x86_64
#   bridge, QUOR    the two natives
# The list lives in cmake/platforms.txt, which the build reads too.
quor_platforms=()
while read -r platform; do
  if [[ "$platform" =~ ^[a-z] ]]; then quor_platforms+=("$platform"); fi
done <"$(dirname "${BASH_SOURCE[0]}")/../cmake/platforms.txt"

quor_ghidra_folder() {
  local os="${1%%-*}" arch="${1#*-}"
  case "$os" in darwin) os=mac ;; windows) os=win ;; esac
  case "$arch" in aarch64) arch=arm_64 ;; esac
  echo "${os}_${arch}"
}

quor_bridge_file() {
  case "$1" in
    windows-*) echo "quor-jni-$1.dll" ;;
    darwin-*) echo "libquor-jni-$1.dylib" ;;
    *) echo "libquor-jni-$1.so" ;;
  esac
}

quor_quor_file() {
  case "$1" in
    windows-*) echo QUOR.dll ;;
    darwin-*) echo libQUOR.dylib ;;
    *) echo libQUOR.so ;;
  esac
}
