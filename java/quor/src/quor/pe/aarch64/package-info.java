/**
 * The two forms of an ARM64 exception entry: {@link quor.pe.aarch64.PackedFunction},
 * whose unwind data is packed into the entry, and
 * {@link quor.pe.aarch64.UnpackedFunction}, whose {@code .xdata} record QUOR reads.
 */
package quor.pe.aarch64;
