#include "PE/toolchain.hpp"

#include "common/toolchain.hpp"

namespace quor_pe_test {

using namespace quor_test::support;

std::string mingw_image(const std::string& name, bool pe32_plus, const std::string& code) {
  return compile_once(name, code,
                      quote(pe32_plus ? tool::mingw64 : tool::mingw32) + " -O2 {src} -o {out}");
}

std::string msvc_image(const std::string& name, const std::string& arch, const std::string& code) {
  // Without an SDK: no C library, our own entry point; i386 images would otherwise
  // need a safe-exception-handler table that objects without one cannot give.
  return compile_once(name, code,
                      quote(tool::clang) + " --target=" + arch +
                          "-pc-windows-msvc -O2 -c {src} -o {out}.obj && " + quote(tool::lld_link) +
                          " /nodefaultlib /entry:main /subsystem:console" +
                          (arch == "i686" ? " /safeseh:no" : "") + " {out}.obj /out:{out}");
}

}  // namespace quor_pe_test
