// import_interrupted CONFIG FILE: runs the import in-process and dies by
// SIGKILL once the new configuration is on disk but not yet in place. Exits
// normally (status 3) only if the import never got that far.

#include "configimport.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    tarnwick::agent::ImportOptions options;
    options.beforeReplace = [] { std::raise(SIGKILL); };
    const tarnwick::agent::ImportResult result = tarnwick::agent::importConfiguration(args[1], args[2], options);
    std::fprintf(stderr, "%s\n", qPrintable(result.message));
    return 3;
}
