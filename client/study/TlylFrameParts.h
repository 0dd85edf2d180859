#pragma once
// Helpers shared by the source files of the practice screen (TlylFrame*.cpp).

#include <QImage>
#include <QString>

#include <functional>
#include <string>

namespace client::practice {

bool fileExists(const std::string& path);
// A picture of the practice screen's own asset folder.
QImage picture(const QString& name);
// Runs body from an event handler: an exception shows "Error in " + operation and ends only body.
void guarded(const char* operation, const std::function<void()>& body);

}  // namespace client::practice
