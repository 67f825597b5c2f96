/**
 * DWARF debug information for a parsed binary: a {@link quor.dwarf.Editor} made for the
 * binary holds compilation units ({@link quor.dwarf.editor}), and
 * {@link quor.dwarf.Editor#writeTo} writes them as a small ELF file of DWARF 5 that a
 * debugger loads beside the binary ({@code gdb -ex 'symbol-file OUT' -ex 'exec-file
 * BINARY'}).
 */
package quor.dwarf;
