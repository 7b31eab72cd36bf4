// The command line on a damaged database file: an import is refused before it copies or writes anything.
#include "TestDb.h"
#include "db/Backup.h"
#include "db/Connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every file of the backups folder (hidden ones included) with its hash.
QMap<QString, QByteArray> backupFiles(const QString& folder)
{
    QMap<QString, QByteArray> all;
    const QDir dir(folder + u"/backups"_s);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        all.insert(name, fileHash(dir.filePath(name)));
    return all;
}

} // namespace

class TestCliDamaged : public QObject
{
    Q_OBJECT
private slots:
    void importOnADamagedFileIsRefused_data();
    void importOnADamagedFileIsRefused();
};

void TestCliDamaged::importOnADamagedFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("rows");
    // Rows added as they are (the domains already held are not read first).
    QTest::newRow("no heading row") << QByteArray("fresh.net,,,,,,,,1\n");
    // Headings: the domains held are read first, to find the ones already there.
    QTest::newRow("heading row") << QByteArray("域名,对外报价\nfresh.net,1\n");
}

// Ten good copies, one byte of the database flipped, then eleven imports: each exits 2 with the reason, and
// neither the database nor a copy changes.
void TestCliDamaged::importOnADamagedFileIsRefused()
{
    QFETCH(QByteArray, rows);
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(db.addManyDomains(2000), QString());
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0));
    for (int i = 0; i < backup::kKept; ++i)
        QCOMPARE(backup::make(db.module()->Conn_service(), Connection::kFileName, start.addDays(i)).error(),
                 QString());
    const QMap<QString, QByteArray> good = backupFiles(db.folder());
    QCOMPARE(good.size(), backup::kKept);
    {
        QFile file(db.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2));
        QVERIFY(file.write("damaged") == 7);
    }
    const QByteArray damaged = fileHash(db.path());
    const QString sheet = db.folder() + u"/new.csv"_s;
    {
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rows);
    }
    for (int i = 0; i < backup::kKept + 1; ++i) {
        QProcess p;
        p.setWorkingDirectory(db.folder());
        p.start(QStringLiteral(LANSHU_PROGRAM), {u"--import"_s, sheet});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(err.startsWith(u"数据库文件已损坏"_s), qPrintable(err));
        QVERIFY(!p.readAllStandardOutput().contains("导入完成"));
    }
    QCOMPARE(fileHash(db.path()), damaged);
    QCOMPARE(backupFiles(db.folder()), good);
}

QTEST_GUILESS_MAIN(TestCliDamaged)
#include "tst_cli_damaged.moc"
