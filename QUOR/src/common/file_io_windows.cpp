#include <windows.h>

#include <string>

#include "common/file_io.hpp"

namespace QUOR::detail::io {
namespace {

// Paths pass as UTF-8; Windows takes them as UTF-16.
std::optional<std::wstring> widen(const std::string& text) {
  // MultiByteToWideChar fails on a length of zero, so without this test an empty path would look
  // like malformed UTF-8.
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  const int size = static_cast<int>(text.size());
  // The first call only measures and the second fills the string: the two bytes of "é" give a size
  // of 1. Malformed input fails here instead of turning into replacement characters that name
  // another file.
  const int wide =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), wide);
  return out;
}

std::string reason(DWORD code) {
  char* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast and the
  // LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone, since no arguments are passed
  // for them.
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
  if (text != nullptr) ::LocalFree(text);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied", which fits inside a longer message.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

HANDLE as_handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const intptr_t kClosed = kNoFile;  // INVALID_HANDLE_VALUE

}  // namespace

std::optional<InputFile> InputFile::open(const std::string& path) {
  const auto wide = widen(path);
  if (!wide) return std::nullopt;
  // Sharing all three accesses lets other programs write, rename or delete the file while it is
  // open, so the size taken below is a snapshot and read_at() has to cope with an earlier end.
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

std::string InputFile::why_not_opened(const std::string& path) {
  if (path.empty()) return "an empty path";
  const auto wide = widen(path);
  if (!wide) return "not a UTF-8 path";
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return "no such file";
    if (code == ERROR_ACCESS_DENIED) return "not readable (access denied)";
    return reason(code);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder, not a regular file";
  HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_ACCESS_DENIED ? "not readable (access denied)" : reason(code);
  }
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return disk ? "it could not be opened (it changed while it was opened)" : "not a regular file";
}

InputFile::InputFile(InputFile&& other) noexcept : handle_(other.handle_), size_(other.size_) {
  // The source gives up the handle, so just one of the two objects closes it.
  other.handle_ = kClosed;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Assigning an object to itself would otherwise close the very handle it is about to keep.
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

// Loops until `count` bytes are read or the file ends, so a short count means the end was reached.
// An error yields nothing, even when earlier chunks were read.
std::optional<size_t> InputFile::read_at(uint64_t offset, uint8_t* out, size_t count) const {
  size_t got = 0;
  while (got < count) {
    // Subtracting on the right keeps the test from wrapping, as offset + got could for an offset
    // near 2^64.
    if (offset > static_cast<uint64_t>(INT64_MAX) - got) break;  // beyond any file
    // The position travels with each call, split in two halves: 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    const uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const size_t left = count - got;
    // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB: 2.5 GiB takes
    // three calls of 1, 1 and 0.5 GiB if each is filled.
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!::ReadFile(as_handle(handle_), out + got, chunk, &n, &where)) {
      // A read given an OVERLAPPED reports the end of the file as a failure; it ends the loop like
      // a read of zero bytes.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

namespace {

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  }
  return out;
}

WriteFailure failed(const char* step, DWORD error) { return {step, reason(error)}; }

}  // namespace

// Windows has no unnamed files: the new file is always a named one beside the target.
std::optional<Replacement> Replacement::create(const std::string& path, WriteFailure& failure,
                                               Temporary) {
  auto target = widen(path);
  if (!target || target->empty()) {
    failure = {"convert the name of", "not valid UTF-8"};
    return std::nullopt;
  }
  // An existing target, opened through its links: it must be a file on a disk,
  // and the file at the end of the links is the one replaced.
  bool replaces = false;
  // Asking for attributes alone works on a target whose content may not be read. BACKUP_SEMANTICS
  // lets a folder open too, so that it is recognised and refused below.
  HANDLE existing = ::CreateFileW(target->c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = ::GetFileType(existing) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(existing, &info) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    wchar_t final_path[MAX_PATH + 1];
    const DWORD length =
        regular ? ::GetFinalPathNameByHandleW(existing, final_path, MAX_PATH, FILE_NAME_NORMALIZED)
                : 0;
    ::CloseHandle(existing);
    if (!regular) {
      failure = {"replace", "not a regular file; it is left alone"};
      return std::nullopt;
    }
    if (length > 0 && length < MAX_PATH) target = std::wstring(final_path, length);
    replaces = true;
  } else if (const DWORD error = ::GetLastError();
             error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    // The two not-found codes mean a new file. After any other error it is unknown whether
    // something would be replaced, so nothing is created.
    failure = failed("reach", error);
    return std::nullopt;
  }

  // The new file sits beside the target, so the move never crosses a volume.
  const size_t slash = target->find_last_of(L"/\\");
  // "C:\a\b.txt" gives "C:\a\" and a bare "b.txt" gives ".". The slash stays, because "C:" without
  // it means the current folder of that drive, not its root.
  const std::wstring folder = slash == std::wstring::npos ? L"." : target->substr(0, slash + 1);
  wchar_t temp[MAX_PATH + 1];
  // With 0 as its number the call picks an unused name and creates the empty file, which reserves
  // the name. That is why the open below truncates an existing file.
  if (::GetTempFileNameW(folder.c_str(), L"quo", 0, temp) == 0) {
    failure = failed("create a file beside", ::GetLastError());
    return std::nullopt;
  }
  HANDLE file = ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The error is read before DeleteFileW, which could overwrite it.
    failure = failed("open", ::GetLastError());
    ::DeleteFileW(temp);
    return std::nullopt;
  }
  return Replacement(narrow(*target), narrow(temp), reinterpret_cast<intptr_t>(file), replaces, 0,
                     0, 0);
}

