#include "client/accounts/OfficialQRPanel.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "client/accounts/AccountWidgets.h"
#include "client/services/Configuration.h"
#include "client/shell/DesignLayout.h"
#include "client/shell/HoverImage.h"
#include "platform/core/MessageHook.h"
#include "platform/core/WorkerHost.h"
#include "platform/gui/ErrorReport.h"
#include "platform/net/HttpClient.h"

namespace client {

namespace {

constexpr double kDesignSide = 400;

// What the fetching worker hands back; shared, so a worker the screen stopped waiting for ends safely.
struct FetchResult {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::string body;
    std::string error;
};

QImage decodePicture(const std::string& bytes)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxQRPictureSide || size.height() > kMaxQRPictureSide)
        throw std::runtime_error("not a picture of a usable size");
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("picture cannot be read");
    return image;
}

}  // namespace

QImage FetchOfficialQRImage(const std::string& url, std::chrono::milliseconds timeout)
{
    auto result = std::make_shared<FetchResult>();
    const auto control = platform::WorkerHost::instance().start("qr-picture", [result, url, timeout](
                                                                                   platform::WorkerControl& worker) {
        std::string body;
        std::string error;
        try {
            platform::net::HttpRequest request;
            request.url = url;
            request.timeouts.connect = timeout;
            request.timeouts.lowSpeedSeconds = std::max<long>(1, static_cast<long>(timeout.count() / 1000));
            request.maxBodyBytes = kMaxQRPictureBytes;
            request.failOnErrorStatus = true;
            request.stop = &worker.stopFlag();
            body = platform::net::get(request).body;
        } catch (const std::exception& failure) {
            error = failure.what();
            if (error.empty())
                error = "request failed";
        }
        std::lock_guard lock(result->mutex);
        result->body = std::move(body);
        result->error = std::move(error);
        result->finished = true;
        result->done.notify_all();
    });
    // After shutdown no worker runs: there is nothing to wait for.
    if (control->stopRequested())
        throw std::runtime_error("the program is ending");
    std::unique_lock lock(result->mutex);
    if (!result->done.wait_for(lock, timeout, [&] { return result->finished; })) {
        control->requestStop();
        throw std::runtime_error("no picture in time");
    }
    if (!result->error.empty())
        throw std::runtime_error(result->error);
    const std::string body = std::move(result->body);
    lock.unlock();
    return decodePicture(body);
}

OfficialQRPanel::OfficialQRPanel(QWidget* parent, bool withRechoose) : QWidget(parent)
{
    setObjectName("lyt_qr");
    resize(static_cast<int>(kDesignSide), static_cast<int>(kDesignSide));
    img_officialQR = new PictureBox(this);
    img_officialQR->setObjectName("img_officialQR");
    AniIndicator1 = new BusySpinner(img_officialQR);
    txt_qrTitle = new QLabel(QString::fromUtf8("请扫描二维码关注官方微信"), this);
    txt_qrTitle->setObjectName("txt_qrTitle");
    txt_qrTitle->setAlignment(Qt::AlignCenter);
    QPalette palette = txt_qrTitle->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    txt_qrTitle->setPalette(palette);
    img_closeQR = new HoverImage(this, 200);
    img_closeQR->setObjectName("img_closeQR");
    img_closeQR->setPictures(accountPicture("close"), accountPicture("close_hover"));
    img_closeQR->onClick = [this] {
        const std::function<void()> close = onClose;
        if (close)
            close();
    };
    if (withRechoose) {
        txt_rechooseWay = new ClickableText(QString::fromUtf8("重新选择验证方式"), this, true);
        txt_rechooseWay->setObjectName("txt_rechooseWay");
        txt_rechooseWay->setTextColour(QColor(0xFF, 0x7F, 0x50));
        txt_rechooseWay->onClick = [this] {
            const std::function<void()> rechoose = onRechoose;
            if (rechoose)
                rechoose();
        };
    }
    hide();
}

void OfficialQRPanel::loadPicture()
{
    if (img_closeQR->normalPicture().isNull())
        img_closeQR->setPictures(accountPicture("close"), accountPicture("close_hover"));
    img_officialQR->setPicture({});
    AniIndicator1->setEnabledSpinning(true);
    try {
        img_officialQR->setPicture(FetchOfficialQRImage(OfficialQRImageUrl()));
    } catch (...) {
        platform::showMessage("获取二维码失败，请检查网络连接");
    }
    AniIndicator1->setEnabledSpinning(false);
}

void OfficialQRPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}

void OfficialQRPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    platform::gui::runGuarded("lyt_qrResize", [this] {
        const double a = width() / kDesignSide;
        const double b = height() / kDesignSide;
        const double side = 220 * a;
        const double high = 220 * b;
        img_officialQR->setGeometry(pixelRect(QRectF((width() - side) / 2, 30 * b, side, high)));
        const double spin = 60 * a;
        AniIndicator1->setGeometry(pixelRect(QRectF((side - spin) / 2, (high - spin) / 2, spin, spin)));
        txt_qrTitle->setGeometry(pixelRect(QRectF(0, 262 * b, width(), 40 * b)));
        setFontPixelSize(*txt_qrTitle, 18 * a);
        img_closeQR->setGeometry(pixelRect(QRectF(width() - 38 * a, 8 * b, 30 * a, 30 * b)));
        if (txt_rechooseWay) {
            txt_rechooseWay->setGeometry(pixelRect(QRectF(0, 336 * b, width(), 36 * b)));
            setFontPixelSize(*txt_rechooseWay, 16 * a);
        }
    });
}

}  // namespace client
