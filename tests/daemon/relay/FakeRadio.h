#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <functional>

class NetLab;
class QTcpSocket;

// A radio played by the test itself, for what the simulator does not do: outsize
// values and floods of status lines. It greets, answers info and version with what
// it is given, acknowledges every other command, and hands the connection to
// `onClientsSubscribed` once the service has sent "sub client all".
class FakeRadio {
public:
    static constexpr const char *kHandle = "0A0B0C0D";

    // The info answer's message, such as model="FLEX-6600",chassis_serial="1-2".
    QByteArray info;
    QByteArray firmware = "3.3.32.8203";
    std::function<void(QTcpSocket &)> onClientsSubscribed;

    // Listens on ADDRESS:4992 inside the namespace of `role`.
    bool listen(const NetLab &lab, const QString &role, const QString &address);

    // "S<handle>|client 0x... connected ..." for clients first .. first+count-1.
    static QByteArray clientLines(int first, int count, const QByteArray &station = "Station");
    static QByteArray disconnectLines(int first, int count);

private:
    void answer(QTcpSocket &socket);

    QTcpServer m_server;
};
