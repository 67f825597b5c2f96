#include <windows.h>

#include <string>

#include "common/file_io.hpp"

namespace QUOR::detail::io {
namespace {

// Paths pass as UTF-8; Windows takes them as UTF-16.
std::optional<std::wstring> widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int wide =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), wide);
  return out;
}

std::string reason(DWORD code) {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const intptr_t kClosed = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

std::optional<InputFile> InputFile::open(const std::string& path) {
  const auto wide = widen(path);
  if (!wide) return std::nullopt;
  HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  // Pipes, consoles and devices are not disk files; folders do not open this way.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    ::CloseHandle(file);
    return std::nullopt;
  }
  return InputFile(reinterpret_cast<intptr_t>(file), static_cast<uint64_t>(size.QuadPart));
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_), size_(other.size_) {
  other.handle_ = kClosed;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    size_ = other.size_;
    other.handle_ = kClosed;
  }
  return *this;
}

InputFile::~InputFile() { close(); }

void InputFile::close() {
  if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
  handle_ = kClosed;
}

std::optional<size_t> InputFile::read_at(uint64_t offset, uint8_t* out, size_t count) const {
  size_t got = 0;
  while (got < count) {
    if (offset > static_cast<uint64_t>(INT64_MAX) - got) break;  // beyond any file
    const uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const size_t left = count - got;
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!::ReadFile(as_handle(handle_), out + got, chunk, &n, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

std::optional<WriteFailure> replace_file(const std::string& path,
                                         const std::vector<uint8_t>& bytes) {
  const auto target = widen(path);
  if (!target) return WriteFailure{"convert the name of", "not valid UTF-8"};
  // The new file sits beside the target, so the move never crosses a volume.
  const size_t slash = target->find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? L"." : target->substr(0, slash + 1);
  wchar_t temp[MAX_PATH + 1];
  if (::GetTempFileNameW(folder.c_str(), L"quo", 0, temp) == 0) {
    return WriteFailure{"create a file beside", reason(::GetLastError())};
  }
  HANDLE file = ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  const char* step = file == INVALID_HANDLE_VALUE ? "open" : nullptr;
  DWORD error = step != nullptr ? ::GetLastError() : 0;
  for (size_t done = 0; step == nullptr && done < bytes.size();) {
    const size_t left = bytes.size() - done;
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &n, nullptr) || n == 0) {
      step = "write";
      error = ::GetLastError();
    }
    done += n;
  }
  if (step == nullptr && !::FlushFileBuffers(file)) {
    step = "flush";
    error = ::GetLastError();
  }
  if (file != INVALID_HANDLE_VALUE && !::CloseHandle(file) && step == nullptr) {
    step = "close";
    error = ::GetLastError();
  }
  if (step == nullptr &&
      !::MoveFileExW(temp, target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    step = "replace";
    error = ::GetLastError();
  }
  if (step == nullptr) return std::nullopt;
  ::DeleteFileW(temp);
  return WriteFailure{step, reason(error)};
}

}  // namespace QUOR::detail::io
