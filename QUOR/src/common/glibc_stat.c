/* stat, fstat and lstat for a build that needs glibc older than 2.33, whose libc has
   them only as __xstat64, __fxstat64 and __lxstat64 (glibc's own libc_nonshared.a
   wrapped them so). The cross compiler's stand-in for libc_nonshared makes the system
   calls itself and sets an errno of its own, not the C library's (a thread-local in
   the static TLS block, besides): QUOR reads errno after these calls, so it wraps the
   C library's functions as glibc did. */
#define _LARGEFILE64_SOURCE 1 /* struct stat64 */
#include <sys/stat.h>

#if defined(__x86_64__)
#define QUOR_STAT_VERSION 1 /* _STAT_VER_LINUX */
#elif defined(__aarch64__)
#define QUOR_STAT_VERSION 0 /* _STAT_VER of the generic layout */
#else
#error "the stat version of this architecture is not known"
#endif

/* On 64-bit Linux struct stat and struct stat64 are one layout. */
_Static_assert(sizeof(struct stat) == sizeof(struct stat64), "stat is stat64");

extern int __xstat64(int version, const char* path, struct stat64* status);
extern int __fxstat64(int version, int fd, struct stat64* status);
extern int __lxstat64(int version, const char* path, struct stat64* status);

__attribute__((visibility("hidden"))) int stat(const char* path, struct stat* status) {
  return __xstat64(QUOR_STAT_VERSION, path, (struct stat64*)status);
}

__attribute__((visibility("hidden"))) int fstat(int fd, struct stat* status) {
  return __fxstat64(QUOR_STAT_VERSION, fd, (struct stat64*)status);
}

__attribute__((visibility("hidden"))) int lstat(const char* path, struct stat* status) {
  return __lxstat64(QUOR_STAT_VERSION, path, (struct stat64*)status);
}
