#include "FakeRadio.h"

#include "NetLab.h"

#include <QTcpSocket>

bool FakeRadio::listen(const NetLab &lab, const QString &role, const QString &address)
{
    bool listening = false;
    lab.inside(role, [&] { listening = m_server.listen(QHostAddress(address), 4992); });
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->write(QByteArray("V1.4.0.0\nH") + kHandle + '\n');
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(*socket); });
        }
    });
    return listening;
}

void FakeRadio::answer(QTcpSocket &socket)
{
    while (socket.canReadLine()) {
        const QByteArray line = socket.readLine().trimmed();
        const qsizetype bar = line.indexOf('|');
        if (!line.startsWith('C') || bar < 2)
            continue;
        const QByteArray ok = 'R' + line.mid(1, bar - 1) + "|0|";
        const QByteArray command = line.mid(bar + 1);
        if (command == "info")
            socket.write(ok + info + '\n');
        else if (command == "version")
            socket.write(ok + "SmartSDR-MB=" + firmware + "#PSoC-MBTRX=3.0.19\n");
        else
            socket.write(ok + '\n');
        if (command == "sub client all" && onClientsSubscribed)
            onClientsSubscribed(socket);
    }
}

QByteArray FakeRadio::clientLines(int first, int count, const QByteArray &station)
{
    QByteArray lines;
    for (int i = first; i < first + count; ++i)
        lines += QByteArray("S") + kHandle + "|client 0x" + QByteArray::number(0x10000000 + i, 16).toUpper()
            + " connected local_ptt=0 client_id=ID-" + QByteArray::number(i) + " program=SmartSDR-Win station=" + station
            + QByteArray::number(i) + '\n';
    return lines;
}

QByteArray FakeRadio::disconnectLines(int first, int count)
{
    QByteArray lines;
    for (int i = first; i < first + count; ++i)
        lines += QByteArray("S") + kHandle + "|client 0x" + QByteArray::number(0x10000000 + i, 16).toUpper()
            + " disconnected forced=0\n";
    return lines;
}
