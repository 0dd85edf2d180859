#pragma once
// Where a chapter's source files live in the data folder. A source is kept under the Base64 text of its
// UTF-8 name, so that any name the server lists becomes a plain file name: the download writes these
// files and the study screens read them back by the same rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace client {

// The file name of a source: the one-line Base64 of its bytes with "/" written as "_" (names without
// "/" and up to 57 bytes keep the name earlier data folders hold); an encoding above 240 characters is
// replaced by "~" and the SHA-256 of the name in hexadecimal, which stays below the file system's limit.
// An empty name has no file.
std::optional<std::string> LocalSourceFileName(std::string_view sourceName);

// AppBasePath + DataFolder + LocalSourceFileName; none for an empty name.
std::optional<std::string> LocalSourcePath(std::string_view sourceName);

// Bytes of the regular file at path; none when no regular file stands there (nothing, or a folder) or
// its size cannot be read.
std::optional<std::int64_t> LocalFileBytes(const std::string& path);

}  // namespace client
