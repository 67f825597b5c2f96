/**
 * PE images (Windows executables and DLLs, PE32 and PE32+): {@link quor.pe.Binary#open}
 * parses one; from it come the load configuration ({@link quor.pe.LoadConfiguration},
 * with its {@link quor.pe.CodeIntegrity} record and, in hybrid ARM64 and x86 images,
 * its {@link quor.pe.CHPEMetadata}), the directory it was found through
 * ({@link quor.pe.DataDirectory}) and the exception entries
 * ({@link quor.pe.Binary#exceptions}: {@link quor.pe.RuntimeFunctionX64} and the
 * ARM64 forms of {@link quor.pe.aarch64}). {@link quor.pe.Utils#isPE} tests a file's
 * format.
 */
package quor.pe;
