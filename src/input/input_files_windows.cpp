// The system's file calls on Windows (input/input_files.hpp).
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cerrno>
#include <memory>
#include <new>

#include "input/input_files.hpp"
#include "text/utf8.hpp"

namespace gridlay {

namespace {

// Room for a name in UTF-16: as many units as the UTF-8 name has bytes.
std::array<wchar_t, file_name_max * utf8_bytes_per_sjis_byte + 1> wide_name{};

// name in UTF-16 in wide_name; false when it has no such form (invalid
// UTF-8: no file can have that name) or is too long.
bool make_wide_name(const char* name)
{
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide_name.data(),
                             static_cast<int>(wide_name.size())) != 0;
}

// The errno value for the reason Windows gives why a file did not open.
int errno_of_last_error()
{
  switch (GetLastError()) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
    return EACCES;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_TOO_MANY_OPEN_FILES:
    return EMFILE;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  default:
    return EIO;
  }
}

}  // namespace

int open_descriptor(const char* name, bool name_is_utf8)
{
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Backup semantics open a directory as well; its first read then fails.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN;
  HANDLE handle;
  if (name_is_utf8) {
    if (!make_wide_name(name)) {
      errno = ENOENT;
      return -1;
    }
    handle = CreateFileW(wide_name.data(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
  } else {
    handle = CreateFileA(name, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of_last_error();
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0)
    CloseHandle(handle);
  return fd;
}

namespace {

bool is_directory(int fd)
{
  BY_HANDLE_FILE_INFORMATION information;
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return GetFileInformationByHandle(handle, &information) != 0 &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

long read_descriptor(int fd, char* out, std::size_t room)
{
  int got = _read(fd, out, static_cast<unsigned>(room < read_call_max ? room : read_call_max));
  if (got < 0 && is_directory(fd))
    errno = EISDIR;  // the reason a POSIX read gives
  return got;
}

void close_descriptor(int fd) { _close(fd); }

int open_temporary_descriptor()
{
  std::array<wchar_t, MAX_PATH + 1> folder{};
  std::array<wchar_t, MAX_PATH + 1> path{};
  if (GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
      GetTempFileNameW(folder.data(), L"gdl", 0, path.data()) == 0) {
    errno = errno_of_last_error();
    return -1;
  }
  // Deleted when its descriptor is closed.
  return _wopen(path.data(), _O_RDWR | _O_BINARY | _O_TEMPORARY);
}

bool write_descriptor(int fd, const char* bytes, std::size_t size)
{
  while (size > 0) {
    const int put = _write(fd, bytes, static_cast<unsigned>(size < read_call_max ? size : read_call_max));
    if (put <= 0)
      return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool rewind_descriptor(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }

// Standard input, read in binary as the files are.
int standard_input_descriptor()
{
  _setmode(0, _O_BINARY);
  return 0;
}

descriptor_extent extent_of(int fd)
{
  descriptor_extent extent;
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
    return extent;
  extent.position = _lseeki64(fd, 0, SEEK_CUR);
  extent.size = status.st_size;
  return extent;
}

bool name_exists(const char* name, bool name_is_utf8)
{
  if (name_is_utf8)
    return make_wide_name(name) && GetFileAttributesW(wide_name.data()) != INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool names_a_file_with_bytes(const char* name)
{
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(name, GetFileExInfoStandard, &data) == 0)
    return false;
  const DWORD no_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  return (data.dwFileAttributes & no_file) == 0 && (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0);
}

namespace {

// The wide command line's arguments converted to UTF-8, for the process.
std::unique_ptr<char[]> utf8_argument_bytes;
std::unique_ptr<const char*[]> utf8_argument_list;

}  // namespace

std::span<const char* const> arguments_of_wide_command_line()
{
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return {};
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr));
  auto slots = static_cast<std::size_t>(count);
  utf8_argument_bytes.reset(new (std::nothrow) char[bytes]);
  utf8_argument_list.reset(new (std::nothrow) const char*[slots + 1]);
  if (!utf8_argument_bytes || !utf8_argument_list) {
    LocalFree(wide);
    return {};
  }
  std::size_t used = 0;
  for (std::size_t i = 0; i < slots; ++i) {
    // Each takes what it took above, its terminator included.
    int room = static_cast<int>(bytes - used);
    int written = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8_argument_bytes.get() + used, room, nullptr, nullptr);
    if (written <= 0) {
      LocalFree(wide);
      return {};
    }
    utf8_argument_list[i] = utf8_argument_bytes.get() + used;
    used += static_cast<std::size_t>(written);
  }
  utf8_argument_list[slots] = nullptr;
  LocalFree(wide);
  return std::span<const char* const>(utf8_argument_list.get(), slots);
}

}  // namespace gridlay
#endif
