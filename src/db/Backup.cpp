#include "Backup.h"

#include "Connection.h"
#include "Statement.h"
#include "platform/Files.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace backup {

namespace {

bool g_reported = false;

// "service" and ".dll" of service.dll; the stamp goes in between.
QString stem(const QString& dbPath)
{
    return QFileInfo(dbPath).completeBaseName();
}
QString suffix(const QString& dbPath)
{
    const QString s = QFileInfo(dbPath).suffix();
    return s.isEmpty() ? QString() : QLatin1Char('.') + s;
}

QRegularExpression copyName(const QString& dbPath)
{
    // 1: the day, 2: the time, 3: the number of a further copy within the same second.
    return QRegularExpression(
        QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2})_(\\d{6})(?:-(\\d+))?%2$")
            .arg(QRegularExpression::escape(stem(dbPath)), QRegularExpression::escape(suffix(dbPath))));
}

// The names of the copies in the folder, oldest first.
QStringList copiesIn(const Platform::Folder& folder, const QString& dbPath)
{
    const QRegularExpression pattern = copyName(dbPath);
    // By stamp; a further copy within one second carries "-2", "-3", ... and sorts after the first.
    std::vector<std::tuple<QString, int, QString>> found;
    for (const QString& name : folder.fileNames()) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            found.emplace_back(m.captured(1) + m.captured(2), m.captured(3).toInt(), name);
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto& entry : found)
        names << std::get<2>(entry);
    return names;
}

// The names a copy stamped base may take: base first, then "base-2", "base-3", ... (the database's
// suffix after each), until a thousand were tried.
std::function<QString(int)> numbered(const QString& base, const QString& dbPath)
{
    return [base, ending = suffix(dbPath)](int n) {
        return n > 1000 ? QString() : base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ending;
    };
}

// Whether the engine's failure means the file is damaged, rather than held by another program or out
// of reach.
bool isDamage(sqlite3* db)
{
    const int code = sqlite3_errcode(db) & 0xff;
    return code != SQLITE_BUSY && code != SQLITE_LOCKED && code != SQLITE_CANTOPEN && code != SQLITE_PERM &&
           code != SQLITE_AUTH && code != SQLITE_NOMEM;
}

// Reads every page of the open file through the cipher, the free ones included (which no check of its
// structure reads): a page that does not decrypt or whose check code does not match fails.
Result readEveryPage(Connection& file)
{
    sqlite3* scratch = nullptr;
    if (sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(scratch);
        return Result::failure(QStringLiteral("out of memory"));
    }
    sqlite3_backup* reader = sqlite3_backup_init(scratch, "main", file.handle(), "main");
    int rc = reader ? SQLITE_OK : sqlite3_errcode(scratch);
    while (reader && rc == SQLITE_OK)
        rc = sqlite3_backup_step(reader, 256);
    if (reader)
        sqlite3_backup_finish(reader);
    Result result = Result::success();
    if (rc != SQLITE_DONE) {
        const bool damage = isDamage(file.handle()) && rc != SQLITE_BUSY && rc != SQLITE_LOCKED;
        QString reason = file.lastError();
        if (reason.isEmpty() || reason == QLatin1String("not an error"))
            reason = QString::fromUtf8(sqlite3_errstr(rc));
        result = Result::failure(QStringLiteral("有页面无法读出（%1）").arg(reason),
                                 damage ? Result::Code::Damaged : Result::Code::Failed);
    }
    sqlite3_close(scratch);
    return result;
}

// check(), with the password of the file.
Expected<int> examine(const QString& path, Check how, const QByteArray& password)
{
    Connection file;
    if (Result opened = file.open(path, password); !opened.ok())
        return opened;
    auto failed = [&file](const QString& reason) {
        return Result::failure(reason,
                               isDamage(file.handle()) ? Result::Code::Damaged : Result::Code::Failed);
    };
    if (how == Check::Full) {
        const Expected<sqlite3_stmt*> stmt =
            Statement::prepare(&file, QStringLiteral("pragma quick_check"), {});
        if (!stmt.ok())
            return failed(stmt.error());
        QStringList problems;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt.value())) == SQLITE_ROW)
            problems << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt.value(), 0)));
        sqlite3_finalize(stmt.value());
        if (rc != SQLITE_DONE)
            return failed(file.lastError());
        if (problems != QStringList{QStringLiteral("ok")})
            return Result::failure(problems.join(QLatin1Char('\n')), Result::Code::Damaged);
        if (Result read = readEveryPage(file); !read.ok())
            return read;
    }
    // The file passed the checks above (or was not checked): a statement that fails now, on a table that
    // is not there say, means a file of another kind, which only the engine's own word of damage makes a
    // damaged one.
    const Expected<sqlite3_stmt*> stmt =
        Statement::prepare(&file, QStringLiteral("select count(*) from tt_a"), {});
    if (!stmt.ok()) {
        const int code = sqlite3_errcode(file.handle()) & 0xff;
        return Result::failure(stmt.error(), code == SQLITE_CORRUPT || code == SQLITE_NOTADB
                                                 ? Result::Code::Damaged
                                                 : Result::Code::Failed);
    }
    Expected<int> count = sqlite3_step(stmt.value()) == SQLITE_ROW
                              ? Expected<int>(sqlite3_column_int(stmt.value(), 0))
                              : Expected<int>(failed(file.lastError()));
    sqlite3_finalize(stmt.value());
    return count;
}

} // namespace

