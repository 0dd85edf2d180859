#pragma once
// The sample course server on 127.0.0.1 with the style book installed, for the account screens' tests
// under real clicks and typing.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>
#include <string>

#include "client/services/Configuration.h"
#include "platform/core/WorkerHost.h"
#include "platform/gui/StyleBook.h"
#include "tests/support/QtApplication.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

namespace testsupport {

class AccountScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::gui::StyleBook::install(std::make_shared<platform::gui::StyleBook>(
            platform::gui::StyleBook::fromFile(assetFolder() + "style.qss", assetFolder())));
        course_ = std::make_unique<server::SampleCourse>();
        course_->install(server);
        server.start();
        client::SetServerBases(server.baseUrl(), server.baseUrl());
        layer.resize(1024, 768);
        layer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&layer));
    }
    void TearDown() override
    {
        host.shutdown();
        server.stop();
        client::SetServerBases(client::DefaultCourseServer, client::DefaultMessagingServer);
        platform::gui::StyleBook::install(nullptr);
        client::CurUserID.clear();
    }

    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // A fresh user table for every test.
    std::unique_ptr<server::SampleCourse> course_;
    server::HttpServer server;
    // Workers of the account service.
    platform::WorkerHost host;
    // The main window's layer that holds the screen.
    QWidget layer;
};

}  // namespace testsupport
