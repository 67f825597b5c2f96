#pragma once
// The one way a parser reads a file by its path: open it, parse it, and log a file
// that cannot be opened or a parse that throws, in one style; every record logged
// meanwhile on the thread names the file ("'<path>': <message>").
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_io.hpp"
#include "common/file_reader.hpp"
#include "common/log.hpp"
#include "common/source.hpp"

namespace QUOR::detail {

/// While it lives, every record this thread logs starts with "'<path>': ".
class RecordsNameFile {
 public:
  explicit RecordsNameFile(const std::string& path);
  ~RecordsNameFile();
  RecordsNameFile(const RecordsNameFile&) = delete;
  RecordsNameFile& operator=(const RecordsNameFile&) = delete;

 private:
  const std::string* outer_;
};

/// The file a record of this thread is about, or null (what emit() prefixes).
const std::string* file_in_records();

/// `parse(source)` over the file at `path`, or null: a file that cannot be opened (or
/// is no regular file), with the reason, and a parse that throws are logged as errors
/// of `format`.
template <class Parse>
auto parse_file(std::string_view format, const std::string& path, Parse&& parse)
    -> decltype(parse(std::declval<const Source&>())) {
  const RecordsNameFile naming(path);
  try {
    const auto file = FileReader::open(path);
    if (!file) {
      log_error("{}: cannot open the file: {}", format, io::InputFile::why_not_opened(path));
      return nullptr;
    }
    return parse(Source(*file));
  } catch (const std::exception& e) {
    log_error("{}: parsing failed: {}", format, e.what());
  } catch (...) {
    log_error("{}: parsing failed", format);
  }
  return nullptr;
}

}  // namespace QUOR::detail
