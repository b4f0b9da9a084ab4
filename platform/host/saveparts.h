// What the careful save's files share: private to platform/host/save*.cpp.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/save.h"

namespace host::files::saving {

// What a step returns when the old file is to be written in place instead.
constexpr int KeepInPlace = -1;

// The folder of the file that a save writes, held open, and the file's own
// name in it. Every later step works relative to the folder, so that the
// bytes cannot land elsewhere when a folder on the way is renamed.
struct Place {
    int folder = -1;
    std::string base;
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        if (folder >= 0) close(folder);
    }
};

// The folder part of a path ("." for none) and its last name.
void Split(const std::string& path, std::string& folder, std::string& base);


// savelocate.cpp: follows symbolic links from name to the file they mean,
// as the system would, to the last one even when its target does not exist
// yet: that missing name is the file to make. st describes the file when
// it exists.
int Locate(const std::string& name, Place& place, struct stat& st, bool& exists);

// saveattributes.cpp: a file's extended attributes (its access list,
// security label and the rest), names and values, as the old file holds them.
struct Attributes {
    std::vector<std::string> names;
    std::vector<std::vector<char>> values;
};
bool ReadAttributes(const Place& place, Attributes& attributes);
// The new file takes the old one's owner, group, extended attributes and
// mode, in that order: a change of owner clears the set-id bits and file
// capabilities, and an access list sets the mode's group bits.
bool TakeOldAttributes(int fd, const struct stat& old, const Attributes& attributes);

// saveinplace.cpp: the bytes at offset 0 of the old file itself, then cut
// to their length, the old content put back when the write fails.
int WriteInPlace(const Place& place, const struct stat& old, const void* bytes, std::size_t size, Durable wanted);

}  // namespace host::files::saving