QString folderFor(const QString& dbPath)
{
    return Files::backupFolder(dbPath);
}

QStringList copies(const QString& dbPath)
{
    // Never through a link: a linked folder holds no copies of ours.
    return copiesIn(Platform::Folder(folderFor(dbPath), Platform::Folder::OpenExisting), dbPath);
}

Result make(Connection* connection, const QString& dbPath, const QDateTime& now, const QString& keep)
{
    // The folder is made, narrowed and pruned only when it is a folder of its own: a link there (to a
    // folder of someone else's, say) means no copy, and nothing done there.
    Platform::Folder folder(folderFor(dbPath), Platform::Folder::CreateMissing);
    if (!folder.isOpen())
        return Result::failure(QStringLiteral("无法备份数据库文件：%1").arg(folder.error()));
    folder.narrow();

    // A read transaction: no other program can write the file while it is checked and copied. Should the
    // engine not give one, the copy is still made, as the file stands.
    const bool inTransaction =
        connection && connection->isOpen() && connection->execute(QStringLiteral("begin")).ok();
    if (inTransaction)
        (void)connection->execute(QStringLiteral("select count(*) from sqlite_master"));
    // A damaged file is never copied: its copies would push the sound ones out.
    const QByteArray password =
        connection && connection->isOpen() ? connection->password() : Connection::kPassword;
    const Expected<int> sound = examine(dbPath, Check::Full, password);
    QString made;
    QString error;
    if (sound.ok()) {
        // Another program may make its copy in the same second: the name is then taken by the first to
        // finish, and the other goes on to "-2", "-3", ...
        const QString base =
            stem(dbPath) + QLatin1Char('-') + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
        error = folder.copyFileUnique(dbPath, numbered(base, dbPath), &made);
    }
    if (inTransaction)
        (void)connection->execute(QStringLiteral("commit")); // it only read: nothing to lose
    if (!sound.ok()) {
        if (sound.code() == Result::Code::Damaged)
            return Result::failure(damagedText(sound.error()), Result::Code::Damaged);
        return Result::failure(QStringLiteral("无法备份数据库文件：%1").arg(sound.error()));
    }
    if (!error.isEmpty())
        return Result::failure(QStringLiteral("无法备份数据库文件到“%1”：%2")
                                   .arg(QDir::toNativeSeparators(folder.path()), error));

    // The newest ten stay, and beside them the copy named keep and the newest copy that is sound (should
    // the newer ones have been damaged since they were made).
    const QStringList all = copiesIn(folder, dbPath);
    const qsizetype excess = all.size() - kKept;
    if (excess <= 0)
        return Result::success();
    QStringList prunable = all;
    prunable.removeOne(keep);
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        // The copy just made is the file that was checked, unless no lock held the file meanwhile.
        if ((all[i] == made && inTransaction) ||
            examine(QDir(folder.path()).filePath(all[i]), Check::Full, password).ok()) {
            prunable.removeOne(all[i]);
            break;
        }
    }
    for (qsizetype i = 0; i < std::min(excess, prunable.size()); ++i)
        folder.removeFile(prunable[i]);
    return Result::success();
}

Result makeDaily(Connection* connection, const QString& dbPath, const QDateTime& now)
{
    const QRegularExpression pattern = copyName(dbPath);
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    for (const QString& name : copies(dbPath)) {
        if (pattern.match(name).captured(1) == today)
            return Result::success();
    }
    return make(connection, dbPath, now);
}

Expected<int> check(const QString& copyPath, Check how)
{
    return examine(copyPath, how, Connection::kPassword);
}

