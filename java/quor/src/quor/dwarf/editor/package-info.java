/**
 * What a DWARF compilation unit holds: functions (with their address ranges,
 * parameters, lexical blocks, labels and stack variables), global variables, and base,
 * pointer, array, structure, enumeration, typedef and function types. A
 * {@link quor.dwarf.editor.CompilationUnit} makes each; setters return their object, so
 * that calls chain. Closing an object frees its handle only: what it stands for stays
 * in the unit and is written.
 */
package quor.dwarf.editor;
