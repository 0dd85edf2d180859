// Share of one core that playing a movie in real time takes: our player (with its video view painting
// every frame it shows, headless) against ffplay on the same file, at 720p and 1080p. The movies are
// H.264 + AAC made by ffmpeg from moving, detailed pictures (a test card with moving parts under
// grain that changes every frame), not a flat pattern. Each player runs as a child process, three times,
// alternating with the other, so that a change in the machine's load falls on both; the CPU time of a
// run is the child's own (user + system) over its wall time, and the medians are compared. Both play
// with SDL's dummy audio driver, ffplay with SDL's dummy video driver. Pictures dropped: ffplay's own
// count ("fd=" in its status line); ours, the movie's pictures less those the view was given.
// Not a Google Benchmark: it plays in real time.
//   bench_playback_cpu [SECONDS]   (default 20)
//   bench_playback_cpu --play FILE (one run of our player; prints the pictures shown)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

#include "platform/media/TAVPlayer.h"
#include "platform/media/TAVView.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Run {
    bool ok = false;
    double cpuShare = 0;  // CPU seconds over wall seconds
    double wall = 0;
    std::string output;  // what the child wrote (stdout and stderr)
};

// Runs a program to its end with its output in a file.
Run run(std::vector<std::string> arguments, const std::string& outputFile)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Run result;
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return result;
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.cpuShare = (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / result.wall;
    std::ifstream in(outputFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The last number after key in text; -1 without one.
long lastNumberAfter(const std::string& text, const std::string& key)
{
    const auto at = text.rfind(key);
    if (at == std::string::npos)
        return -1;
    return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// One play of our player, in this process: the view the size of the movie, shown.
int playOurs(int argc, char** argv, const std::string& movie)
{
    QApplication app(argc, argv);
    platform::media::TAVPlayer player;
    platform::media::TAVView view;
    int shown = 0;
    player.OnPicturePresented = [&](const platform::media::TAVPlayer::PresentedPicture& picture) {
        if (shown++ == 0)
            view.resize(picture.picture.size());
    };
    player.OnPlaybackFinished = [&] { app.quit(); };
    view.setPlayer(&player);
    view.resize(1280, 720);
    view.show();
    try {
        player.OpenMovie(movie, false, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_playback_cpu: %s\n", error.what());
        return 1;
    }
    app.exec();
    player.CloseMovie();
    std::printf("shown=%d\n", shown);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (argc == 3 && std::string(argv[1]) == "--play")
        return playOurs(argc, argv, argv[2]);

    const int length = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("amber-playback-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "run.log").string();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    constexpr int Runs = 3;
    constexpr int FramesPerSecond = 25;

    std::printf("load average before: %s (%u cores)\n", loadAverage().c_str(), std::thread::hardware_concurrency());
    std::printf("%-7s %10s %10s %7s   %-18s %-18s\n", "movie", "ours", "ffplay", "ratio", "ours dropped", "ffplay dropped");
    for (const char* size : {"1280x720", "1920x1080"}) {
        const std::string movie = (folder / (std::string(size) + ".mp4")).string();
        const std::string duration = std::to_string(length);
        const std::string picture = std::string("testsrc2=s=") + size + ":r=" + std::to_string(FramesPerSecond) +
                                    ":d=" + duration + ",noise=alls=12:allf=t+u";
        const Run made = run({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                              picture, "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=48000:duration=" + duration, "-c:v", "libx264",
                              "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                              movie},
                             log);
        if (!made.ok) {
            std::fprintf(stderr, "bench_playback_cpu: ffmpeg could not make the movie:\n%s\n", made.output.c_str());
            return 1;
        }
        std::vector<double> ours, theirs, oursDropped, theirsDropped;
        for (int i = 0; i < Runs; ++i) {
            const Run mine = run({self, "--play", movie}, log);
            if (mine.ok) {
                ours.push_back(mine.cpuShare * 100);
                oursDropped.push_back(static_cast<double>(length * FramesPerSecond - lastNumberAfter(mine.output, "shown=")));
            }
            const Run other =
                run({"ffplay", "-hide_banner", "-loglevel", "info", "-stats", "-autoexit", movie}, log);
            if (other.ok) {
                theirs.push_back(other.cpuShare * 100);
                theirsDropped.push_back(static_cast<double>(lastNumberAfter(other.output, "fd=")));
            }
        }
        const auto list = [](const std::vector<double>& values, const char* unit) {
            std::string text;
            for (const double value : values) {
                char item[32];
                std::snprintf(item, sizeof item, "%s%.1f%s", text.empty() ? "" : " ", value, unit);
                text += item;
            }
            return text;
        };
        const double oursMedian = median(ours);
        const double theirsMedian = median(theirs);
        std::printf("%-7s %9.1f%% %9.1f%% %7.2f   %-18s %-18s\n", size + 5, oursMedian, theirsMedian,
                    theirsMedian > 0 ? oursMedian / theirsMedian : 0.0, list(oursDropped, "").c_str(),
                    list(theirsDropped, "").c_str());
        std::printf("        runs: ours %s; ffplay %s\n", list(ours, "%").c_str(), list(theirs, "%").c_str());
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    std::filesystem::remove_all(folder);
    return 0;
}
