#include "client/services/LocalSourceFile.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "client/services/Configuration.h"
#include "platform/core/Base64.h"

namespace client {
namespace {

// Leaves room below the usual 255-byte limit of a file name.
constexpr std::size_t kLongestEncodedName = 240;

}  // namespace

std::optional<std::string> LocalSourceFileName(std::string_view sourceName)
{
    if (sourceName.empty())
        return std::nullopt;
    std::string name = platform::encodeBase64Line(sourceName);
    if (name.size() > kLongestEncodedName) {
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(sourceName.data(), static_cast<qsizetype>(sourceName.size())), QCryptographicHash::Sha256);
        return "~" + digest.toHex().toStdString();
    }
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::optional<std::string> LocalSourcePath(std::string_view sourceName)
{
    auto name = LocalSourceFileName(sourceName);
    if (!name)
        return std::nullopt;
    return AppBasePath + DataFolder + *name;
}

std::optional<std::int64_t> LocalFileBytes(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return static_cast<std::int64_t>(std::min<std::uintmax_t>(size, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace client
