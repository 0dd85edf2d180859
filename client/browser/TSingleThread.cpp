#include "client/browser/TSingleThread.h"

#include <span>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "client/browser/ClassIconFile.h"
#include "client/services/CommonUtils.h"
#include "client/services/QueryValue.h"
#include "client/services/TLogger.h"
#include "platform/core/TextCodec.h"
#include "records/zipPackage.h"

namespace client {
namespace {

bool isStillPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > TSingleThread::kMaxPictureSide || size.height() > TSingleThread::kMaxPictureSide)
        return false;
    return !reader.read().isNull();
}

}  // namespace

void TSingleThread::StartToWork(const std::vector<std::unique_ptr<TClassIconItem>>& updateList)
{
    FUpdateList.clear();
    for (const auto& item : updateList) {
        auto copy = std::make_unique<TClassIconItem>();
        item->AssignTo(*copy);
        FUpdateList.push_back(std::move(copy));
    }
}

std::shared_ptr<platform::WorkerControl> TSingleThread::Start(std::unique_ptr<TSingleThread> thread,
                                                              platform::gui::DispatchTarget receiver,
                                                              platform::WorkerHost& host)
{
    thread->receiver_ = std::move(receiver);
    std::shared_ptr<TSingleThread> shared(std::move(thread));
    return host.start("class pictures", [shared](platform::WorkerControl& control) { shared->Execute(control); });
}

std::optional<std::string> TSingleThread::PictureAddress(const TClassIconItem& item)
{
    const std::string& base = item.DownloadUri;
    if (!base.starts_with("http://") && !base.starts_with("https://"))
        return std::nullopt;
    if (!IsPlainIconName(item.IconName))
        return std::nullopt;
    return base + EncodeQueryValue(item.IconName) + (item.AniCount > 1 ? ".dat" : ".png");
}

bool TSingleThread::IsUsablePicture(const std::string& bytes, std::int32_t frames)
{
    if (bytes.empty())
        return false;
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (frames < 2)
        return isStillPicture(data);
    try {
        records::tZipRecord package;
        package.loadFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "picture",
                              kMaxAnimationInflated, 1);
        platform::MemoryStream entry;
        if (!package.LoadFileFromPackage("index.txt", entry))
            return false;
        const std::string index = platform::decodeTextFile(
            std::string_view(reinterpret_cast<const char*>(entry.data()), static_cast<std::size_t>(entry.size())));
        const std::size_t end = index.find_first_of("\r\n");
        const std::string first(TrimText(std::string_view(index).substr(0, end)));
        platform::MemoryStream frame;
        if (first.empty() || !package.LoadFileFromPackage(first, frame))
            return false;
        return isStillPicture(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())));
    } catch (const std::exception&) {
        return false;
    }
}

void TSingleThread::Execute(platform::WorkerControl& control)
{
    for (const auto& item : FUpdateList) {
        if (control.stopRequested())
            return;
        bool saved = false;
        try {
            saved = SaveDownloadedIcon(*item, control);
        } catch (const std::exception& error) {
            TLogger::GetInstance()->d("ClassListUnit", this, std::string("picture of ") + item->IconName + ": " + error.what());
        }
        if (!control.stopRequested()) {
            auto copy = std::make_shared<TClassIconItem>();
            item->AssignTo(*copy);
            auto handler = saved ? OnIconSaved : OnIconFailed;
            platform::gui::postToMainThread(receiver_, "TSingleThread.SaveDownloadedIcon", [handler, copy] {
                if (handler)
                    handler(*copy);
            });
        }
    }
    if (control.stopRequested())
        return;
    auto handler = OnSendOut;
    platform::gui::postToMainThread(receiver_, "TSingleThread.NotifyFinish", [handler] {
        std::string finish = "finish";
        if (handler)
            handler(finish);
    });
}

bool TSingleThread::SaveDownloadedIcon(const TClassIconItem& item, platform::WorkerControl& control)
{
    const auto address = PictureAddress(item);
    if (!address)
        return false;
    platform::net::HttpRequest request;
    request.url = *address;
    request.timeouts = Timeouts;
    if (!request.timeouts.total)
        request.timeouts.total = kPictureDeadline;
    request.maxBodyBytes = kMaxPictureBytes;
    request.failOnErrorStatus = true;
    request.stop = &control.stopFlag();
    const platform::net::HttpResponse response = platform::net::get(request);
    if (response.status < 200 || response.status >= 300 || !IsUsablePicture(response.body, item.AniCount))
        return false;
    return ReplaceFileContents(ClassPicturePath(item), response.body);
}

}  // namespace client
