#pragma once
// Stand-ins for the controls around the board's core: controls that remember their bounds, visibility,
// style, text and stacking, timers fired by hand, and a count of repaints.

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "boardview/BoardControls.h"
#include "platform/gui/Control.h"
#include "platform/gui/Timer.h"

namespace boardtest {

using platform::gui::RectF;

class FakeControl : public platform::gui::Button {
public:
    explicit FakeControl(int* stacking = nullptr, const std::set<std::string>* textStyles = nullptr)
        : stacking_(stacking), textStyles_(textStyles)
    {
    }

    std::string name() const override { return name_; }
    void setName(const std::string& name) override { name_ = name; }
    RectF bounds() const override { return bounds_; }
    void setBounds(const RectF& bounds) override { bounds_ = bounds; }
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    void bringToFront() override { front = stacking_ ? ++*stacking_ : front + 1; }
    bool hitTest() const override { return hitTest_; }
    void setHitTest(bool takesMouse) override { hitTest_ = takesMouse; }
    void repaint() override { ++repaints; }
    std::string styleLookup() const override { return style_; }
    void setStyleLookup(const std::string& style) override
    {
        style_ = style;
        showText_.reset();
        if (textStyles_ && textStyles_->count(style)) {
            showText_ = std::make_unique<FakeControl>();
            showText_->setName("showText");
        }
    }
    Control* findStyleResource(const std::string& name) override
    {
        return showText_ && name == "showText" ? showText_.get() : nullptr;
    }
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

    int front = 0;
    int repaints = 0;

private:
    int* stacking_;
    const std::set<std::string>* textStyles_;
    std::string name_;
    RectF bounds_;
    bool visible_ = true;
    bool hitTest_ = true;
    std::string style_;
    std::string text_;
    std::unique_ptr<FakeControl> showText_;
};

class FakeTimer;

// Time for fake timers: advancing it fires every enabled timer whose interval ran out, in the order
// they fall due.
class FakeClock {
public:
    int now() const { return now_; }
    void advance(int milliseconds);

private:
    friend class FakeTimer;
    int now_ = 0;
    std::vector<FakeTimer*> timers_;
};

class FakeTimer final : public platform::gui::Timer {
public:
    explicit FakeTimer(int milliseconds, FakeClock* clock = nullptr) : interval_(milliseconds), clock_(clock)
    {
        if (clock_)
            clock_->timers_.push_back(this);
    }
    ~FakeTimer() override
    {
        if (clock_)
            std::erase(clock_->timers_, this);
    }
    FakeTimer(const FakeTimer&) = delete;
    FakeTimer& operator=(const FakeTimer&) = delete;

    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override
    {
        interval_ = milliseconds;
        due_ = now() + interval_;
    }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override
    {
        if (enabled && !enabled_)
            due_ = now() + interval_;
        enabled_ = enabled;
    }
    // Runs the handler now, whatever the clock says.
    void fire()
    {
        if (onTimer)
            onTimer();
    }
    int due() const { return due_; }

private:
    friend class FakeClock;
    int now() const { return clock_ ? clock_->now_ : 0; }

    int interval_;
    FakeClock* clock_;
    bool enabled_ = false;
    int due_ = 0;
};

inline void FakeClock::advance(int milliseconds)
{
    const int until = now_ + milliseconds;
    while (true) {
        FakeTimer* next = nullptr;
        for (FakeTimer* timer : timers_)
            if (timer->enabled_ && timer->due_ <= until && (!next || timer->due_ < next->due_))
                next = timer;
        if (!next)
            break;
        now_ = next->due_;
        next->due_ += std::max(1, next->interval_);
        next->fire();
    }
    now_ = until;
}

class FakeControls final : public boardview::BoardControls {
public:
    FakeControls()
    {
        for (auto& layer : layers)
            layer = std::make_unique<FakeControl>(&stacking);
    }

    float viewWidth() const override { return width; }
    float viewHeight() const override { return height; }
    platform::gui::Control& layer(boardview::BoardLayer which) override { return *layers[static_cast<int>(which)]; }
    platform::gui::Control& createLabel(boardview::BoardLayer parent, const std::string& style) override
    {
        auto& label = labels.emplace_back(std::make_unique<FakeControl>(&stacking, &textStyles));
        label->setStyleLookup(style);
        labelParents.push_back(parent);
        return *label;
    }
    platform::gui::Control& createOwnedButton(const std::string& style) override
    {
        auto& button = owned.emplace_back(std::make_unique<FakeControl>(&stacking, &textStyles));
        button->setStyleLookup(style);
        return *button;
    }
    void destroyControl(platform::gui::Control& control) override
    {
        ++destroyed;
        std::erase_if(owned, [&](const auto& c) { return c.get() == &control; });
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i].get() == &control) {
                labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(i));
                labelParents.erase(labelParents.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    platform::gui::Control* findOwnedControl(const std::string& name) override
    {
        const auto lower = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            return s;
        };
        for (auto& c : owned)
            if (lower(c->name()) == lower(name))
                return c.get();
        return nullptr;
    }
    platform::gui::Control* findChildControl(const std::string& name) override
    {
        for (auto& c : owned)
            if (c->name() == name)
                return c.get();
        return nullptr;
    }
    void adoptHostButton(platform::gui::Button& button, std::function<void()>) override { adopted.push_back(&button); }
    std::unique_ptr<platform::gui::Timer> createTimer(int milliseconds, const char*) override
    {
        auto timer = std::make_unique<FakeTimer>(milliseconds, &clock);
        timers.push_back(timer.get());
        return timer;
    }
    void repaintBoard() override { ++repaints; }

    FakeControl& layerOf(boardview::BoardLayer which) { return *layers[static_cast<int>(which)]; }
    FakeControl* ownedNamed(const std::string& name)
    {
        for (auto& c : owned)
            if (c->name() == name)
                return c.get();
        return nullptr;
    }

    FakeClock clock;
    float width = 400;
    float height = 400;
    int stacking = 0;
    std::unique_ptr<FakeControl> layers[3];
    // Styles that carry a "showText" element.
    std::set<std::string> textStyles;
    std::vector<std::unique_ptr<FakeControl>> owned;
    std::vector<std::unique_ptr<FakeControl>> labels;
    std::vector<boardview::BoardLayer> labelParents;
    std::vector<platform::gui::Button*> adopted;
    std::vector<FakeTimer*> timers;
    int destroyed = 0;
    int repaints = 0;
};

}  // namespace boardtest
