// tallowcove_amber_reader_pc: the study client.

#include <cstdio>
#include <exception>

#include "client/app/ClientProgram.h"

int main(int argc, char** argv)
{
    try {
        return client::RunClient(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tallowcove_amber_reader_pc: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "tallowcove_amber_reader_pc: unknown error\n");
    }
    return 1;
}
