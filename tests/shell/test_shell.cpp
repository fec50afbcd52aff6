#include "app/AppDelegate.h"
#include "Render.h"
#include "TestPlaces.h"

#include <QMainWindow>
#include <QtTest>

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void rendersTheMainWindow();
};

void ShellTest::rendersTheMainWindow()
{
    TestPlaces test;
    AppDelegate delegate(test.places);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(delegate.window));
    QTRY_VERIFY_WITH_TIMEOUT(!delegate.checkingService, 20000);
    saveRendering(delegate.window, QStringLiteral("main-window-empty"));
}

QTEST_MAIN(ShellTest)
#include "test_shell.moc"
