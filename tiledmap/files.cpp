// Reading a map's files in the safe form (the platform's bounded reader of
// regular files), and the paths and numbers that a map gives.
#include "tiledmap/internal.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/host/printable.h"
#include "platform/host/wholefile.h"

namespace tiledmap::detail {

// Reads whole files within the size limit, and works out the paths and numbers found in them. The
// readers and parsers return false on a refusal, and all but ParseInt also give a reason, quoting
// the map's text through Shown. The path functions work on strings, except that Rebased looks at
// the file system to bring both folders to one absolute form before comparing them.
std::string Shown(std::string_view text) { return "\"" + host::Printable(text) + "\""; }

bool ReadWhole(const std::string& path, std::string& bytes, std::string& reason) {
  bytes.clear();
  host::files::WholeFile file = host::files::ReadWhole(path, kMaxFileBytes);
  switch (file.status) {
    case host::files::WholeFile::Status::Read: break;
    case host::files::WholeFile::Status::TooBig:
      reason = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
      return false;
    case host::files::WholeFile::Status::NotRegular:
      reason = file.error == EISDIR ? "a folder, not a file" : "not a regular file";
      return false;
    case host::files::WholeFile::Status::Failed:
      reason = host::files::SystemReason(file);
      return false;
  }
  // Searched before the BOM is taken off, so the offset counts from the file's first byte.
  if (const void* nul = std::memchr(file.bytes.data(), 0, file.bytes.size())) {
    reason = "a NUL byte at offset " +
             std::to_string(static_cast<const uint8_t*>(nul) - file.bytes.data());
    return false;
  }
  // A file of nothing but a BOM is read as empty text, not refused.
  const size_t bom = file.bytes.size() >= 3 && std::memcmp(file.bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  bytes.assign(reinterpret_cast<const char*>(file.bytes.data()) + bom, file.bytes.size() - bom);
  return true;
}

// A bare name such as "map.tmx" gives ".", so the result can always be joined with a path.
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
  // An empty path counts as not local, so Rebased hands it back empty instead of turning it into a
  // folder.
  if (path.empty() || path[0] == '/' || path[0] == ':') return false;
  return path.find("://") == std::string::npos;
}

// Resolves links in the part of the folder that exists, so two spellings of one folder compare
// equal; if that fails, only the text is normalized.
std::filesystem::path Absolute(const std::string& folder) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
  return error ? std::filesystem::absolute(folder).lexically_normal() : p;
}

}  // namespace

// Goes through the absolute target: "../sets/a.tsx" moved from /m/in to /out/x is /m/sets/a.tsx,
// given as "../../m/sets/a.tsx". With equal folders the path keeps its exact spelling.
std::string Rebased(const std::string& path, const std::string& fromFolder,
                    const std::string& toFolder) {
  if (!IsLocalRelative(path)) return path;
  const std::filesystem::path from = Absolute(fromFolder), to = Absolute(toFolder);
  if (from == to) return path;
  const std::filesystem::path target = (from / path).lexically_normal();
  const std::filesystem::path relative = target.lexically_relative(to);
  // Without a relative form, the absolute target is given.
  return relative.empty() ? target.string() : relative.string();
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string StemOf(std::string_view path) {
  std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  // Only the last extension goes, so "a.b.csv" gives "a.b"; a name whose only dot comes first is
  // kept whole.
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name;
}

bool ParseInt(std::string_view text, int32_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" is refused, though value already holds 12, so value
  // counts only on true.
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseSide(std::string_view text, const char* what, uint32_t& side, std::string& reason) {
  int32_t value = 0;
  if (!ParseInt(text, value)) {
    reason = std::string(what) + " " + Shown(text) + " is not a whole number";
    return false;
  }
  // Testing for less than 1 first keeps a negative number from becoming a large unsigned one in
  // the cast.
  if (value < 1 || static_cast<uint32_t>(value) > kMaxSide) {
    reason = std::string(what) + " " + std::to_string(value) + " is outside 1.." +
             std::to_string(kMaxSide);
    return false;
  }
  side = static_cast<uint32_t>(value);
  return true;
}

}  // namespace tiledmap::detail
