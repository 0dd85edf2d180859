#include "client/study/TcustomProgressBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <string>

#include "platform/gui/ErrorReport.h"
#include "platform/gui/StyleBook.h"

namespace client::study {

namespace {

constexpr const char* kStyle = "newProgressbar1";

QRect pixelRect(const platform::gui::RectF& r)
{
    const int left = platform::gui::roundToInt(r.left);
    const int top = platform::gui::roundToInt(r.top);
    return {left, top, platform::gui::roundToInt(r.right) - left, platform::gui::roundToInt(r.bottom) - top};
}

}  // namespace

// One part of the bar, painted at whatever size the layout gives it, in the two colours its style
// element sets: "color" (the palette's text colour) and "alternate-background-color".
class SeekBarPart final : public QWidget {
public:
    enum class Role { Track, Played, Knob, Bubble, Text };

    SeekBarPart(QWidget* parent, const char* name, Role role) : QWidget(parent), role_(role)
    {
        setObjectName(QString::fromLatin1(name));
        if (role != Role::Track)
            setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setText(const std::string& text, float pixelSize)
    {
        const QString next = QString::fromStdString(text);
        if (next == text_ && pixelSize == pixelSize_)
            return;
        text_ = next;
        pixelSize_ = pixelSize;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (width() <= 0 || height() <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor main = palette().color(QPalette::WindowText);
        const QColor second = palette().color(QPalette::AlternateBase);
        switch (role_) {
        case Role::Track:
            paintTrack(p, main, second);
            break;
        case Role::Played:
            paintPlayed(p, main, second);
            break;
        case Role::Knob:
            paintKnob(p, main, second);
            break;
        case Role::Bubble:
            paintBubble(p, main, second);
            break;
        case Role::Text:
            paintText(p, main);
            break;
        }
    }

private:
    // A sunken groove with a light lower lip, the height of the played part plus a rim.
    void paintTrack(QPainter& p, const QColor& groove, const QColor& lip)
    {
        const qreal s = height() / 24.0;
        const QRectF body(1 * s, 3 * s, width() - 2 * s, 18 * s);
        QColor edge = lip;
        edge.setAlpha(110);
        p.setPen(Qt::NoPen);
        p.setBrush(edge);
        p.drawRoundedRect(body.translated(0, 1.2 * s), 9 * s, 9 * s);
        QLinearGradient fill(body.topLeft(), body.bottomLeft());
        fill.setColorAt(0, groove.darker(150));
        fill.setColorAt(0.45, groove);
        fill.setColorAt(1, groove.lighter(118));
        p.setBrush(fill);
        p.drawRoundedRect(body, 9 * s, 9 * s);
        QPen shadow(QColor(0, 0, 0, 70));
        shadow.setWidthF(1.2 * s);
        p.setPen(shadow);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body.adjusted(0.6 * s, 0.6 * s, -0.6 * s, -0.6 * s), 8.4 * s, 8.4 * s);
    }

    // A glowing bar from the light colour at the top to the deep one below, with a gloss line.
    void paintPlayed(QPainter& p, const QColor& light, const QColor& deep)
    {
        const qreal r = height() / 2.0;
        const QRectF body(0, 0, width(), height());
        QLinearGradient fill(body.topLeft(), body.bottomLeft());
        fill.setColorAt(0, light);
        fill.setColorAt(1, deep);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(body, r, r);
        if (width() > height()) {
            QColor gloss(255, 255, 255, 80);
            p.setBrush(gloss);
            p.drawRoundedRect(QRectF(r * 0.6, height() * 0.14, width() - r * 1.2, height() * 0.3), r * 0.3, r * 0.3);
        }
    }

    // A raised pearl with a ring and a centre dot in the accent colour, over a soft shadow.
    void paintKnob(QPainter& p, const QColor& face, const QColor& accent)
    {
        const qreal d = std::min(width(), height());
        const QPointF centre(width() / 2.0, height() / 2.0);
        const qreal r = d / 2.0 - d * 0.06;
        p.setPen(Qt::NoPen);
        QRadialGradient shade(centre + QPointF(0, d * 0.05), r * 1.08);
        shade.setColorAt(0.75, QColor(0, 0, 0, 90));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(shade);
        p.drawEllipse(centre + QPointF(0, d * 0.05), r * 1.08, r * 1.08);
        QRadialGradient body(centre - QPointF(r * 0.35, r * 0.4), r * 1.4);
        body.setColorAt(0, face);
        body.setColorAt(1, face.darker(118));
        p.setBrush(body);
        QPen ring(accent);
        ring.setWidthF(d * 0.1);
        p.setPen(ring);
        p.drawEllipse(centre, r - d * 0.05, r - d * 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(centre, d * 0.15, d * 0.15);
    }

    // A rounded label with a pointer down to the knob.
    void paintBubble(QPainter& p, const QColor& fillColour, const QColor& edge)
    {
        const qreal s = width() / 40.0;
        const qreal bodyHeight = 24 * s;
        QPainterPath path;
        path.addRoundedRect(QRectF(0.5 * s, 0.5 * s, width() - 1 * s, bodyHeight - 1 * s), 7 * s, 7 * s);
        QPainterPath pointer;
        pointer.moveTo(width() / 2.0 - 5.5 * s, bodyHeight - 1.5 * s);
        pointer.lineTo(width() / 2.0, height() - 1.5 * s);
        pointer.lineTo(width() / 2.0 + 5.5 * s, bodyHeight - 1.5 * s);
        pointer.closeSubpath();
        path = path.united(pointer);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, fillColour.lighter(112));
        fill.setColorAt(1, fillColour.darker(118));
        QPen pen(edge);
        pen.setWidthF(1 * s);
        p.setPen(pen);
        p.setBrush(fill);
        p.drawPath(path);
    }

    void paintText(QPainter& p, const QColor& colour)
    {
        if (text_.isEmpty())
            return;
        QFont f = font();
        f.setPixelSize(std::max(1, static_cast<int>(pixelSize_ + 0.5f)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(colour);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text_);
    }

    Role role_;
    QString text_;
    float pixelSize_ = 8;
};

TcustomProgressBar::TcustomProgressBar(QWidget* parent) : QWidget(parent)
{
    TheContent_ = new QWidget(this);
    TheContent_->setObjectName(QString::fromLatin1(kStyle));
    const platform::gui::StyleBook* book = platform::gui::StyleBook::installed();
    const auto make = [&](const char* name, SeekBarPart::Role role) -> SeekBarPart* {
        if (!book || !book->hasElement(kStyle, name))
            return nullptr;
        return new SeekBarPart(TheContent_, name, role);
    };
    // Made bottom to top: the percentage lies over everything.
    track_ = make("Image1", SeekBarPart::Role::Track);
    played_ = make("rectangle1", SeekBarPart::Role::Played);
    knob_ = make("Image2", SeekBarPart::Role::Knob);
    bubble_ = make("image3", SeekBarPart::Role::Bubble);
    text_ = make("text1", SeekBarPart::Role::Text);
    if (track_) {
        track_->setMouseTracking(true);
        track_->installEventFilter(this);
    }
    UpdateParts();
}

void TcustomProgressBar::setMax(int max)
{
    if (bar_.setMax(max))
        UpdateParts();
}

void TcustomProgressBar::setValue(int value)
{
    if (bar_.setValue(value))
        UpdateParts();
}

void TcustomProgressBar::Clear()
{
    bar_.Clear();
    UpdateParts();
}

void TcustomProgressBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateParts();
}

void TcustomProgressBar::UpdateParts()
{
    bar_.setSize(static_cast<float>(width()), static_cast<float>(height()));
    TheContent_->setGeometry(rect());
    const SeekBarLayout layout = bar_.layout();
    if (track_)
        track_->setGeometry(pixelRect(layout.track));
    if (played_)
        played_->setGeometry(pixelRect(layout.played));
    if (knob_)
        knob_->setGeometry(pixelRect(layout.knob));
    if (bubble_) {
        bubble_->setGeometry(pixelRect(layout.bubble));
        bubble_->setVisible(layout.bubbleVisible);
    }
    if (text_) {
        text_->setGeometry(pixelRect(layout.text));
        text_->setVisible(layout.bubbleVisible);
        text_->setText(layout.percent, layout.fontSize);
        text_->raise();
    }
}

bool TcustomProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != track_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const auto x = static_cast<float>(mouse->position().x());
            platform::gui::runGuarded("TrackMouseDown", [&] { TrackMouseDown(x); });
        }
        return true;
    }
    case QEvent::MouseMove: {
        const auto x = static_cast<float>(static_cast<QMouseEvent*>(event)->position().x());
        platform::gui::runGuarded("TrackMouseMove", [&] { TrackMouseMove(x); });
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            platform::gui::runGuarded("TrackMouseUp", [&] { TrackMouseUp(); });
        return true;
    case QEvent::Leave:
        platform::gui::runGuarded("TrackMouseLeave", [&] { TrackMouseLeave(); });
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TcustomProgressBar::TrackMouseDown(float x)
{
    const std::optional<int> chosen = bar_.mouseDown(x);
    UpdateParts();
    report(chosen);
}

void TcustomProgressBar::TrackMouseMove(float x)
{
    bar_.mouseMove(x);
    UpdateParts();
}

void TcustomProgressBar::TrackMouseUp()
{
    const std::optional<int> chosen = bar_.mouseUp();
    UpdateParts();
    report(chosen);
}

void TcustomProgressBar::TrackMouseLeave()
{
    const std::optional<int> chosen = bar_.mouseLeave();
    UpdateParts();
    report(chosen);
}

void TcustomProgressBar::report(std::optional<int> value)
{
    if (!value)
        return;
    // The owner may replace the handler while it runs.
    const records::TSendOut handler = OnSendOut;
    records::sendOut(handler, "pos " + std::to_string(*value));
}

}  // namespace client::study
