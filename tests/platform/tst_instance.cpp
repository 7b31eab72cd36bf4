// One running copy per user: a later start, refused, brings the running copy's window to the front.
#include "platform/Platform.h"

#include <QApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

class TestInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void laterStartAsksTheRunningCopy();
    void refusedStartWithNoOneListening();
    void bringToFrontRestoresAMinimisedWindow();

private:
    QTemporaryDir m_runtime;
    QByteArray m_oldRuntime;
};

void TestInstance::initTestCase()
{
    // A private runtime folder of the test's own: the lock and the socket of its copies live there.
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
}

void TestInstance::cleanupTestCase()
{
    if (m_oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
}

void TestInstance::laterStartAsksTheRunningCopy()
{
    const QString name = QStringLiteral("lanshu_show_test");
    Platform::SingleInstance running(name);
    QVERIFY(running.held());
    QVERIFY(!running.alreadyRunning());
    int asked = 0;
    QVERIFY(running.listenForLaterStarts([&asked] { ++asked; }));
    QVERIFY(Platform::SingleInstance::showPath(name).startsWith(m_runtime.path() + QLatin1Char('/')));

    for (int start = 1; start <= 2; ++start) {
        Platform::SingleInstance later(name);
        QVERIFY(later.alreadyRunning());
        QVERIFY(!later.listenForLaterStarts([] {})); // a refused start never listens
        QVERIFY(later.askToShow());
        QTRY_COMPARE(asked, start);
    }

    // A stranger's bytes on the socket show nothing.
    QLocalSocket stranger;
    stranger.connectToServer(Platform::SingleInstance::showPath(name));
    QVERIFY(stranger.waitForConnected(2000));
    stranger.write("hello\n");
    QVERIFY(stranger.waitForBytesWritten(2000));
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(asked, 2);
}

void TestInstance::refusedStartWithNoOneListening()
{
    // The running copy still starting (not yet listening), or gone: the later start says it could not tell.
    const QString name = QStringLiteral("lanshu_show_quiet");
    Platform::SingleInstance running(name);
    Platform::SingleInstance later(name);
    QVERIFY(later.alreadyRunning());
    QVERIFY(!later.askToShow());
    // A socket file a killed copy left behind is taken over by the next copy that holds the lock.
    {
        Platform::SingleInstance first(QStringLiteral("lanshu_show_left"));
        QVERIFY(first.listenForLaterStarts([] {}));
    }
    QFile left(Platform::SingleInstance::showPath(QStringLiteral("lanshu_show_left")));
    QVERIFY(left.open(QIODevice::WriteOnly)); // as if left by a copy that was killed
    left.close();
    int asked = 0;
    Platform::SingleInstance next(QStringLiteral("lanshu_show_left"));
    QVERIFY(next.listenForLaterStarts([&asked] { ++asked; }));
    QVERIFY(Platform::SingleInstance(QStringLiteral("lanshu_show_left")).askToShow());
    QTRY_COMPARE(asked, 1);
}

void TestInstance::bringToFrontRestoresAMinimisedWindow()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(window.isMinimized());
    Platform::bringToFront(&window);
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());

    // Hidden (in the tray, say): shown again.
    window.hide();
    Platform::bringToFront(&window);
    QVERIFY(window.isVisible());
    Platform::bringToFront(nullptr); // no window yet: nothing happens
}

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
