// course_server [PORT [MEDIA_FOLDER]]: serves the sample course on 127.0.0.1 (PORT 0 or none: any free
// port) until interrupted. The first line of output is the port; the course and messaging pages share it.
// Each SMS code the messaging page sends is printed, since it reaches no phone.
// The lessons' movie and audio come from MEDIA_FOLDER (by default the repository's assets/sample).

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

int main(int argc, char** argv) {
    try {
        if (argc > 3) {
            std::fprintf(stderr, "usage: %s [PORT [MEDIA_FOLDER]]\n", argv[0]);
            return 2;
        }
        long port = 0;
        if (argc >= 2) {
            char* end = nullptr;
            port = std::strtol(argv[1], &end, 10);
            if (*argv[1] == '\0' || *end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "not a port: %s\n", argv[1]);
                return 2;
            }
        }
        // Signals are taken by sigwait below, so every thread started from here on blocks them.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        // The class pictures are written with Qt's fonts; the server shows no window.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        server::SampleCourse course(argc == 3 ? argv[2] : AMBER_SAMPLE_MEDIA_DIR);
        // Nobody has a phone here: the codes the messaging page "sends" are printed instead.
        course.setCodeListener([](const std::string& phone, const std::string& code) {
            std::printf("SMS code for %s: %s\n", phone.c_str(), code.c_str());
            std::fflush(stdout);
        });
        server::HttpServer http;
        course.install(http);
        auto bound = http.start(static_cast<std::uint16_t>(port));
        std::printf("%u\n", static_cast<unsigned>(bound));
        std::printf("course server and messaging server: %s (Ctrl+C stops)\n", http.baseUrl().c_str());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        http.stop();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "course_server: %s\n", error.what());
        return 1;
    }
}
