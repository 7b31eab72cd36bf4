#pragma once

#include "DamagedFile.h"
#include "db/Backup.h"
#include "db/Connection.h"
#include "db/DomainList.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>

// Makes a change of the list. While the rows after the first ones are still being read (the first
// second after the start of a large portfolio), a sort, a deletion or an expiry list waits for the rest
// (a search only when the file changed meanwhile; it is otherwise answered from the rows read so far):
// the busy cursor shows it meanwhile (and is gone before any message about the change).
template <typename Change> Result changeList(const DomainList* list, Change change, bool waits = true)
{
    const bool filling = waits && list && list->isFilling();
    if (filling)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const Result result = change();
    if (filling)
        QGuiApplication::restoreOverrideCursor();
    return result;
}

// Makes the list hold every row before a reader that needs them all (export, print, bulk work) counts or
// reads them: the rows still coming in are read at once, with the busy cursor meanwhile. False, after the
// error box, when they could not be read (the list is then empty).
inline bool readWholeList(QWidget* parent, DomainList* list)
{
    const Result read = changeList(list, [list] { return list->readAll(); });
    if (!read.ok())
        MessageBox::appError(parent, read.error());
    return read.ok();
}

// The copy of the file kept before a change of many domains (a bulk change, an import). A failure to make
// it is said before the change goes on. A damaged file is not copied and not changed: the user is told,
// with 从备份恢复 at hand, and false says the change must not be made.
[[nodiscard]] inline bool backUpBeforeChange(QWidget* parent, Connection* connection)
{
    const Result backedUp =
        backup::make(connection, Connection::kFileName, QDateTime(Platform::today(), QTime::currentTime()));
    if (backedUp.code() == Result::Code::Damaged) {
        damagedfile::tell(parent, backedUp.error());
        return false;
    }
    if (!backedUp.ok())
        MessageBox::show(parent, MessageBox::Warning, QStringLiteral("提示"),
                         backedUp.error() + QStringLiteral("\n这次改动将在没有备份的情况下进行。"),
                         MessageBox::Ok);
    return true;
}
