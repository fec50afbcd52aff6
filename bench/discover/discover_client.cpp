// The yardstick for the discover job: a plain Qt Network client making the same round trip to a
// radio (connect, wait for the greeting, ask for its details, read the answer) and printing the
// answer, with nothing of this project's own code.
#include <QCoreApplication>
#include <QTcpSocket>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    QTcpSocket socket;
    socket.connectToHost(args[1], quint16(args[2].toUInt()));
    if (!socket.waitForConnected(5000))
        return 1;
    while (socket.waitForReadyRead(5000) || socket.canReadLine()) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine();
            if (line.startsWith('H')) {
                socket.write("C1|info\n");
                socket.flush();
            } else if (line.startsWith("R1|")) {
                std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                return 0;
            }
        }
    }
    return 1;
}
