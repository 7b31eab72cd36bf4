#include "sheet/TableReader.h"
#include "sheet/XlsWriter.h"
#include "sheet/XlsxWriter.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A stored value with a NUL inside is written whole by both workbook writers, never cut at the NUL.
class TestSheetNul : public QObject
{
    Q_OBJECT
private slots:
    void nulWrittenWhole_data();
    void nulWrittenWhole();
};

void TestSheetNul::nulWrittenWhole_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow(".xls") << u"xls"_s;
    QTest::newRow(".xlsx") << u"xlsx"_s;
}

void TestSheetNul::nulWrittenWhole()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out."_s + suffix);
    const QStringList row{QString::fromUtf16(u"abc\0def", 7), QString::fromUtf16(u"\0\0tail", 6),
                          u"_x0000_ as typed"_s, QString::fromUtf16(u"例子\0.com", 8)};
    if (suffix == u"xlsx"_s) {
        sheet::XlsxWriter writer(path, 2);
        QCOMPARE(writer.appendRow(row).error(), QString());
        QCOMPARE(writer.save().error(), QString());
    } else {
        sheet::XlsWriter writer(2);
        writer.appendRow(0, row);
        QCOMPARE(writer.save(path).error(), QString());
    }
    const Expected<sheet::Sheet> read = sheet::readTable(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    for (int column = 0; column < row.size(); ++column)
        QCOMPARE(read.value().cell(0, column).text, row[column]); // as stored, before the import trims it
}

QTEST_GUILESS_MAIN(TestSheetNul)
#include "tst_sheetnul.moc"
