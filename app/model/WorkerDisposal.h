#pragma once

#include <QRunnable>
#include <QThreadPool>

#include <utility>

// Hands a value to a worker thread to be destroyed there. Freeing what a large library change
// makes stale (the previous library, indexes over it) takes a while; the main thread need not
// wait for it.
template <typename T>
void disposeOnWorker(T value)
{
    class Disposal : public QRunnable {
    public:
        explicit Disposal(T value) : m_value(std::move(value)) {}
        void run() override { T dropped = std::move(m_value); }

    private:
        T m_value;
    };
    QThreadPool::globalInstance()->start(new Disposal(std::move(value)));
}
