// make_payload OUT.zip [ENTRY SOURCE MODE]...: writes the installer's payload archive, each ENTRY
// holding the bytes of the file SOURCE with the octal permission MODE (755 for programs).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "installer/PayloadWriter.h"
#include "platform/core/ReplaceFile.h"

int main(int argc, char** argv)
{
    if (argc < 2 || (argc - 2) % 3 != 0) {
        std::fprintf(stderr, "usage: make_payload OUT.zip [ENTRY SOURCE MODE]...\n");
        return 2;
    }
    try {
        installer::PayloadWriter writer;
        for (int i = 2; i < argc; i += 3) {
            std::ifstream in(argv[i + 1], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "make_payload: cannot read %s\n", argv[i + 1]);
                return 1;
            }
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto mode = static_cast<std::uint32_t>(std::strtoul(argv[i + 2], nullptr, 8));
            writer.add(argv[i], std::move(bytes), 0100000 | (mode & 0777));
        }
        const auto archive = writer.build();
        platform::replaceFile(argv[1], {reinterpret_cast<const char*>(archive.data()), archive.size()}, 0644);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_payload: %s\n", error.what());
        return 1;
    }
    return 0;
}
