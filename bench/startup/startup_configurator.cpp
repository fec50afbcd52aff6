#include "FirstPaint.h"
#include "app/Configurator.h"

#include <QApplication>

// The configurator's own start, as main() does it, with the built bundle as its bundle (this
// program does not lie inside it) and a watch on the first paint of its window.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnwickPro"));
    FirstPaint watch;
    Configurator configurator(platform::Places::fromSystem().withBundle(QStringLiteral(TARNWICK_BENCH_BUNDLE)));
    configurator.launch();
    return application.exec();
}
