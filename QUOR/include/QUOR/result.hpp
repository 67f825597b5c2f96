#pragma once
// Value-or-error results for queries that can fail on a given file.
#include <cstdint>
#include <utility>
#include <variant>

namespace QUOR {

enum class error_code : uint32_t {
  read_error = 1,
  not_found,
  not_implemented,
  not_supported,
  corrupted,
  conversion_error,
  read_out_of_bound,
  file_error,
};

template <class T>
class result {
 public:
  result(T value) : storage_(std::move(value)) {}  // NOLINT: implicit by design
  result(error_code error) : storage_(error) {}    // NOLINT: implicit by design

  bool has_value() const { return std::holds_alternative<T>(storage_); }
  explicit operator bool() const { return has_value(); }

  /// The value; only valid when has_value().
  const T& value() const { return *std::get_if<T>(&storage_); }
  T& value() { return *std::get_if<T>(&storage_); }
  const T& operator*() const { return value(); }

  /// The error; only valid when !has_value().
  error_code error() const { return *std::get_if<error_code>(&storage_); }

 private:
  std::variant<T, error_code> storage_;
};

template <class T>
result<T> make_error(error_code e) {
  return result<T>(e);
}

}  // namespace QUOR
