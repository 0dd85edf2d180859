#include "tests/platform/MovieFiles.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

extern char** environ;

namespace testsupport {

bool runFfmpeg(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(output);
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string numberedFrames(const std::string& size, double seconds)
{
    return "color=c=black:s=" + size + ":r=25:d=" + std::to_string(seconds) +
           ",format=yuv420p,geq=lum='16+8*if(lt(X\\,W/2)\\,mod(N\\,25)\\,mod(floor(N/25)\\,25))':cb=128:cr=128";
}

int numberedFrameOf(std::uint32_t left, std::uint32_t right)
{
    // Grey 16 + 8 k in limited range shows as 8 k * 255 / 219 in RGB.
    const auto level = [](std::uint32_t rgb) {
        return static_cast<int>(std::lround(static_cast<double>(rgb & 0xff) * 219 / 255 / 8));
    };
    return level(right) * 25 + level(left);
}

namespace {

std::size_t pageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t mappedBytes(std::size_t bytes)
{
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page + page;
}

// The picture ends where the guard page begins; its start keeps the alignment the decoder asks for
// because picture sizes are whole vectors.
void* allocateGuarded(std::size_t bytes)
{
    const std::size_t mapped = mappedBytes(bytes);
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    auto* guard = static_cast<std::uint8_t*>(base) + mapped - pageSize();
    if (mprotect(guard, pageSize(), PROT_NONE) != 0) {
        munmap(base, mapped);
        return nullptr;
    }
    return guard - bytes;
}

void releaseGuarded(void* data, std::size_t bytes)
{
    const std::size_t mapped = mappedBytes(bytes);
    auto* guard = static_cast<std::uint8_t*>(data) + bytes;
    munmap(guard + pageSize() - mapped, mapped);
}

}  // namespace

GuardedPictures::GuardedPictures() : previous_(platform::media::setPictureAllocator({allocateGuarded, releaseGuarded}))
{
}

GuardedPictures::~GuardedPictures() { platform::media::setPictureAllocator(previous_); }

}  // namespace testsupport
