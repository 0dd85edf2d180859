/*
 * Helpers shared by the client's screens: trimming and splitting texts, inflating a zlib stream
 * that empties its target on failure, whole-input pattern tests through PCRE2, and a hover zoom of
 * tiles. The zoom keeps all of its state on the widget itself. A dynamic property holds the tile's
 * resting geometry while it is away from it, and a child QPropertyAnimation with a fixed object
 * name marks a zoom under way. ZoomInControl, ZoomOutControl, ZoomResetControl and ZoomRunning
 * find each other's work through that property and that name. The other routines format play
 * times, wait while running events, and take pictures from image lists.
 */
#include "client/services/CommonUtils.h"

// pcre2.h requires the code unit width to be defined before it is included; 8 selects the UTF-8
// API.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/core/Stream.h"
#include "platform/core/Zlib.h"
#include "platform/gui/InfoBox.h"
#include "records/MoveText.h"

namespace client {
namespace {

constexpr int kZoomMilliseconds = 100;
// Pixels added to the width; ZoomedRect spreads half of them to each side.
constexpr float kZoomGrowth = 40;
// Object name of the running zoom animation, the mark the zoom routines look for among the
// control's direct children.
constexpr const char* kZoomAnimation = "amber-zoom";
// The tile's place before it was zoomed, kept on the tile while it is away from it.
constexpr const char* kZoomHome = "amberZoomHome";

// These deleters let unique_ptr free the compiled pattern and the match data on every early return
// in IsFullRegexMatch.
struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Each of left, top, width and height is rounded on its own; right and bottom are not rounded as
// edges.
QRect toRect(const platform::gui::RectF& rect)
{
    return QRect(platform::gui::roundToInt(rect.left), platform::gui::roundToInt(rect.top),
                 platform::gui::roundToInt(rect.width()), platform::gui::roundToInt(rect.height()));
}

// Moves control to its new place in 0.1 s, replacing a zoom still under way.
void animateZoom(QWidget* control, const QRect& to, bool backHome)
{
    // The old animation loses its name before it is stopped, so if the stopped object is still a
    // child for a moment, findChild cannot return it instead of the new one.
    if (auto* running = control->findChild<QPropertyAnimation*>(kZoomAnimation, Qt::FindDirectChildrenOnly)) {
        running->setObjectName(QString());
        running->stop();
    }
    auto* animation = new QPropertyAnimation(control, "geometry", control);  // owned by the control
    animation->setObjectName(kZoomAnimation);
    animation->setDuration(kZoomMilliseconds);
    animation->setEasingCurve(QEasingCurve::Linear);
    // Starting from the current geometry makes a replaced zoom continue from where the tile stands
    // now, not from its home.
    animation->setStartValue(control->geometry());
    animation->setEndValue(to);
    // Only the way back clears the home place, and only once the tile has arrived; until then a
    // new ZoomInControl still finds the original place.
    if (backHome) {
        QObject::connect(animation, &QAbstractAnimation::finished, control,
                         [control] { control->setProperty(kZoomHome, QVariant()); });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

std::string_view TrimText(std::string_view text)
{
    // The record texts are trimmed by the same rule; one routine serves both.
    return records::trimText(text);
}

// The token and the rest are built in locals, and S and Token are assigned only after that, so a
// throw leaves both unchanged. For example, S = "  ab , cd " trims to "ab , cd", which gives Token
// "ab" and S " cd".
void NextToken(std::string& S, char Sep, std::string& Token) noexcept
{
    try {
        const std::string_view text = TrimText(S);
        const std::size_t separatorAt = text.find(Sep);
        std::string token;
        std::string rest;
        if (separatorAt == std::string_view::npos) {
            token.assign(text);
        } else {
            token.assign(TrimText(text.substr(0, separatorAt)));
            rest.assign(text.substr(separatorAt + 1));
        }
        S = std::move(rest);
        Token = std::move(token);
    } catch (...) {
    }
}

// After the last separator the remaining empty view is still taken as an item, so "a#b#" gives
// "a", "b" and "". Only an empty input returns no items.
std::vector<std::string> SplitToList(std::string_view text, char separator)
{
    std::vector<std::string> items;
    if (text.empty())
        return items;
    for (;;) {
        const std::size_t separatorAt = text.find(separator);
        if (separatorAt == std::string_view::npos) {
            items.emplace_back(text);
            return items;
        }
        items.emplace_back(text.substr(0, separatorAt));
        text.remove_prefix(separatorAt + 1);
    }
}

// Any exception from inflating falls through to the second try, which empties target. A failure
// there is swallowed as well, so no exception leaves this function.
void InflateStream(platform::Stream& target, platform::Stream& source, std::size_t maxOut)
{
    try {
        platform::inflateStream(source, target, maxOut);
        return;
    } catch (...) {
    }
    try {
        target.setSize(0);
        target.seek(0);
    } catch (...) {
    }
}

bool IsFullRegexMatch(std::string_view input, std::string_view pattern)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF,
                      &errorCode, &errorOffset, nullptr));
    // A pattern that fails to compile is reported only as false; the error code and offset are not
    // passed on.
    if (!code)
        return false;
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match)
        return false;
    // PCRE2_NOTEMPTY refuses empty matches, so an empty input never passes, even for a pattern
    // like "a*". A negative result means no match or an error.
    const int groups = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), 0, PCRE2_NOTEMPTY,
                                   match.get(), nullptr);
    if (groups <= 0)
        return false;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
    // Group 0 and every set capture are checked. The match is not anchored: "a|ab" on "ab" finds
    // "a" first and gives false. A group captured inside a lookahead may still cover the input, as
    // (?=(abc))a does on "abc".
    for (int group = 0; group < groups; ++group) {
        const PCRE2_SIZE start = offsets[2 * group];
        const PCRE2_SIZE end = offsets[2 * group + 1];
        if (start != PCRE2_UNSET && start == 0 && end == input.size())
            return true;
    }
    return false;
}

