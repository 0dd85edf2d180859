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

void writeTextSeed(const std::filesystem::path& dir, const std::string& name, const std::string& text)
{
    writeSeed(dir, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void moveTextSeeds(const std::filesystem::path& dir)
{
    writeTextSeed(dir, "line", "B[DD];W[QQ];B[WW];W[Z4];B[DDWAAWBB];\r\n");
    writeTextSeed(dir, "tags", "B[DD]<C 好手 <注意>/C><G ADBQ/G><T ADDBQQ/T><E 1/E><P 选A/P>;W[QQ]<E 3/E>;");
    writeTextSeed(dir, "variations",
                  "B[DD]<V W[QQ]<V B[RR];/V>;B[CC];/V><V W[PP]<C v/C>;/V>;W[EE];B[FF]<V W[GG];/V>;");
    writeTextSeed(dir, "root", "B[DD];W[QQ];\r\n<M B[DD];B[EE];/M>\r\n<R B[DD];W[FF];/R>\r\n<R B[DD];W[GG];/R>\r\n");
    writeTextSeed(dir, "legacy", "B[DD];W[VV]2<V B[EE];/V><V B[FF];/V>;B[GG];W[XX]1<V B[HH];/V>;");
    // A move whose D tag points at a drawing block after the zero byte: one line drawing.
    std::string withDrawing = "B[DD]<D 0/D>;W[EE]<D 1/D>;";
    withDrawing += '\0';
    const std::uint8_t block[] = {21, 0, 0, 0, 1, 16, 0, 0, 0, 0xcd, 0xcc, 0xcc, 0x3d, 0xcd, 0xcc, 0x4c, 0x3e,
                                  0x9a, 0x99, 0x99, 0x3e, 0xcd, 0xcc, 0xcc, 0x3e};
    withDrawing.append(reinterpret_cast<const char*>(block), sizeof block);
    writeTextSeed(dir, "drawing", withDrawing);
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
    moveTextSeeds(out / "fuzz_load_move_text");
    return 0;
}
