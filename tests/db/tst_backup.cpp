// The copies of the database file: a damaged file is never copied, names never collide, a full disk is named.
#include "TestDb.h"
#include "db/Backup.h"
#include "db/Connection.h"
#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>

#include <cerrno>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"service.dll"_s;

// The copies in the folder with the hash of each.
QMap<QString, QByteArray> copiesWithHashes()
{
    QMap<QString, QByteArray> all;
    for (const QString& name : backup::copies(kPath))
        all.insert(name, fileHash(backup::folderFor(kPath) + u'/' + name));
    return all;
}

// Flips one byte of the file at offset.
bool flipByte(const QString& path, qint64 offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    char c = 0;
    if (!f.getChar(&c) || !f.seek(offset))
        return false;
    return f.putChar(char(c ^ 0x10));
}

// The engine's own quick check of the file, on a connection of the test's own: its first line.
QString engineQuickCheck(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_key(db, Connection::kPassword.constData(), int(Connection::kPassword.size()));
    sqlite3_stmt* st = nullptr;
    QString answer;
    if (sqlite3_prepare_v2(db, "pragma quick_check", -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        answer = rc == SQLITE_ROW
                     ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                     : QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        answer = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return answer;
}

qint64 pageSize(TestDb& db)
{
    sqlite3_stmt* st = nullptr;
    qint64 size = 0;
    if (sqlite3_prepare_v2(db.module()->Conn_service()->handle(), "pragma page_size", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return size;
}

QString fill(TestDb& db, int rows)
{
    return db.exec(
        u"with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
        "insert into tt_a (a1, a2) select 'domain' || i || '.com', '说明 ' || i || hex(randomblob(60)) from n"_s
            .arg(rows - 1));
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Platform::Folder::setSpaceForTests(-1); }
    void damagedFileNeverPushesGoodCopiesOut();
    void freePagesAreReadToo();
    void pruningKeepsTheNewestSoundCopy();
    void restoreOverADamagedFile();
    void copiesOfTheSameSecondNeverCollide();
    void fullDiskIsNamed();
    void restoreOnAFullDiskIsNamed();
};

// Ten good copies, then one byte of the database flipped: eleven backups (as eleven imports make) are all
// refused, and the ten good copies stay as they were.
void TestBackup::damagedFileNeverPushesGoodCopiesOut()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 2000), QString());
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0));
    for (int i = 0; i < backup::kKept; ++i)
        QCOMPARE(backup::make(db.module()->Conn_service(), kPath, start.addDays(i)).error(), QString());
    const QMap<QString, QByteArray> good = copiesWithHashes();
    QCOMPARE(good.size(), backup::kKept);

    QVERIFY(flipByte(kPath, QFileInfo(kPath).size() / 2));
    // The engine finds the file damaged (a page whose check code no longer matches).
    QVERIFY(engineQuickCheck(kPath) != u"ok"_s);
    for (int i = 0; i < backup::kKept + 1; ++i) {
        const Result made = backup::make(db.module()->Conn_service(), kPath, start.addDays(20).addSecs(i));
        QCOMPARE(made.code(), Result::Code::Damaged);
        QVERIFY2(made.error().startsWith(u"数据库文件已损坏"_s), qPrintable(made.error()));
        QVERIFY(made.error().contains(u"从备份恢复"_s));
    }
    QCOMPARE(copiesWithHashes(), good);
    // Nothing half-made is left in the folder either.
    QCOMPARE(QDir(backup::folderFor(kPath)).entryList(QDir::Files | QDir::Hidden).size(), backup::kKept);
}

// A page that is free holds no rows, so the engine's quick check never reads it; a backup still reads it
// through the cipher and finds it damaged.
void TestBackup::freePagesAreReadToo()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 3000), QString());
    QCOMPARE(db.exec(u"delete from tt_a where aid % 2 = 0 or aid > 2000"_s), QString());
    QCOMPARE(backup::check(kPath).error(), QString());
    // A page whose damage the engine's quick check does not see (a free one), found by trying them.
    const qint64 size = QFileInfo(kPath).size();
    const qint64 page = pageSize(db);
    QVERIFY(page > 0);
    qint64 found = -1;
    for (qint64 at = size / page / 2 * page; at < size - page && found < 0; at += page) {
        QVERIFY(flipByte(kPath, at + 100));
        if (engineQuickCheck(kPath) == u"ok"_s)
            found = at;
        else
            QVERIFY(flipByte(kPath, at + 100));
    }
    QVERIFY2(found > 0, "no free page found");
    const Expected<int> checked = backup::check(kPath);
    QCOMPARE(checked.code(), Result::Code::Damaged);
    QVERIFY(!checked.error().isEmpty());
    QCOMPARE(backup::make(nullptr, kPath, QDateTime(QDate(2026, 3, 1), QTime(9, 0))).code(),
             Result::Code::Damaged);
    QVERIFY(backup::copies(kPath).isEmpty());
}

// Ten copies, all damaged since they were made; the clock was set back, so the new sound copy sorts first.
// Pruning takes the oldest damaged copy, never the one sound copy.
void TestBackup::pruningKeepsTheNewestSoundCopy()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 1000), QString());
    const QDateTime start(QDate(2026, 5, 1), QTime(9, 0));
    for (int i = 0; i < backup::kKept; ++i)
        QCOMPARE(backup::make(db.module()->Conn_service(), kPath, start.addDays(i)).error(), QString());
    const QStringList damaged = backup::copies(kPath);
    for (const QString& name : damaged) {
        const QString path = backup::folderFor(kPath) + u'/' + name;
        QVERIFY(flipByte(path, QFileInfo(path).size() / 2));
        QCOMPARE(backup::check(path).code(), Result::Code::Damaged);
    }
    const QDateTime earlier = start.addDays(-1);
    QCOMPARE(backup::make(db.module()->Conn_service(), kPath, earlier).error(), QString());
    const QStringList copies = backup::copies(kPath);
    QCOMPARE(copies.size(), backup::kKept);
    QCOMPARE(copies.first(), u"service-2026-04-30_090000.dll"_s);
    QVERIFY(!copies.contains(damaged.first()));
    QCOMPARE(backup::check(backup::folderFor(kPath) + u'/' + copies.first()).error(), QString());
}

