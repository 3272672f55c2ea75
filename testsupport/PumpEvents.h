#pragma once
// Running the user-interface thread's event loop in tests until a condition holds: generous
// bounds, never a fixed sleep. Call on the thread of the QCoreApplication.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <functional>

// Runs the event loop until the condition holds; false after the limit.
inline bool PumpEvents(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}
