// Share of one core that playing a 720p H.264 movie takes: our player (with its video view painting
// every frame, headless) beside ffplay on the same file, both with SDL's dummy audio driver and ffplay
// with SDL's dummy video driver. Not a Google Benchmark: it plays in real time and reports CPU time over
// wall time for each.
//   bench_playback_cpu [SECONDS]   (default 20)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "platform/media/TAVPlayer.h"
#include "platform/media/TAVView.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double cpuSeconds(const rusage& usage) { return seconds(usage.ru_utime) + seconds(usage.ru_stime); }

// Runs a program to its end; returns its CPU seconds, or a negative number when it fails.
double run(std::vector<std::string> arguments, double* wall = nullptr)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (wall != nullptr)
        *wall = std::chrono::duration<double>(Clock::now() - start).count();
    return cpuSeconds(usage);
}

}  // namespace

int main(int argc, char** argv)
{
    const int length = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("amber-playback-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string movie = (folder / "hd.mp4").string();
    const std::string duration = std::to_string(length);
    if (run({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=1280x720:rate=25:duration=" + duration, "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=" + duration, "-c:v", "libx264", "-preset", "veryfast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", movie}) < 0) {
        std::fprintf(stderr, "bench_playback_cpu: ffmpeg could not make the movie\n");
        return 1;
    }

    QApplication app(argc, argv);
    platform::media::TAVPlayer player;
    platform::media::TAVView view;
    view.resize(1280, 720);
    view.setPlayer(&player);
    view.show();
    int frames = 0;
    player.OnPicturePresented = [&](const platform::media::TAVPlayer::PresentedPicture&) { ++frames; };
    player.OnPlaybackFinished = [&] { app.quit(); };
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    player.OpenMovie(movie, false, true);
    app.exec();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double ourWall = std::chrono::duration<double>(Clock::now() - start).count();
    const double ours = (cpuSeconds(after) - cpuSeconds(before)) / ourWall;
    player.CloseMovie();

    double ffplayWall = 0;
    const double ffplayCpu =
        run({"ffplay", "-hide_banner", "-loglevel", "error", "-autoexit", movie}, &ffplayWall);
    std::filesystem::remove_all(folder);

    std::printf("720p H.264 + AAC, %d s, share of one core:\n", length);
    std::printf("  our player  %5.1f %%  (%d frames shown in %.1f s)\n", ours * 100, frames, ourWall);
    if (ffplayCpu < 0)
        std::printf("  ffplay      not run (ffplay failed or is missing)\n");
    else
        std::printf("  ffplay      %5.1f %%  (%.1f s)\n", ffplayCpu / ffplayWall * 100, ffplayWall);
    return 0;
}
