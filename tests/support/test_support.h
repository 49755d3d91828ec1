#pragma once
// Shared helpers for the tests: a temporary data folder and a stand-in engine on a free port.

#include "core/engine/engine_client.h"
#include "standin_engine.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace testing {

// Runs a task to its end on a nested event loop and returns its value (or rethrows its exception).
template <class T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Runs a task and returns the EngineException it ends with; fails the test when it ends otherwise.
template <class T> std::optional<vantel::EngineException> failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const vantel::EngineException &e) {
        return e;
    }
    return std::nullopt;
}

// A data folder in a temporary directory, set as VANTEL_HOME for the life of the object.
class DataHome
{
public:
    DataHome();
    ~DataHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// A data folder and a stand-in engine listening on a free port, with a client pointed at it.
struct EngineFixture
{
    EngineFixture();
    DataHome home;
    std::unique_ptr<standin::Engine> engine;
    std::unique_ptr<vantel::EngineClient> client;
    QUrl url() const;
};

// A free loopback port (bound and released at once).
quint16 freePort();

} // namespace testing
