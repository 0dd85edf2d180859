#pragma once
// The QR picture of the official messaging account (lyt_qr), shared by the account screens and the
// binding suggestion panel: a dark rounded panel with the picture, its busy indicator, the title, a close
// cross and, on the account screens, the link back to the choice of way.
//
// The picture is fetched while the screen waits, as the student expects it at once; the wait is capped
// (kQRFetchTimeout for the whole request), so a dead or stalling server holds the screen only briefly.

#include <QImage>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>

class QLabel;

namespace client {

class BusySpinner;
class ClickableText;
class HoverImage;
class PictureBox;

inline constexpr std::chrono::milliseconds kQRFetchTimeout{5000};
// Largest picture file and side accepted.
inline constexpr std::size_t kMaxQRPictureBytes = std::size_t{4} << 20;
inline constexpr int kMaxQRPictureSide = 4096;

// Fetches and decodes the picture at url; waits at most timeout. Throws std::runtime_error on any
// failure (no answer in time, an error status, a reply that is no picture or too large). Main thread.
QImage FetchOfficialQRImage(const std::string& url, std::chrono::milliseconds timeout = kQRFetchTimeout);

class OfficialQRPanel : public QWidget {
public:
    // withRechoose: the account screens' "重新选择验证方式" link below the picture.
    OfficialQRPanel(QWidget* parent, bool withRechoose);

    // Empties the picture, spins the indicator while the picture at OfficialQRImageUrl is fetched, and
    // shows it; a failure shows "获取二维码失败，请检查网络连接" and leaves the panel without a picture.
    void loadPicture();

    std::function<void()> onClose;     // img_closeQR
    std::function<void()> onRechoose;  // txt_rechooseWay

    PictureBox* picture() const { return img_officialQR; }
    BusySpinner* spinner() const { return AniIndicator1; }
    HoverImage* closeButton() const { return img_closeQR; }
    ClickableText* rechooseLink() const { return txt_rechooseWay; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // lyt_qrResize
    void resizeEvent(QResizeEvent* event) override;

private:
    PictureBox* img_officialQR = nullptr;
    BusySpinner* AniIndicator1 = nullptr;
    QLabel* txt_qrTitle = nullptr;
    HoverImage* img_closeQR = nullptr;
    ClickableText* txt_rechooseWay = nullptr;
};

}  // namespace client
