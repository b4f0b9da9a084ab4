// What the host system can tell about a name the user typed, for the lines
// that explain a file that was not opened. Nothing here opens a file, so the
// programs' own file operations stay the only ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Why a file that exists was not opened for reading: "it is a folder", "it
// is not a regular file", or the system's reason. Empty when nothing is
// there (or nothing stands in the way).
std::string WhyNotOpened(const std::string& path);

bool EndsWithIgnoringCase(std::string_view text, std::string_view end);

// A name as the user would type it at a shell, which gives the same bytes
// back: in single quotes when it holds anything beyond letters, digits and
// ._-/+,=:@%, a quote as \' and a control byte as $'\t' or $'\x01'.
std::string ShellWord(std::string_view name);

// What to type for a file name at a shell: a name that starts with "-"
// would be taken for an option, and "./" in front names the same file.
std::string TypedName(const std::string& name);

// The first of the names that is there, as it is or as the first file that
// matches it ignoring case; empty when none is.
std::string FirstThere(const std::vector<std::string>& names);

// Whether typing the stem of `file` (its name without `extension`) finds it:
// its own name, or the one file that matches the stem's name ignoring case.
bool FoundByStem(const std::string& file, std::string_view extension);

// The folder of the running program (from /proc/self/exe); empty when the
// system does not say.
std::string ProgramFolder();

// `folder` and `relative` joined by one slash, with "." dropped and each
// ".." taking the name before it: "/usr/bin" and "../share/x" give
// "/usr/share/x". Only the text is looked at, as lexically_normal does.
std::string JoinedPath(const std::string& folder, const std::string& relative);
// The path without its last name ("/usr/lib/x" gives "/usr/lib").
std::string FolderOf(const std::string& path);
// Whether anything is there under that name (a link is followed).
bool Exists(const std::string& path);

}  // namespace host
