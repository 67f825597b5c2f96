package quor.bench;

import java.lang.ref.Cleaner;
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

  /**
   * GetLongField of impl, then NewLocalRef of an object kept as a global reference: a
   * getter of a cached object (an enum constant), which a native returns as a local one.
   */
  native Object readConstant();

  /** NewObject "(J)V" with a fresh handle holding this object's value: a factory. */
  native Floor make();

  /** Frees the handle and clears impl. */
  native void destroy();

  /** NewObject "(J)V" of a {@link Tracked} with a fresh handle holding this object's value. */
  native Tracked makeTracked();

  /**
   * The least a Java object freed by a Cleaner costs: registered with one the plainest
   * way in its constructor, destroyed through its Cleanable, whose action frees the
   * handle with one native call.
   */
  static final class Tracked {
    private static final Cleaner CLEANER = Cleaner.create();

    private final Cleaner.Cleanable cleanable;

    private Tracked(long impl) {
      cleanable = CLEANER.register(this, new Free(impl));
    }

    /** Frees the handle now; the Cleaner would otherwise once this is unreachable. */
    void destroy() {
      cleanable.clean();
    }

    private record Free(long impl) implements Runnable {
      @Override
      public void run() {
        free(impl);
      }
    }

    private static native void free(long impl);
  }
}
