#pragma once
// The screens the main window hosts in its layers: the class list, the account screens and the binding
// suggestion panel. The window makes each through a factory on first use and reaches it only through
// these small interfaces, so the window is built and tested apart from the screens; the program
// installs factories for the real frames (ScreenOf adapters below).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "records/BasicClass.h"

namespace client {

class TForm1;

class ClassListScreen {
public:
    virtual ~ClassListScreen() = default;
    virtual QWidget* widget() = 0;
    // The frame's `OnSendOut`; the window sends its handler once, when the frame is made.
    virtual void setOnSendOut(records::TSendOut handler) = 0;
    virtual void AddLessonToFrame() = 0;
};

class LoginScreen {
public:
    virtual ~LoginScreen() = default;
    virtual QWidget* widget() = 0;
    virtual void setOnPhoneUserLoginCallBack(std::function<void()> callback) = 0;
    virtual void setOnPhoneBindCallBack(std::function<void()> callback) = 0;
    virtual void setOnBackWithoutOperation(std::function<void()> callback) = 0;
    virtual void Prepare() = 0;
    virtual void UserRegister() = 0;
    virtual void UserBind() = 0;
    virtual void UserLogOut() = 0;
    virtual void UserFindPassword() = 0;
};

class BindPanel {
public:
    virtual ~BindPanel() = default;
    virtual QWidget* widget() = 0;
    virtual void Init() = 0;
};

// Factories of the hosted screens. Each gets the layer that is to hold the screen (its parent) and the
// window whose public operations the screen calls. An empty factory leaves its layer empty.
struct MainWindowScreens {
    std::function<std::unique_ptr<ClassListScreen>(QWidget* layer, TForm1& window)> makeClassList;
    std::function<std::unique_ptr<LoginScreen>(QWidget* layer, TForm1& window)> makeLogin;
    std::function<std::unique_ptr<BindPanel>(QWidget* layer, TForm1& window)> makeBindPanel;
};

// Adapters for frames that carry the operations under the names the screens give them. The frame is a
// Qt child of its layer; the adapter only points at it and does nothing once the frame is gone.
template <class Frame>
class ClassListScreenOf final : public ClassListScreen {
public:
    explicit ClassListScreenOf(Frame* frame) : frame_(frame) {}
    QWidget* widget() override { return frame_; }
    void setOnSendOut(records::TSendOut handler) override
    {
        if (frame_)
            frame_->OnSendOut = std::move(handler);
    }
    void AddLessonToFrame() override
    {
        if (frame_)
            frame_->AddLessonToFrame();
    }
    Frame* frame() const { return frame_; }

private:
    QPointer<Frame> frame_;
};

template <class Frame>
class LoginScreenOf final : public LoginScreen {
public:
    explicit LoginScreenOf(Frame* frame) : frame_(frame) {}
    QWidget* widget() override { return frame_; }
    void setOnPhoneUserLoginCallBack(std::function<void()> callback) override
    {
        if (frame_)
            frame_->OnPhoneUserLoginCallBack = std::move(callback);
    }
    void setOnPhoneBindCallBack(std::function<void()> callback) override
    {
        if (frame_)
            frame_->OnPhoneBindCallBack = std::move(callback);
    }
    void setOnBackWithoutOperation(std::function<void()> callback) override
    {
        if (frame_)
            frame_->OnBackWithoutOperation = std::move(callback);
    }
    void Prepare() override { call(&Frame::Prepare); }
    void UserRegister() override { call(&Frame::UserRegister); }
    void UserBind() override { call(&Frame::UserBind); }
    void UserLogOut() override { call(&Frame::UserLogOut); }
    void UserFindPassword() override { call(&Frame::UserFindPassword); }
    Frame* frame() const { return frame_; }

private:
    void call(void (Frame::*operation)())
    {
        if (frame_)
            (frame_.data()->*operation)();
    }

    QPointer<Frame> frame_;
};

template <class Frame>
class BindPanelOf final : public BindPanel {
public:
    explicit BindPanelOf(Frame* frame) : frame_(frame) {}
    QWidget* widget() override { return frame_; }
    void Init() override
    {
        if (frame_)
            frame_->Init();
    }
    Frame* frame() const { return frame_; }

private:
    QPointer<Frame> frame_;
};

}  // namespace client
