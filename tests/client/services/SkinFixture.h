#pragma once
// Skin packages for tests: small PNG pictures and a package holding them with a "config.txt".

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/zipPackage.h"
#include "tools/fixtures/PackageWriter.h"

namespace skinfixture {

// A PNG of width x height in one colour.
inline std::vector<std::uint8_t> png(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// A package writer holding config (bytes as given) and the named pictures.
inline fixtures::PackageWriter skinPackage(const std::string& config,
                                           const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& pictures)
{
    fixtures::PackageWriter writer;
    writer.add("config.txt", config);
    for (const auto& [name, bytes] : pictures)
        writer.add(name, bytes);
    return writer;
}

inline records::tZipRecord load(const fixtures::PackageWriter& writer)
{
    records::tZipRecord package;
    const auto bytes = writer.build();
    package.loadFromBytes(bytes, "skin.dat");
    return package;
}

}  // namespace skinfixture
