#pragma once
// The notification centre: the app's event bus. Observers register by name (an empty name
// hears every post) and optionally by sender; a post runs the matching observers on the
// posting thread, in the order they registered.
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace platform {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

using NotificationObserver = std::function<void(const Notification&)>;

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    // observer identifies the registration for removal. A sender that is valid limits the
    // observer to posts whose object equals it.
    void addObserver(const void* observer, const QString& name, NotificationObserver callback,
                     const QVariant& sender = QVariant());
    // The same, and the registration ends by itself when the QObject is destroyed.
    void addObserver(QObject* observer, const QString& name, NotificationObserver callback,
                     const QVariant& sender = QVariant());
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);

    void post(const QString& name, const QVariant& object = QVariant(),
              const QVariantMap& userInfo = QVariantMap());
    void post(const Notification& n) { post(n.name, n.object, n.userInfo); }
    // On the main thread this posts inside the call; elsewhere it hands the post to the main
    // thread and returns at once.
    void postOnMain(const QString& name, const QVariant& object = QVariant(),
                    const QVariantMap& userInfo = QVariantMap());
    // Posts on the main thread after ms milliseconds of platform time.
    void postAfter(qint64 ms, const QString& name, const QVariant& object = QVariant(),
                   const QVariantMap& userInfo = QVariantMap());

    int observerCount(const QString& name = QString()) const;

private:
    struct Entry {
        const void* observer;
        QString name;
        QVariant sender;
        NotificationObserver callback;
        std::atomic<bool> active{true};
    };
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace platform
