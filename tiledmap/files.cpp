// Reading a map's files in the safe form: regular files only, opened without
// blocking, bounded; and the paths and numbers that a map gives.
#include "tiledmap/internal.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tiledmap::detail {

std::string Shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "\"";
}

int OpenRegular(const std::string& path, uint64_t* size, std::string& reason) {
  struct stat st {};
  // Looked at before it is opened, so that a device is never opened at all;
  // the open file is looked at again, as the name may have changed between.
  if (stat(path.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    return -1;
  }
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "not a regular file";
    return -1;
  }
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

bool ReadWhole(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  uint64_t size = 0;
  const int fd = OpenRegular(path, &size, reason);
  if (fd < 0) return false;
  const std::string tooLarge =
      "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
  if (size > kMaxFileBytes) {
    close(fd);
    reason = tooLarge;
    return false;
  }
  // One byte more than the limit is asked for, so that a file that grew
  // since it was looked at is still refused, never read without end.
  bytes.resize(static_cast<size_t>(size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > kMaxFileBytes) break;
      bytes.resize(std::min<size_t>(bytes.size() * 2, kMaxFileBytes + 1));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got > kMaxFileBytes) {
    bytes.clear();
    reason = tooLarge;
    return false;
  }
  bytes.resize(got);
  if (std::memchr(bytes.data(), 0, bytes.size())) {
    const size_t at = static_cast<size_t>(
        static_cast<const char*>(std::memchr(bytes.data(), 0, bytes.size())) - bytes.data());
    bytes.clear();
    reason = "a NUL byte at offset " + std::to_string(at);
    return false;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::string Resolved(const std::string& folder, const std::string& path) {
  const std::filesystem::path p(path);
  return p.is_absolute() ? path : (std::filesystem::path(folder) / p).string();
}

namespace {

// Tiled's own references that are not files beside the map: URLs and Qt
// resources.
bool IsLocalRelative(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == ':') return false;
  return path.find("://") == std::string::npos;
}

std::filesystem::path Absolute(const std::string& folder) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
  return error ? std::filesystem::absolute(folder).lexically_normal() : p;
}

}  // namespace

std::string Rebased(const std::string& path, const std::string& fromFolder,
                    const std::string& toFolder) {
  if (!IsLocalRelative(path)) return path;
  const std::filesystem::path from = Absolute(fromFolder), to = Absolute(toFolder);
  if (from == to) return path;
  const std::filesystem::path target = (from / path).lexically_normal();
  const std::filesystem::path relative = target.lexically_relative(to);
  return relative.empty() ? target.string() : relative.string();
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StemOf(std::string_view path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

bool ParseInt(std::string_view text, int32_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseSide(std::string_view text, const char* what, uint32_t& side, std::string& reason) {
  int32_t value = 0;
  if (!ParseInt(text, value)) {
    reason = std::string(what) + " " + Shown(text) + " is not a whole number";
    return false;
  }
  if (value < 1 || static_cast<uint32_t>(value) > kMaxSide) {
    reason = std::string(what) + " " + std::to_string(value) + " is outside 1.." +
             std::to_string(kMaxSide);
    return false;
  }
  side = static_cast<uint32_t>(value);
  return true;
}

}  // namespace tiledmap::detail
