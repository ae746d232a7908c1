#pragma once
// The device's IPv4 address, from a table of its network interfaces that each call rebuilds:
// every interface that is up with an IPv4 address (alias names such as "eth0:1" count as the
// interface itself, and an interface listed twice in a row fills one slot), with its hardware
// address when the system gives one. At most 32 interfaces are kept.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

struct ifaddrs;

class DeviceInfo {
public:
    static constexpr int kMaxInterfaces = 32;

    struct Interface {
        QString name;
        QString address;        // dotted text
        quint32 addressNumber;  // network byte order, as the system gives it
        QString hardwareAddress;  // "%02X:%02X:%02X:%02X:%02X:%02X", or empty
        bool loopback;
    };

    // The dotted address of the first interface that is not the loopback; "(null)" when there
    // is none. Main thread only.
    static QString IPAddress();
    // The table as the last IPAddress() left it.
    static QList<Interface> interfaces();

    // Builds the table from a list in the system's form (getifaddrs); tests pass their own.
    static QList<Interface> tableFromList(const ifaddrs* list);
    // The answer of IPAddress() for a table.
    static QString addressFromTable(const QList<Interface>& table);
};
