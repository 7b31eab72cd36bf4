#pragma once

#include "platform/Result.h"

#include <QDialog>

#include <atomic>
#include <functional>

class Connection;

class QLabel;
class QPushButton;
class QTableWidget;
class QThread;

// 从备份恢复: the copies of the database with their time, size and domain count (counted on a thread of
// their own, the newest first); returns the name of the copy chosen. Restoring is the caller's.
class TRestoreBackup : public QDialog
{
    Q_OBJECT
public:
    TRestoreBackup(const QString& dbPath, QWidget* parent = nullptr);
    ~TRestoreBackup() override;

    // The copy chosen with "恢复", empty when the dialog was cancelled.
    QString chosen() const { return m_chosen; }
    QTableWidget* table() const { return m_table; }
    QPushButton* restoreButton() const { return m_restore; }
    // Whether every copy has been counted.
    bool counted() const { return m_counted; }

signals:
    void countsDone();

private:
    void countCopies();
    QString m_dbPath;
    QString m_chosen;
    QTableWidget* m_table;
    QPushButton* m_restore;
    QThread* m_counter = nullptr;
    std::atomic_bool m_stop{false};
    bool m_counted = false;
};

// 从备份恢复 from the choice to the restore: the copies listed (or a note that there are none), the choice
// confirmed, then beforeRestore (when given) and the copy restored through connection (none before the
// program holds the file: see backup::restore). A failure is told here, its long reason behind the
// details. Gives the count of domains now in the list and in *made the time of the copy; cancelled when
// nothing was chosen.
Expected<int> askAndRestore(QWidget* parent, Connection* connection,
                            const std::function<void()>& beforeRestore, QString* made);
