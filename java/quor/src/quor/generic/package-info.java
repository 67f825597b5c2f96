/**
 * What every parsed file answers, whatever its format: a {@link quor.generic.Binary}'s
 * image base and the translation of file offsets to addresses, and a
 * {@link quor.generic.Relocation}'s address and size. The format packages' classes
 * extend these; {@link quor.dwarf.Editor#forBinary} takes any of them.
 *
 * <h2>Releasing</h2>
 * Every object of the API that wraps a native one is {@link java.lang.AutoCloseable}:
 * {@code close()} (or {@code destroy()}) frees it at once, may be called again, and
 * leaves every method answering its default. An object never closed is freed once it
 * is unreachable. Objects borrowed from another (a relocation from its binary) must
 * not be used after their owner is closed; see {@link quor.generic.Binary}.
 */
package quor.generic;
