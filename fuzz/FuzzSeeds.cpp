// Writes small valid inputs for each fuzz target into OUTDIR/<target>/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/Stream.h"
#include "tools/fixtures/PackageWriter.h"

namespace {

void writeSeed(const std::filesystem::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(dir);
    platform::writeWholeFile((dir / name).string(), bytes);
}

void packageSeeds(const std::filesystem::path& dir)
{
    fixtures::PackageWriter empty;
    writeSeed(dir, "empty", empty.build());

    fixtures::PackageWriter small;
    small.version = 3;
    small.add("config.txt", "name=1\r\nbg=back.png\r\n");
    small.add("sub\\index.txt", "1.png\r\n2.png");
    small.add("棋谱\\题目一.sgf", "(;SZ[19];B[pd];W[dp])");
    writeSeed(dir, "small", small.build());

    fixtures::PackageWriter longName;
    longName.add(std::string(70, 'n') + ".txt", std::string(3000, 'z'));
    writeSeed(dir, "long-name", longName.build());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    packageSeeds(out / "fuzz_load_package");
    return 0;
}
