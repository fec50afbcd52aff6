// import_interrupted CONFIG FILE: runs the import in-process and dies by
// SIGKILL once the new configuration is on disk but not yet in place. Exits
// normally (status 3) only if the import never got that far.

#include "agent/ConfigImport.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    agent::ImportOptions options;
    options.beforeReplace = [] { std::raise(SIGKILL); };
    const agent::ImportResult result = agent::importConfiguration(args[1], args[2], options);
    std::fprintf(stderr, "%s\n", qPrintable(result.message));
    return 3;
}
