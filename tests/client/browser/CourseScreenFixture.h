#pragma once
// The course server's sample course on 127.0.0.1 and a data folder of the test's own, as the catalogue
// and the chapter list see them: the program folder, the server addresses and the login state are the
// test's until it ends.

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <string>

#include "client/services/Configuration.h"
#include "client/services/TBitmapManager.h"
#include "client/services/TChapterDBHelper.h"
#include "platform/core/Stream.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ServerFaults.h"
#include "tests/support/TempDir.h"
#include "tools/server/HttpServer.h"
#include "tools/server/SampleCourse.h"

namespace testsupport {

class CourseScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir::setSearchPaths("assets", {QString::fromStdString(assetFolder())});
        client::AppBasePath = folder.path() + "/";
        QDir().mkpath(QString::fromStdString(client::AppBasePath + "studentbook"));
        platform::writeWholeFile(client::AppBasePath + client::ChapterDBFile, {});
        course.install(server);
        server.start();
        client::SetServerBases(server.baseUrl(), server.baseUrl());
        client::LoginState = client::lsNotLoggedIn;
        client::CurDisplayName.clear();
        timeouts.connect = std::chrono::milliseconds(3000);
        timeouts.lowSpeedSeconds = 5;
    }

    void TearDown() override
    {
        server.stop();
        client::TChapterDBHelper::ReleaseInstance();
        client::TBitmapManager::ReleaseInstance();
        client::SetServerBases(client::DefaultCourseServer, client::DefaultMessagingServer);
        client::LoginState = client::lsNotLoggedIn;
        client::AppBasePath.clear();
    }

    std::string dataFile(const std::string& name) const { return client::AppBasePath + client::DataFolder + name; }

    // Requests whose path starts with prefix.
    std::size_t requestsTo(const std::string& prefix) const
    {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    TempDir folder;
    server::SampleCourse course;
    server::HttpServer server;
    platform::net::HttpTimeouts timeouts;
};

}  // namespace testsupport
