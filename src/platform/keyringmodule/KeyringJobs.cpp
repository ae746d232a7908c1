// The keyring library's entry point: reading and writing one entry of the desktop keyring.
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <qt6keychain/keychain.h>

#include "keyring/KeyringModule.h"

namespace platform {

namespace {

// Turns the asynchronous job into a blocking call with a local event loop, so this thread's other
// events are still handled during the wait.
KeyringRead keyringRead(const QString& service, const QString& key, int timeoutMs, QString* text) {
    QKeychain::ReadPasswordJob job(service);
    // The job lives on the stack and must not delete itself on finishing.
    job.setAutoDelete(false);
    job.setKey(key);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // Bound to the loop, so a timer still running when the loop is destroyed does nothing.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::NoError) {
        *text = job.textData();
        return KeyringRead::Found;
    }
    return job.error() == QKeychain::EntryNotFound ? KeyringRead::NotFound : KeyringRead::Failed;
}

void keyringWrite(const QString& service, const QString& key, const QString& text) {
    auto* job = new QKeychain::WritePasswordJob(service);
    // The job outlives this call, so it is on the heap and frees itself once finished.
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(text);
    job->start();
}

const KeyringModule keyringModuleTable = {keyringRead, keyringWrite};

}  // namespace

}  // namespace platform

extern "C" Q_DECL_EXPORT const platform::KeyringModule* pellion_keyring_module() {
    return &platform::keyringModuleTable;
}
