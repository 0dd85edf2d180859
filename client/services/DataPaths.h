#pragma once
// Where the client's own files lie: every data path is built on the program folder (AppBasePath once
// the main window has set it), so tests point the client at a folder of their own.

#include <cstdint>
#include <string>

namespace client {

// The program folder (AppBasePath, or the running program's folder while that is unset) + relative.
std::string ProgramPath(const std::string& relative);

// "studentbook/tallowcove.db", the chapter database.
std::string ChapterDBPath();
// "studentbook/preference.pre", the preference file.
std::string PreferencePath();
// "studentbook/class_" + seriesId + ".dat", the skin package of a series.
std::string SeriesSkinPackagePath(std::int32_t seriesId);

}  // namespace client
