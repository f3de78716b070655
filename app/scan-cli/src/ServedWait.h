#pragma once
// The command's one way of waiting for the board's threads: Qt's events are served meanwhile
// (the data source's progress timer), and every wait is bounded.

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace deskmate::scancli {

template <typename Done>
bool WaitUntil(std::chrono::milliseconds limit, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace deskmate::scancli
