#pragma once

#include "platform/Result.h"

#include <QString>
#include <functional>

class QWidget;

// A damaged database file, told the user the same way wherever it is found (at the start, when the list is
// read, before a change): what it means, with 从备份恢复 at hand and the engine's reason behind
// "显示详细信息".
namespace damagedfile {

// Where 从备份恢复 leads (the main window sets it).
void setRestore(std::function<void()> restore);

// Tells the user that the file is damaged (text as backup::damagedText() gives it: its first paragraph in
// the box, the engine's reason behind the details), with 从备份恢复 and Cancel. True when 从备份恢复 was
// chosen.
bool ask(QWidget* parent, const QString& text);

// ask(), and 从备份恢复 opens the restore once the work that found the damage has ended.
void tell(QWidget* parent, const QString& text);

// An error of reading the domains: when the database file checks damaged, tell(); else the error box as
// before.
void tellReadError(QWidget* parent, const QString& error);

} // namespace damagedfile
