#pragma once
// A small tmpfs of its own over a folder, for a disk that really fills: a write then fails
// wherever the file needs a new page (an insert that spills, a commit). Mounted only where
// the test may mount one (as root); the test checks mounted() and skips otherwise.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QString>

#include <sys/mount.h>

#include <functional>

class SmallDisk {
public:
    // Before the unmount, whatever holds files open on the disk must let go of them: the
    // `closeFiles` work runs first.
    SmallDisk(const QString& dir, const char* size, std::function<void()> closeFiles)
        : dir_(dir), closeFiles_(std::move(closeFiles)) {
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_).constData(), "tmpfs", 0,
                           (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallDisk() {
        if (!mounted_) return;
        if (closeFiles_) closeFiles_();
        EXPECT_EQ(::umount(QFile::encodeName(dir_).constData()), 0);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Takes every byte left.
    void fill() {
        QFile f(filler());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
    }
    void free() { ASSERT_TRUE(QFile::remove(filler())); }

private:
    QString filler() const { return dir_ + QStringLiteral("/filler"); }
    QString dir_;
    std::function<void()> closeFiles_;
    bool mounted_ = false;
};