void ShowInfoBox(const std::string& text, const std::string& caption)
{
    platform::gui::showInfoBox(text, caption);
}

platform::gui::RectF ZoomedRect(const platform::gui::RectF& home)
{
    const float width = home.width();
    // The negated test also catches NaN widths, not only zero and negative ones.
    if (!(width > 0))
        return home;
    // Example: a home of (10, 10) with size 80 by 60 gives scale 120 / 80 = 1.5, so the tile
    // stands at (-10, -10) with size 120 by 90. The top always moves up by 20, so only a square
    // tile grows evenly on every side.
    const float scale = (width + kZoomGrowth) / width;
    return platform::gui::RectF::fromSize(home.left - kZoomGrowth / 2, home.top - kZoomGrowth / 2, width * scale,
                                          home.height() * scale);
}

void ZoomInControl(QWidget* control)
{
    if (control == nullptr)
        return;
    // The home place is stored once, so repeating the zoom-in while zoomed or mid-way scales from
    // the original place instead of compounding.
    QVariant home = control->property(kZoomHome);
    if (!home.isValid()) {
        home = control->geometry();
        control->setProperty(kZoomHome, home);
    }
    const QRect place = home.toRect();
    const auto zoomed = ZoomedRect(platform::gui::RectF::fromSize(static_cast<float>(place.x()), static_cast<float>(place.y()),
                                                                  static_cast<float>(place.width()),
                                                                  static_cast<float>(place.height())));
    animateZoom(control, toRect(zoomed), false);
}

void ZoomOutControl(QWidget* control)
{
    if (control == nullptr)
        return;
    const QVariant home = control->property(kZoomHome);
    // Without a home place the tile was never zoomed, or is already back, so there is nothing to
    // undo.
    if (!home.isValid())
        return;
    animateZoom(control, home.toRect(), true);
}

void ZoomResetControl(QWidget* control)
{
    if (control == nullptr)
        return;
    // The animation is stopped first so that it cannot move the tile again after the geometry
    // below is set.
    if (auto* running = control->findChild<QPropertyAnimation*>(kZoomAnimation, Qt::FindDirectChildrenOnly)) {
        running->setObjectName(QString());
        running->stop();
    }
    const QVariant home = control->property(kZoomHome);
    if (!home.isValid())
        return;
    control->setProperty(kZoomHome, QVariant());
    control->setGeometry(home.toRect());
}

bool ZoomRunning(const QWidget* control)
{
    if (control == nullptr)
        return false;
    const auto* running = control->findChild<QPropertyAnimation*>(kZoomAnimation, Qt::FindDirectChildrenOnly);
    return running != nullptr && running->state() == QAbstractAnimation::Running;
}

void DelayWithMessages(int milliseconds)
{
    // Without an application object there are no events to run, so this is a plain sleep, with a
    // negative delay treated as zero.
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
        return;
    }
    // A zero or negative delay still runs one pass of pending events.
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // An event loop of its own waits without spinning; the timer ends it on a monotonic clock.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void FormatPlayTime(bool compact, std::string& text, double seconds)
{
    constexpr double kLargest = 9.0e18;
    // The negated test sends negative, zero and NaN times to 0. The cap of 9.0e18 lies below the
    // largest int64, so the cast stays defined.
    const std::int64_t whole = !(seconds > 0) ? 0 : seconds >= kLargest ? static_cast<std::int64_t>(kLargest)
                                                                        : static_cast<std::int64_t>(seconds);
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = (whole / 60) % 60;
    const std::int64_t secs = whole % 60;
    char buffer[64];
    // Example: 65 s in compact form gives "1:5", while 3725.9 s gives "01:02:05" in either form.
    // The "%.2" precision pads each number to two digits, and 64 bytes holds three 19-digit
    // numbers with their colons.
    if (compact && hours == 0)
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%" PRId64, minutes, secs);
    else
        std::snprintf(buffer, sizeof buffer, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64, hours, minutes, secs);
    text = buffer;
}

void GetImageListBitmap(const platform::gui::ImageList* list, platform::gui::Bitmap& bitmap, int index)
{
    if (list == nullptr)
        return;
    // A negative index, an index past the end, or an entry with no resolutions clears the bitmap;
    // the first resolution is the one taken.
    if (index < 0 || static_cast<std::size_t>(index) >= list->source.size() ||
        list->source[static_cast<std::size_t>(index)].resolutions.empty()) {
        bitmap = platform::gui::Bitmap();
        return;
    }
    bitmap = list->source[static_cast<std::size_t>(index)].resolutions.front();
}

}  // namespace client