Replacement::~Replacement() { discard(); }

// The handle is closed first, since it was opened without sharing and would block the deletion.
// Both fields are emptied, so a second call, or one after a successful commit(), does nothing.
void Replacement::discard() {
  if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
  handle_ = kClosed;
  if (!temp_.empty()) {
    if (const auto temp = widen(temp_)) ::DeleteFileW(temp->c_str());
  }
  temp_.clear();
}

// Writes all of `data` or returns the failure; pieces already written before a failure stay in the
// new file.
std::optional<WriteFailure> Replacement::write_at(uint64_t offset, const uint8_t* data,
                                                  size_t size) {
  for (size_t done = 0; done < size;) {
    const uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const size_t left = size - done;
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!::WriteFile(as_handle(handle_), data + done, chunk, &n, &where)) {
      return failed("write", ::GetLastError());
    }
    // A successful write of zero bytes would make the loop run forever, so it counts as a full
    // disk.
    if (n == 0) return failed("write", ERROR_DISK_FULL);
    done += n;
  }
  return std::nullopt;
}

// FlushFileBuffers is the commit's flush; taken early it would flush the metadata
// and the volume's cache each time.
std::optional<WriteFailure> Replacement::flush_written() { return std::nullopt; }

std::optional<WriteFailure> Replacement::commit() {
  // The content is flushed before the rename, so the target's name does not come to stand for data
  // still waiting in the cache.
  if (!::FlushFileBuffers(as_handle(handle_))) return failed("flush", ::GetLastError());
  const HANDLE file = as_handle(handle_);
  // Cleared before the close, so that discard() does not close the same handle again if
  // CloseHandle fails. The close itself must precede the move, because the handle shares nothing.
  handle_ = kClosed;
  if (!::CloseHandle(file)) return failed("close", ::GetLastError());
  const auto temp = widen(temp_);
  const auto target = widen(target_);
  if (!temp || !target) return WriteFailure{"convert the name of", "not valid UTF-8"};
  // ReplaceFile keeps the replaced file's attributes and access lists.
  const bool moved =
      replaces_ ? ::ReplaceFileW(target->c_str(), temp->c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                : ::MoveFileExW(temp->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  // MoveFileExW gets no replace flag, so it fails if a file took the target's name after create()
  // looked. On failure temp_ stays set and discard() still deletes the new file.
  if (!moved) return failed("replace", ::GetLastError());
  temp_.clear();  // it is the target now
  return std::nullopt;
}

}  // namespace QUOR::detail::io
