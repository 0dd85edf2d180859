#pragma once
// Writes zip archives the way the installer's payload is made: deflated entries with Unix modes.
// Names are taken as they stand (nothing is cleaned), so tests can also write hostile archives.

#include <cstdint>
#include <string>
#include <vector>

namespace installer {

class PayloadWriter {
public:
    // A file entry; mode holds the Unix type and permission bits (0100755 for a program).
    void add(std::string name, std::string bytes, std::uint32_t mode = 0100644, bool stored = false);
    // An entry without Unix attributes, as archivers on other systems write them.
    void addPlain(std::string name, std::string bytes);
    void addDirectory(std::string name, std::uint32_t mode = 040755);
    // A symbolic link entry pointing at target.
    void addSymlink(std::string name, std::string target);

    // The archive's bytes. Throws std::runtime_error when libzip fails.
    std::vector<std::uint8_t> build() const;

private:
    struct Item {
        std::string name;
        std::string bytes;
        std::uint32_t mode = 0;  // 0: no Unix attributes
        bool directory = false;
        bool stored = false;
    };
    std::vector<Item> items_;
};

}  // namespace installer
