#pragma once
// Small widgets the catalogue and the chapter list share: the tip strip that reports results, the
// loading panel shown while a list is requested, and a text that takes clicks.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

namespace client {

class HoverImage;

// A picture from the program's artwork ("assets:" + name); a null image when it is missing.
QImage browserPicture(const char* name);
// A picture button of the screens: the two pictures cross-fade in 0.2 s, with a hand cursor.
HoverImage* pictureButton(QWidget* parent, const char* normal, const char* hover);

// The 431 x 58 tip: a rounded strip with white text; with auto-hide it goes after two seconds.
class TipPanel : public QWidget {
public:
    static constexpr int kAutoHideMilliseconds = 2000;

    explicit TipPanel(QWidget* parent);
    void ShowTip(const std::string& text, bool autoHide);
    std::string text() const;
    bool autoHiding() const { return timer_.isActive(); }
    void setFontPixels(double size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    QTimer timer_;
};

// The loading picture with a turning indicator and a line of text below it.
class LoadingPanel : public QWidget {
public:
    LoadingPanel(QWidget* parent, const std::string& text);
    // Shows the panel in front and turns the indicator; Stop hides it.
    void Start();
    void Stop();
    bool running() const { return isVisible(); }
    std::string text() const;
    void setText(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    QImage picture_;
    QTimer spin_;
    int angle_ = 0;
};

// A line of text that runs onClick on a left click and takes the hover colour under the pointer.
class ClickText : public QLabel {
public:
    ClickText(QWidget* parent, const QString& text, QColor colour, QColor hover = QColor());
    std::function<void()> onClick;
    void setColour(QColor colour);
    QColor colour() const { return colour_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintColour(QColor colour);
    QColor colour_;
    QColor hover_;
};

}  // namespace client
