#pragma once

#include "Result.h"
#include "Statement.h"

#include <QString>

class Connection;
class Dataset;

// The settings row of the lock password (jz_ub, the row whose ub3 is "8"), read through the shared
// query Query_jz_ub and written through the statement object Query_set. Knows nothing of widgets.
class LockSettings
{
public:
    LockSettings(Connection* connection, Dataset* queryJzUb);

    // The texts of the row as it was last read; empty when there is no row.
    QString lockFlag() const;        // ub2: "1" locked at start, "0" no lock
    QString password() const;        // ub1
    QString passwordSetFlag() const; // ub4: "1" once a password is set

    // The key filter of the password edits: a typed character passes when it is a digit 0 to 9 (Backspace
    // and Enter pass as keys); every other typed character is dropped. At most kMaxTyped characters.
    static bool passesKeyFilter(QChar c);
    static constexpr int kMaxTyped = 10;
    // Whether a password given whole (on the command line) opens the portfolio as it would when typed
    // into the window: the same text (as a paste gives it), or the text the key filter leaves of it
    // ("mi2026" typed is "2026"), of which a digit past the tenth is refused.
    bool opensWith(const QString& given) const;

    // Reads the row again with "select * from jz_ub".
    Result load();
    // Runs the statement held once more.
    Result reopen();

    // ub1 = the password as typed, ub2 "1", ub4 "1"; then reads the row again.
    Result savePassword(const QString& password);
    // ub2 "0", ub4 "0", ub1 stays; then reads the row again.
    Result saveLockOff();

    Statement* Query_set() { return &m_querySet; }

private:
    Result runAndReload();
    Dataset* m_query;     // Query_jz_ub
    Statement m_querySet; // Query_set
};
