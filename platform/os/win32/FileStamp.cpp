// File stamps from the file's handle: the volume's serial number and the
// file's index on it, its size, and its write and change times (in the
// system's 100 ns steps). The handle is opened for no access at all, so a
// file another program holds open is stamped as well.
#include "platform/os/FileStamp.h"

#include "platform/os/win32/WideText.h"

std::optional<TFileStamp> FileStampOf(const std::string& path) {
  const HANDLE h =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  const bool times = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (!known) return std::nullopt;
  TFileStamp s;
  s.Device = info.dwVolumeSerialNumber;
  s.Id = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  s.Size = static_cast<int64_t>(uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  const auto ns = [](int64_t steps) { return steps * 100; };
  s.ModifiedNs = ns(static_cast<int64_t>(uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                         info.ftLastWriteTime.dwLowDateTime));
  s.ChangedNs = times ? ns(basic.ChangeTime.QuadPart) : s.ModifiedNs;
  s.Regular = type == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
              !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
  return s;
}
