// The Qt display of a test program, for the display tests of the window layer, the widgets and
// the host: opened before the first test and closed after the last, and a loop that runs it
// until the work is done.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "WindowQt/Backend.h"
#include "WindowQt/QtBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qt_test {

class DisplayEnvironment : public ::testing::Environment {
public:
    using Open = bool (*)(int& argc, char** argv, std::string* why);
    using Close = void (*)();

    // name: the program name the display is given.
    explicit DisplayEnvironment(const char* name, Open open = window::qt::InstallBackend,
                                Close close = window::qt::Shutdown)
        : m_name(name), m_open(open), m_close(close)
    {
    }
    void SetUp() override
    {
        m_argv[0] = m_name.data();
        std::string why;
        ASSERT_TRUE(m_open(m_argc, m_argv, &why)) << why;
    }
    void TearDown() override { m_close(); }

private:
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    Open m_open;
    Close m_close;
};

// Runs a real Qt loop, asleep between rounds as the program's is, with the deferred deletions,
// until done answers true and the display is idle, or five seconds pass.
inline void RunDisplayUntil(const std::function<bool()>& done = [] { return true; })
{
    QElapsedTimer t;
    t.start();
    do {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while ((!done() || !window::qt::Current()->Idle()) && t.elapsed() < 5000);
}

}  // namespace qt_test
