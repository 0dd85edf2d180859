#include "client/services/DataPaths.h"

#include "client/services/Configuration.h"
#include "platform/core/ProgramFolder.h"

namespace client {

std::string ProgramPath(const std::string& relative)
{
    return (AppBasePath.empty() ? platform::programFolder() : AppBasePath) + relative;
}

std::string ChapterDBPath()
{
    return ProgramPath(ChapterDBFile);
}

std::string PreferencePath()
{
    return ProgramPath(PreferenceFile);
}

std::string SeriesSkinPackagePath(std::int32_t seriesId)
{
    return ProgramPath(DataFolder + "class_" + std::to_string(seriesId) + ".dat");
}

}  // namespace client
