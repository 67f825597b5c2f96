# Shared by the checks of the cross-built natives.
fail() { echo "${0##*/}: $*" >&2; exit 1; }

# check_quor_exports NAME EXPORTS PREFIX: libQUOR exports QUOR's API alone (its
# functions, type infos and vtables): nothing of the C++ runtime, spdlog or fmt.
# PREFIX is what the platform puts before a C symbol name (Mach-O: _).
check_quor_exports() {
  local name="$1" exports="$2" prefix="$3" others
  others="$(grep -vE "^${prefix}_Z(N|NK|TIN|TSN|TVN)4QUOR" <<<"$exports" || true)"
  [ -z "$others" ] || fail "$name exports more than QUOR's API: $(echo $others | head -c 400)"
  [ -n "$exports" ] || fail "$name exports nothing"
}

# check_size FILE MAX_BYTES
check_size() {
  local size
  size="$(stat -c %s "$1")"
  [ "$size" -le "$2" ] || fail "$(basename "$1") is $size bytes, more than $2"
}

# check_split_elf FILE DEBUG_FILE: FILE carries no debug info or symbol table and
# names DEBUG_FILE, which holds them, by .gnu_debuglink and by build id.
check_split_elf() {
  local lib="$1" debug="$2" name sections link id debug_id
  name="$(basename "$lib")"
  sections="$(readelf -SW "$lib")"
  grep -qE '\.debug_|\.symtab' <<<"$sections" && fail "$name is not stripped"
  [ -f "$debug" ] || fail "its debug info $debug is missing"
  link="$(readelf --string-dump=.gnu_debuglink "$lib" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')"
  [ "$link" = "$(basename "$debug")" ] || fail "$name's .gnu_debuglink names '$link'"
  id="$(readelf -nW "$lib" | sed -n 's/.*Build ID: *//p')"
  debug_id="$(readelf -nW "$debug" | sed -n 's/.*Build ID: *//p')"
  [ -n "$id" ] || fail "$name has no build id"
  [ "$id" = "$debug_id" ] || fail "$name's build id $id is not its debug file's ($debug_id)"
  readelf -SW "$debug" | grep -q '\.debug_info' || fail "$(basename "$debug") holds no .debug_info"
}
