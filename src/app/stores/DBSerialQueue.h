#pragma once
// A serial queue on the global pool: tasks run one after another, in the order they were
// queued, never two at once, each on some pool thread.
#include <QtCore/QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class DBSerialQueue : public std::enable_shared_from_this<DBSerialQueue> {
public:
    static std::shared_ptr<DBSerialQueue> create(QString label);

    const QString& label() const { return label_; }
    void async(std::function<void()> task);

private:
    explicit DBSerialQueue(QString label) : label_(std::move(label)) {}
    void drain();

    QString label_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool draining_ = false;
};
