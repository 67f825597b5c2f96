/**
 * ELF files: {@link quor.elf.Binary#open} parses one (or says why it cannot),
 * {@link quor.elf.Binary#relocations} walks its relocations, and
 * {@link quor.elf.Utils#isELF} tests a file's format without parsing it.
 */
package quor.elf;
