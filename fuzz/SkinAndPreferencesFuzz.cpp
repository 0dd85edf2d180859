// The texts the client keeps in files of its data folder: the skin "config.txt" of a series package
// (read against a package that also holds one small picture, "a.png") and the preference file, whose
// entries must read back unchanged once written.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/services/TSingleBMPSourceItem.h"
#include "client/services/TUserPreference.h"
#include "platform/core/Stream.h"
#include "records/zipPackage.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& smallPicture()
{
    static const std::string bytes = [] {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return data.toStdString();
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const client::PreferenceEntries entries = client::ReadPreferenceText(bytes);
    check(entries.keys.size() == entries.values.size());
    const client::PreferenceEntries again = client::ReadPreferenceText(client::WritePreferenceText(entries));
    check(again.keys == entries.keys && again.values == entries.values);

    records::tZipRecord package;
    platform::MemoryStream config(bytes);
    platform::MemoryStream picture(smallPicture());
    package.Writedata(config);
    package.Writedata(picture);
    package.SetFileList({"config.txt|0|" + std::to_string(size) + "|",
                         "a.png|" + std::to_string(size) + "|" + std::to_string(smallPicture().size()) + "|"});
    client::TSingleBMPSourceItem skin;
    skin.ReadConfig(package, "config.txt");
    const int strips = skin.AnimationSoureCount();
    check(strips >= 0 && strips <= client::TSingleBMPSourceItem::kMaxAnimationStrips);
    for (int i = 0; i < strips; ++i) {
        const auto* strip = skin.GetAnimationBitmpItem("animation", i);
        check(strip != nullptr && strip->AnimationCount >= 0);
        check(strip->AnimationCount == 0 || !strip->AnimationBitmap.isEmpty());
    }
    check(skin.GetAnimationBitmpItem("animation", strips) == nullptr);
    check(skin.GetBitmapByName("animation", 0) == nullptr);
    return 0;
}
