#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <memory>

#include "client/accounts/TLoginFrame.h"
#include "client/accounts/TUserBindFrame.h"
#include "client/shell/HoverImage.h"
#include "client/app/ClientProgram.h"
#include "client/app/TForm1.h"
#include "client/services/Configuration.h"
#include "client/services/TUserPreference.h"
#include "platform/core/ProgramFolder.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/EventPump.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempDir.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

using namespace std::chrono_literals;
using client::LoginBoard;
using client::LoginBox;
using client::TForm1;
using testsupport::pumpUntil;

namespace {

// The window with the program's own screens, against the sample course.
class ProgramScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolder(folder.path());
        platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(platform::gui::StyleBook::fromFile(
            testsupport::assetFolder() + "style.qss", testsupport::assetFolder())));
        course.install(server);
        server.start();
        client::SetServerBases(server.baseUrl(), server.baseUrl());
        client::LoginState = client::lsNotLoggedIn;
        window = std::make_unique<TForm1>(client::ProgramScreens());
        window->AskQuestion = [](const std::string&) { return false; };
        window->resize(1024, 768);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The start-up ends on the class list once the packages are in.
        ASSERT_TRUE(pumpUntil([&] { return window->classListLayer()->isVisible(); }, 30s));
    }
    void TearDown() override
    {
        window.reset();
        client::TUserPreference::ReleaseInstance();
        server.stop();
        client::SetServerBases(client::DefaultCourseServer, client::DefaultMessagingServer);
        platform::gui::StyleBook::install(nullptr);
        platform::setProgramFolder("");
        client::AppBasePath.clear();
        client::LoginState = client::lsNotLoggedIn;
        client::CurUserID.clear();
        client::CurDisplayName.clear();
        client::CurRoleID.clear();
    }

    client::TLoginFrame* loginFrame() const
    {
        auto* screen = dynamic_cast<client::LoginScreenOf<client::TLoginFrame>*>(window->loginScreen());
        return screen ? screen->frame() : nullptr;
    }

    testsupport::TempDir folder;
    server::SampleCourse course;
    server::HttpServer server;
    std::unique_ptr<TForm1> window;
};

TEST_F(ProgramScreensTest, AStudentLogsInOnTheAccountScreensAndReturnsToTheClassList)
{
    window->OpenLoginFrame();
    client::TLoginFrame* frame = loginFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(window->loginLayer()->isVisible());
    EXPECT_EQ(frame->state().visibleBoard(), LoginBoard::User);
    QTest::keyClicks(frame->edit(LoginBox::phoneNo), "student1");
    QTest::keyClicks(frame->edit(LoginBox::loginPwd), "abc123");
    QTest::mouseClick(frame->img_userLoginBtn, Qt::LeftButton);

    ASSERT_TRUE(pumpUntil([] { return client::LoginState == client::lsLoggedIn; }));
    EXPECT_EQ(client::CurUserID, "student1");
    EXPECT_EQ(client::CurDisplayName, "student1");
    EXPECT_EQ(client::CurRoleID, "0");
    EXPECT_FALSE(window->loginLayer()->isVisible());
    EXPECT_TRUE(window->classListLayer()->isVisible());
}

TEST_F(ProgramScreensTest, TheBindingPanelsPhoneWayOpensThePhoneBindingBoard)
{
    window->OpenBindFrame();
    auto* panel = dynamic_cast<client::BindPanelOf<client::TUserBindFrame>*>(window->bindPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->frame(), nullptr);
    EXPECT_TRUE(window->bindLayer()->isVisible());
    panel->frame()->img_phoneBindClick();
    ASSERT_NE(loginFrame(), nullptr);
    EXPECT_TRUE(window->loginLayer()->isVisible());
    EXPECT_EQ(loginFrame()->state().visibleBoard(), LoginBoard::BindPhone);
}

}  // namespace