QString damagedText(const QString& reason)
{
    // The engine's check lists up to a hundred problems: the first few tell enough.
    constexpr qsizetype kShownLines = 8;
    QStringList lines = reason.split(QLatin1Char('\n'));
    const qsizetype all = lines.size();
    if (all > kShownLines)
        lines = lines.mid(0, kShownLines) << QStringLiteral("……（另有 %1 行）").arg(all - kShownLines);
    return QStringLiteral("数据库文件已损坏，无法完整读出。为免损坏的文件挤掉完好的备份，程序不会备份它，"
                          "也不会在它上面做改动。请用“从备份恢复”换回一份完好的备份。\n\n%1")
        .arg(lines.join(QLatin1Char('\n')));
}

Result explainReadError(const QString& dbPath, const QString& error)
{
    const Expected<int> checked = check(dbPath);
    if (checked.code() == Result::Code::Damaged)
        return Result::failure(damagedText(checked.error() + QLatin1Char('\n') + error),
                               Result::Code::Damaged);
    return Result::failure(error);
}

CopyInfo info(const QString& dbPath, const QString& name)
{
    CopyInfo info;
    info.name = name;
    const QRegularExpressionMatch m = copyName(dbPath).match(name);
    info.made = QDateTime(QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")),
                          QTime::fromString(m.captured(2), QStringLiteral("HHmmss")));
    info.bytes = QFileInfo(QDir(folderFor(dbPath)).filePath(name)).size();
    return info;
}

namespace {

// The domains in the open database.
Expected<int> countDomains(Connection* connection)
{
    const Expected<sqlite3_stmt*> count =
        Statement::prepare(connection, QStringLiteral("select count(*) from main.tt_a"), {});
    if (!count.ok())
        return count.result();
    Expected<int> counted = sqlite3_step(count.value()) == SQLITE_ROW
                                ? Expected<int>(sqlite3_column_int(count.value(), 0))
                                : Expected<int>(Result::failure(connection->lastError()));
    sqlite3_finalize(count.value());
    return counted;
}

// The damaged database file kept aside before a restore replaces it, under a name that is no copy's
// ("service-damaged-….dll"): never listed, never pruned, never pushing a copy out.
Result keepDamagedAside(const Platform::Folder& folder, const QString& dbPath, const QDateTime& now)
{
    const QString base =
        stem(dbPath) + QStringLiteral("-damaged-") + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    const QString kept = folder.copyFileUnique(dbPath, numbered(base, dbPath), nullptr);
    if (!kept.isEmpty())
        return Result::failure(
            QStringLiteral("数据库文件已损坏；恢复前未能把它另存一份，什么也没有改动：%1").arg(kept));
    return Result::success();
}

// restore() of a database that cannot even be opened (no connection holds it yet, at the start): the file
// is replaced whole by the copy, written beside it first.
Expected<int> replaceWholeFile(const QString& dbPath, const QString& name, const QDateTime& now, int expected)
{
    Platform::Folder folder(folderFor(dbPath), Platform::Folder::CreateMissing);
    if (const Result kept = keepDamagedAside(folder, dbPath, now); !kept.ok())
        return kept;
    QFile copy(QDir(folder.path()).filePath(name));
    QSaveFile file(dbPath);
    if (!copy.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return Result::failure(QStringLiteral("未能从备份“%1”恢复，什么也没有改动：%2")
                                   .arg(name, copy.isOpen() ? file.errorString() : copy.errorString()));
    while (!copy.atEnd()) {
        const QByteArray chunk = copy.read(1 << 20);
        if (copy.error() != QFileDevice::NoError || file.write(chunk) != chunk.size())
            break;
    }
    const bool written = copy.error() == QFileDevice::NoError && file.commit();
    if (!written)
        return Result::failure(QStringLiteral("未能从备份“%1”恢复，什么也没有改动：%2")
                                   .arg(name, file.error() == QFileDevice::ResourceError
                                                  ? QStringLiteral("磁盘空间不足")
                                                  : file.errorString()));
    const Expected<int> counted = check(dbPath, Check::Count);
    if (counted.ok() && counted.value() != expected)
        return Result::failure(
            QStringLiteral("恢复后的域名数 %1 与备份中的 %2 不符").arg(counted.value()).arg(expected));
    return counted;
}

// restore() of a damaged database: the damaged file is kept aside, then every page of the file is replaced
// by the copy's through the connection (its own damaged pages are never read), in one write.
Expected<int> replaceDamaged(Connection* connection, const QString& dbPath, const QString& name,
                             const QDateTime& now, int expected)
{
    Platform::Folder folder(folderFor(dbPath), Platform::Folder::OpenExisting);
    if (const Result kept = keepDamagedAside(folder, dbPath, now); !kept.ok())
        return kept;
    Connection copy;
    if (const Result opened = copy.open(QDir(folder.path()).filePath(name), connection->password());
        !opened.ok())
        return Result::failure(QStringLiteral("无法读取备份“%1”：%2").arg(name, opened.error()));
    sqlite3_backup* writer = sqlite3_backup_init(connection->handle(), "main", copy.handle(), "main");
    if (!writer)
        return Result::failure(
            QStringLiteral("未能从备份“%1”恢复，什么也没有改动：%2").arg(name, connection->lastError()));
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK)
        rc = sqlite3_backup_step(writer, -1);
    sqlite3_backup_finish(writer);
    if (rc != SQLITE_DONE)
        return Result::failure(QStringLiteral("未能从备份“%1”恢复，什么也没有改动：%2")
                                   .arg(name, rc == SQLITE_FULL ? QStringLiteral("磁盘空间不足")
                                                                : QString::fromUtf8(sqlite3_errstr(rc))));
    const Expected<int> stored = countDomains(connection);
    if (stored.ok() && stored.value() != expected)
        return Result::failure(
            QStringLiteral("恢复后的域名数 %1 与备份中的 %2 不符").arg(stored.value()).arg(expected));
    return stored;
}

} // namespace

