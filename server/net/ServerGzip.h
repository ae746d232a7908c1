#pragma once
// gzip for the server side, on zlib directly: what arrives is inflated with a size cap so that
// a small compressed body cannot make the server allocate without bound.
#include <QtCore/QByteArray>

namespace pserver {

class ServerGzip {
public:
    // Largest inflated size accepted from a peer.
    static constexpr qsizetype kMaxInflated = 16 * 1024 * 1024;

    enum class Status { Ok, Corrupt, TooLarge };
    struct Result {
        Status status = Status::Corrupt;
        QByteArray data;
        bool ok() const { return status == Status::Ok; }
    };

    // RFC 1952 gzip at the default level.
    static QByteArray compress(const QByteArray& data);
    // gzip or zlib, told apart by their headers. Corrupt when the stream is broken or does not
    // end with the input; TooLarge as soon as the output would pass cap.
    static Result inflate(const QByteArray& data, qsizetype cap = kMaxInflated);
};

}  // namespace pserver
