/* Loads the bridge DLL as the JVM does (LoadLibrary) and finds JNI_OnLoad in it.
 * QUOR.dll is found beside this program. Prints what it did; 0 when both worked. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: load_bridge BRIDGE.dll\n");
    return 2;
  }
  HMODULE bridge = LoadLibraryA(argv[1]);
  if (bridge == NULL) {
    fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  FARPROC on_load = GetProcAddress(bridge, "JNI_OnLoad");
  if (on_load == NULL) {
    fprintf(stderr, "GetProcAddress(JNI_OnLoad) failed: error %lu\n", GetLastError());
    return 1;
  }
  printf("loaded %s, JNI_OnLoad found\n", argv[1]);
  FreeLibrary(bridge);
  return 0;
}
