#include "client/services/LocalSourceFile.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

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

}  // namespace client
