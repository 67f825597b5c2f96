package quor.bench;

import java.util.OptionalLong;

/**
 * The floor of a native call (libquor-jni-floor.so, test-only): natives that do only
 * what a bridge native cannot avoid, for {@link Bench} to set each bridge call
 * beside. {@code impl} holds the address of one native 64-bit value.
 */
final class Floor {
  static {
    System.load(System.getProperty("quor.bench.floor"));
  }

  private long impl;

  private Floor(long impl) {
    this.impl = impl;
  }

  /** A new object whose handle holds {@code value}. */
  static native Floor create(long value);

  /** Returns a constant: the JNI transition alone. */
  native long empty();

  /** GetLongField of impl plus one dereference: a plain getter. */
  native long read();

  /** {@link #read()} boxed by OptionalLong.of through a cached static method. */
  native OptionalLong readOptional();

  /** NewObject "(J)V" with a fresh handle holding this object's value: a factory. */
  native Floor make();

  /** Frees the handle and clears impl. */
  native void destroy();
}
