#include "installer/EmbeddedPayload.h"

// The build writes the archive and names it in AMBER_PAYLOAD_FILE; the assembler copies its bytes into
// the program's read-only data.
__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl amber_Resource_1_begin\n"
        ".hidden amber_Resource_1_begin\n"
        "amber_Resource_1_begin:\n"
        ".incbin \"" AMBER_PAYLOAD_FILE "\"\n"
        ".globl amber_Resource_1_end\n"
        ".hidden amber_Resource_1_end\n"
        "amber_Resource_1_end:\n"
        ".popsection\n");

extern "C" const std::uint8_t amber_Resource_1_begin[];
extern "C" const std::uint8_t amber_Resource_1_end[];

namespace installer {

std::span<const std::uint8_t> embeddedPayload()
{
    return {amber_Resource_1_begin, amber_Resource_1_end};
}

}  // namespace installer