// 从备份恢复 over a damaged file: the damaged file is kept aside (not among the copies), and the copy's
// domains are back.
void TestBackup::restoreOverADamagedFile()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 2000), QString());
    const QDateTime made(QDate(2026, 6, 1), QTime(9, 0));
    QCOMPARE(backup::make(db.module()->Conn_service(), kPath, made).error(), QString());
    const QString copy = backup::copies(kPath).constFirst();
    db.insert({u"later.com"_s});
    Connection* connection = db.module()->Conn_service();
    QVERIFY(flipByte(kPath, QFileInfo(kPath).size() / 2));
    const QByteArray damagedHash = fileHash(kPath);
    QVERIFY(engineQuickCheck(kPath) != u"ok"_s);

    const Expected<int> restored = backup::restore(connection, kPath, copy, made.addDays(1));
    QCOMPARE(restored.error(), QString());
    QCOMPARE(restored.value(), 2000);
    QCOMPARE(engineQuickCheck(kPath), u"ok"_s);
    QCOMPARE(db.countRows(), 2000);
    // The damaged file was kept aside, and is no copy that the restore would list or pruning count.
    QCOMPARE(backup::copies(kPath), QStringList{copy});
    const QString aside = backup::folderFor(kPath) + u"/service-damaged-2026-06-02_090000.dll"_s;
    QCOMPARE(fileHash(aside), damagedHash);
    // The file takes writes again.
    QVERIFY(db.insert({u"again.com"_s}) > 0);
}

// Copies made at once in the same second (the window and the command line, here four makers at a time)
// all succeed, each under a name of its own that keeps the time and sorts after the first.
void TestBackup::copiesOfTheSameSecondNeverCollide()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 3000), QString());
    const QDateTime now(QDate(2026, 7, 3), QTime(7, 53, 15));
    const int makers = 4;
    std::vector<QString> errors(makers);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < makers; ++i)
            threads.emplace_back(
                [&errors, i, now] { errors[size_t(i)] = backup::make(nullptr, kPath, now).error(); });
        for (std::thread& t : threads)
            t.join();
    }
    for (const QString& error : errors)
        QCOMPARE(error, QString());
    const QStringList copies = backup::copies(kPath);
    QCOMPARE(copies,
             QStringList({u"service-2026-07-03_075315.dll"_s, u"service-2026-07-03_075315-2.dll"_s,
                          u"service-2026-07-03_075315-3.dll"_s, u"service-2026-07-03_075315-4.dll"_s}));
    for (const QString& name : copies) {
        QCOMPARE(backup::info(kPath, name).made, now);
        QCOMPARE(backup::check(backup::folderFor(kPath) + u'/' + name).value(), 3000);
    }
    QCOMPARE(QDir(backup::folderFor(kPath)).entryList(QDir::Files | QDir::Hidden).size(), makers);
}

// A disk that fills while the copy is written: the reason is named, and nothing is left behind.
void TestBackup::fullDiskIsNamed()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 500), QString());
    Platform::Folder::setSpaceForTests(QFileInfo(kPath).size() / 2);
    const QString error =
        backup::make(db.module()->Conn_service(), kPath, QDateTime(QDate(2026, 8, 1), QTime(9, 0))).error();
    QVERIFY2(error.contains(u"磁盘空间不足"_s), qPrintable(error));
    QVERIFY(!error.contains(u"未知错误"_s));
    QCOMPARE(QDir(backup::folderFor(kPath)).entryList(QDir::Files | QDir::Hidden).size(), 0);
    // The text of the system's own error for a full disk and a used-up quota.
    QCOMPARE(Platform::Folder::writeErrorText(ENOSPC), u"磁盘空间不足"_s);
    QCOMPARE(Platform::Folder::writeErrorText(EDQUOT), u"磁盘空间不足"_s);
}

// A restore whose rows do not fit in the file any more (the engine's "database or disk is full"): named so,
// and nothing changed.
void TestBackup::restoreOnAFullDiskIsNamed()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(fill(db, 2000), QString());
    const QDateTime made(QDate(2026, 9, 1), QTime(9, 0));
    QCOMPARE(backup::make(db.module()->Conn_service(), kPath, made).error(), QString());
    QCOMPARE(db.exec(u"delete from tt_a where aid > 10; vacuum"_s), QString());
    const QList<QStringList> before = storedRows(db);
    // The file may grow by no page: the restored rows find no room.
    QCOMPARE(db.module()
                 ->Conn_service()
                 ->execute(u"pragma max_page_count = %1"_s.arg(QFileInfo(kPath).size() / pageSize(db)))
                 .error(),
             QString());
    const Expected<int> restored = backup::restore(db.module()->Conn_service(), kPath,
                                                   backup::copies(kPath).constFirst(), made.addDays(1));
    QVERIFY(!restored.ok());
    QVERIFY2(restored.error().contains(u"磁盘空间不足"_s), qPrintable(restored.error()));
    QCOMPARE(storedRows(db), before);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
