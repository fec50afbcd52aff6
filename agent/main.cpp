// TarnwickPro service executable. The configurator runs it for one job at a time:
//
//   TarnwickPro --discover ADDRESS
//       Asks the radio at ADDRESS (a.b.c.d[:port], port 4992 by default) who it
//       is and prints it as one compact JSON line. Exit 0 on success; otherwise
//       the output is a message for a person.
//   TarnwickPro --config PATH --import FILE
//       Checks FILE and makes it the configuration at PATH, keeping a backup of
//       the previous one in PATH's folder under backups/.

#include "agent/ConfigImport.h"
#include "agent/RadioDiscovery.h"
#include "platform/Json.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int failedStatus = 1;
constexpr int usageStatus = 2;

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

const char usageText[] =
    "Usage: TarnwickPro --discover ADDRESS\n"
    "       TarnwickPro --config PATH --import FILE";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Read by hand on purpose: whatever follows --discover is the address,
    // even "-x", and an option parser would take it for an option.
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        print(stdout, QString::fromLatin1(usageText));
        return 0;
    }

    if (args.size() == 2 && args[0] == u"--discover") {
        using namespace agent;
        const DiscoveryResult result = discoverRadio(args[1]);
        if (!result.ok) {
            print(stderr, result.error);
            return failedStatus;
        }
        const QByteArray record = *platform::writeJson(radioRecord(result.identity, args[1]), platform::JsonLayout::Compact);
        print(stdout, QString::fromUtf8(record));
        return 0;
    }

    if (args.size() == 4 && args[0] == u"--config" && args[2] == u"--import") {
        const agent::ImportResult result = agent::importConfiguration(args[1], args[3]);
        print(result.ok ? stdout : stderr, result.message);
        return result.ok ? 0 : failedStatus;
    }

    print(stderr, QString::fromLatin1(usageText));
    return usageStatus;
}
