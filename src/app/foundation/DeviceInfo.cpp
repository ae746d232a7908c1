/*
 * Builds a table of IPv4 interfaces from the system's linked list and picks the first non-loopback
 * address in it. IPAddress() stores the table in a file-wide variable that interfaces() copies
 * out, so that table is empty until IPAddress() has run.
 */
#include "foundation/DeviceInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

namespace {

QList<DeviceInfo::Interface> gDeviceInterfaces;

QString deviceInterfaceBaseName(const char* name) {
    const QString text = QString::fromLocal8Bit(name ? name : "");
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? text : text.left(colon);
}

}  // namespace

QList<DeviceInfo::Interface> DeviceInfo::tableFromList(const ifaddrs* list) {
    QList<Interface> table;
    QString previous;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        const QString name = deviceInterfaceBaseName(it->ifa_name);
        // Only neighbours are compared: eth0 then eth0:1 gives one entry with the first address,
        // but eth0, wlan0, eth0:1 gives eth0 two.
        if (name == previous) continue;
        previous = name;
        if (!(it->ifa_flags & IFF_UP) || table.size() >= kMaxInterfaces) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted);
        // The loopback is recognised by its flag, not by its place in the list.
        table.append(Interface{name, QString::fromLatin1(dotted), in->sin_addr.s_addr, QString(),
                               (it->ifa_flags & IFF_LOOPBACK) != 0});
    }
    // A second pass, because hardware addresses come in AF_PACKET entries of their own, which may
    // stand before the AF_INET entries they belong to.
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (ll->sll_halen < 6) continue;
        const QString hw = QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0],
                                             ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3],
                                             ll->sll_addr[4], ll->sll_addr[5]);
        const QString name = deviceInterfaceBaseName(it->ifa_name);
        for (Interface& entry : table) {
            // The first entry of that name still without an address takes it; an interface with no
            // row in the table is passed over.
            if (entry.name == name && entry.hardwareAddress.isEmpty()) {
                entry.hardwareAddress = hw;
                break;
            }
        }
    }
    return table;
}

QString DeviceInfo::addressFromTable(const QList<Interface>& table) {
    for (const Interface& entry : table) {
        if (!entry.loopback) return entry.address;
    }
    return QStringLiteral("(null)");
}

QString DeviceInfo::IPAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        // Emptied on failure too, so that interfaces() does not show an older table beside the
        // "(null)" answer.
        gDeviceInterfaces.clear();
        return QStringLiteral("(null)");
    }
    gDeviceInterfaces = tableFromList(list);
    freeifaddrs(list);
    return addressFromTable(gDeviceInterfaces);
}

QList<DeviceInfo::Interface> DeviceInfo::interfaces() { return gDeviceInterfaces; }
