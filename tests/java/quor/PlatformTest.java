package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The names the loader derives from os.name and os.arch, as each JVM reports them. */
class PlatformTest {
  @ParameterizedTest(name = "{0} {1}")
  @CsvSource(nullValues = "none",
      value =
          {
              // os.name, os.arch, resource folder, bridge, QUOR, Ghidra's os/ folder
              "Linux, amd64, linux-x86_64, libquor-jni-linux-x86_64.so, libQUOR.so, linux_x86_64",
              "Linux, aarch64, linux-aarch64, libquor-jni-linux-aarch64.so, libQUOR.so, linux_arm_64",
              "Mac OS X, x86_64, darwin-x86_64, libquor-jni-darwin-x86_64.dylib, libQUOR.dylib, mac_x86_64",
              "Mac OS X, aarch64, darwin-aarch64, libquor-jni-darwin-aarch64.dylib, libQUOR.dylib, mac_arm_64",
              "Darwin, arm64, darwin-aarch64, libquor-jni-darwin-aarch64.dylib, libQUOR.dylib, mac_arm_64",
              "Windows 11, amd64, windows-x86_64, quor-jni-windows-x86_64.dll, QUOR.dll, win_x86_64",
              "Windows Server 2022, x64, windows-x86_64, quor-jni-windows-x86_64.dll, QUOR.dll, win_x86_64",
              "Windows 11, aarch64, windows-aarch64, quor-jni-windows-aarch64.dll, QUOR.dll, win_arm_64",
              "Linux, riscv64, linux-riscv64, libquor-jni-linux-riscv64.so, libQUOR.so, none",
              "FreeBSD, amd64, freebsd-x86_64, libquor-jni-freebsd-x86_64.so, libQUOR.so, none",
          })
  void
  namesFollowTheJvmsProperties(
      String osName, String osArch, String id, String bridge, String quor, String ghidraFolder) {
    Loader.Platform platform = Loader.Platform.of(osName, osArch);
    assertEquals(id, platform.id());
    assertEquals(bridge, platform.bridgeFile());
    assertEquals(quor, platform.quorFile());
    assertEquals(ghidraFolder, platform.ghidraFolder());
  }
}
