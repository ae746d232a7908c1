/*
 * Swaps in a Qt message handler that copies matching warnings to a list and hands messages on to
 * the handler it replaced. Qt takes a plain function pointer, so the state is static and shared by
 * all instances. The constructor resets it, and the destructor puts the former handler back.
 */
#pragma once
// The warnings of one logging category, kept while an instance lives (one at a time), from
// whichever thread logs them.
#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <mutex>

class CategoryWarnings {
public:
    explicit CategoryWarnings(const char* category) {
        std::lock_guard lock(mutex());
        category_() = category;
        lines_().clear();
        previous_() = qInstallMessageHandler(&handler);
    }
    ~CategoryWarnings() { qInstallMessageHandler(previous_()); }
    CategoryWarnings(const CategoryWarnings&) = delete;
    CategoryWarnings& operator=(const CategoryWarnings&) = delete;

    // Returns a copy, so a test can walk it while other threads still append.
    QStringList lines() const {
        std::lock_guard lock(mutex());
        return lines_();
    }
    bool contains(const QString& text) const { return !lines().filter(text).isEmpty(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        {
            std::lock_guard lock(mutex());
            // Compares the category's text, not its pointer.
            if (type == QtWarningMsg && category_() == ctx.category) lines_().append(msg);
        }
        // Runs after the lock is released, so slow output doesn't hold up other threads.
        if (previous_()) previous_()(type, ctx, msg);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QByteArray& category_() {
        static QByteArray c;
        return c;
    }
    static QStringList& lines_() {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous_() {
        static QtMessageHandler p = nullptr;
        return p;
    }
};
