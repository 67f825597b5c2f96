/**
 * The bridge itself: which QUOR it runs against ({@link quor.Utils}) and how it is
 * loaded ({@link quor.Loader}, which every class with natives calls as it initializes).
 * The formats are in the packages below: {@link quor.elf}, {@link quor.pe} and
 * {@link quor.macho} parse files, {@link quor.generic} is what every parsed file
 * answers, and {@link quor.dwarf} builds DWARF for one.
 */
package quor;
