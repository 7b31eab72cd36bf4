// Text from the file, a sheet or the network as plain text: tool tips that take no markup, and controls of
// writing direction shown inert.
#include "PlainTextChecks.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

class TestPlainText : public QObject
{
    Q_OBJECT
private slots:
    void bidiShownInert_data();
    void bidiShownInert();
    void toolTipShowsTheLetters_data();
    void toolTipShowsTheLetters();
    void toolTipOfAPictureReadsNothing();
};

void TestPlainText::bidiShownInert_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    QTest::newRow("plain") << QStringLiteral("abc.com") << QStringLiteral("abc.com");
    QTest::newRow("Hebrew without controls") << QStringLiteral("שלום.com") << QStringLiteral("שלום.com");
    QTest::newRow("override turning a name round")
        << QStringLiteral("rtl\u202Egnp.exe.com") << fsi + QStringLiteral("rtl[RLO]gnp.exe.com") + pdi;
    QTest::newRow("embedding closed")
        << QStringLiteral("a\u202Bb\u202Cc") << fsi + QStringLiteral("a[RLE]b[PDF]c") + pdi;
    QTest::newRow("isolates") << QStringLiteral("\u2067x\u2069y\u2066")
                              << fsi + QStringLiteral("[RLI]x[PDI]y[LRI]") + pdi;
    QTest::newRow("left-to-right override")
        << QStringLiteral("\u202Dz") << fsi + QStringLiteral("[LRO]z") + pdi;
    QTest::newRow("a mark only: kept, isolated")
        << QStringLiteral("a\u200Fb") << fsi + QStringLiteral("a\u200Fb") + pdi;
    QTest::newRow("shown so already")
        << fsi + QStringLiteral("rtl[RLO]x") + pdi << fsi + QStringLiteral("rtl[RLO]x") + pdi;
    QTest::newRow("isolate round a live override")
        << fsi + QStringLiteral("\u202Ex") + pdi << fsi + QStringLiteral("[FSI][RLO]x[PDI]") + pdi;
    QTest::newRow("empty") << QString() << QString();
}

void TestPlainText::bidiShownInert()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(inertBidi(text), shown);
    QVERIFY(!liveBidiControl(inertBidi(text)));
}

void TestPlainText::toolTipShowsTheLetters_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("heading") << QStringLiteral("<h1>big</h1>");
    QTest::newRow("picture") << QStringLiteral("<img src=\"/etc/passwd\">x");
    QTest::newRow("entity and quotes") << QStringLiteral("&amp; \"q\" 'a' <b");
    QTest::newRow("lines and blanks") << QStringLiteral("第一行\n  第二行  有空格");
    QTest::newRow("plain") << QStringLiteral("example.com");
}

void TestPlainText::toolTipShowsTheLetters()
{
    QFETCH(QString, text);
    QCOMPARE(lettersOf(plainToolTip(text)), text);
    QVERIFY(!plainToolTip(text).contains(QLatin1String("<img")));
    QVERIFY(!plainToolTip(text).contains(QLatin1String("<h1")));
}

void TestPlainText::toolTipOfAPictureReadsNothing()
{
    FifoTrap trap;
    QVERIFY(trap.ok());
    // The trap itself: the markup as Qt takes it does read the pipe.
    {
        QTextDocument document;
        document.setHtml(trap.markup());
        document.size(); // laid out: the picture is loaded
        QVERIFY(trap.opened());
    }
    FifoTrap second;
    QVERIFY(second.ok());
    QWidget owner;
    owner.show();
    QToolTip::showText(owner.mapToGlobal(QPoint(5, 5)), plainToolTip(second.markup()), &owner);
    QCOMPARE(shownToolTip(), second.markup());
    QVERIFY(!second.opened());
    QToolTip::hideText();

    // Empty, no tool tip; absurdly long, cut.
    QCOMPARE(plainToolTip(QString()), QString());
    const QString huge(kToolTipLimit * 10, QLatin1Char('x'));
    QCOMPARE(lettersOf(plainToolTip(huge)), QString(kToolTipLimit, QLatin1Char('x')) + QStringLiteral("…"));
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
