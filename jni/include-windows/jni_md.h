/* The machine-dependent part of jni.h for 64-bit Windows, as JNI defines it for that
 * platform: natives and JNI_OnLoad are exported from the DLL and use the platform's
 * standard calling convention; jint is 32 bits wide and jlong 64. */
#ifndef QUOR_JNI_MD_H
#define QUOR_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

/* long is 32 bits on Windows, also in 64-bit code. */
typedef long jint;
typedef __int64 jlong;
typedef signed char jbyte;

#endif
