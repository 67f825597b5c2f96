/**
 * Mach-O files: {@link quor.macho.FatBinary#open} parses a fat (universal) or thin file
 * and is {@link java.lang.Iterable} over its images, {@link quor.macho.Binary#open} takes
 * the image of a thin file (or a fat file's first), and {@link quor.macho.Header} gives
 * an image's CPU and file type. {@link quor.macho.Utils} tests a file's format.
 */
package quor.macho;