Expected<int> restore(Connection* connection, const QString& dbPath, const QString& name,
                      const QDateTime& now)
{
    if (!copies(dbPath).contains(name))
        return Result::failure(QStringLiteral("找不到备份“%1”").arg(name));
    const QString copyPath = QDir(folderFor(dbPath)).filePath(name);
    const Expected<int> checked = check(copyPath);
    if (!checked.ok())
        return Result::failure(
            QStringLiteral("备份“%1”已损坏，不能用来恢复。\n\n%2").arg(name, checked.error()));
    const int expected = checked.value();
    // Before the program holds the file (at the start), a connection of the restore's own.
    Connection own;
    if (!connection || !connection->isOpen()) {
        const Result opened = own.open(dbPath);
        if (opened.code() == Result::Code::Damaged)
            return replaceWholeFile(dbPath, name, now, expected);
        if (!opened.ok())
            return opened;
        connection = &own;
    }
    if (const Result failed = make(connection, dbPath, now, name); !failed.ok()) {
        if (failed.code() == Result::Code::Damaged)
            return replaceDamaged(connection, dbPath, name, now, expected);
        return Result::failure(
            QStringLiteral("恢复前未能先备份现在的数据库，什么也没有改动。%1").arg(failed.error()));
    }

    const Expected<sqlite3_stmt*> attach =
        Statement::prepare(connection, QStringLiteral("attach database :file as restored key :key"),
                           {{QStringLiteral("file"), copyPath},
                            {QStringLiteral("key"), QString::fromLatin1(Connection::kPassword)}});
    if (!attach.ok())
        return Result::failure(QStringLiteral("无法读取备份“%1”：%2").arg(name, attach.error()));
    const int attached = sqlite3_step(attach.value());
    sqlite3_finalize(attach.value());
    if (attached != SQLITE_DONE)
        return Result::failure(QStringLiteral("无法读取备份“%1”：%2").arg(name, connection->lastError()));
    QString error;

    const QString columns = QStringLiteral("aid, a1, a2, a3, a4, a5, a6, a7, a8, a9");
    int restored = -1;
    error = connection->execute(QStringLiteral("begin immediate")).error();
    if (error.isEmpty()) {
        error = connection
                    ->execute(QStringLiteral("delete from main.tt_a; insert into main.tt_a (%1) select %1 "
                                             "from restored.tt_a order by aid;")
                                  .arg(columns))
                    .error();
        int stored = -1;
        if (error.isEmpty()) {
            const Expected<int> count = countDomains(connection);
            stored = count.ok() ? count.value() : -1;
            error = count.error();
            if (error.isEmpty() && stored != expected)
                error = QStringLiteral("恢复后的域名数 %1 与备份中的 %2 不符").arg(stored).arg(expected);
        }
        if (error.isEmpty())
            error = connection->execute(QStringLiteral("commit")).error();
        if (!error.isEmpty())
            (void)connection->execute(QStringLiteral("rollback"));
        else
            restored = stored;
    }
    (void)connection->execute(QStringLiteral("detach database restored"));
    if (!error.isEmpty())
        return Result::failure(QStringLiteral("未能从备份“%1”恢复，什么也没有改动：%2").arg(name, error));
    return restored;
}

bool reportFailureOnce()
{
    if (g_reported)
        return false;
    g_reported = true;
    return true;
}

} // namespace backup
