// agent_import_interrupted CONFIG FILE STEP: runs the import in-process and dies
// by SIGKILL at its STEP-th checkpoint (a number), or at the checkpoint of that
// name. Exits normally (status 3) only if the import never got that far.

#include "daemon/ConfigImport.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    bool numbered = false;
    const int killAt = args[3].toInt(&numbered);
    const QByteArray name = args[3].toUtf8();
    int reached = 0;
    agent::ImportOptions options;
    options.checkpoint = [&](const char *step) {
        ++reached;
        if (numbered ? reached == killAt : name == step)
            std::raise(SIGKILL);
    };
    const agent::ImportResult result = agent::importConfiguration(args[1], args[2], options);
    std::fprintf(stderr, "%s\n", qPrintable(result.message));
    return 3;
}
