#pragma once
// Helpers of the preview programs that draw screens offscreen into PNG files.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace preview {

// Lets the event loop run for a while, as the student would wait.
inline void waitFor(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Writes a picture of the widget and says so.
inline bool save(QWidget& widget, const std::filesystem::path& file)
{
    const bool saved = widget.grab().save(QString::fromStdString(file.string()));
    std::printf("%s %s\n", saved ? "wrote" : "cannot write", file.c_str());
    return saved;
}

}  // namespace preview
