#include "DamagedFile.h"

#include "db/Backup.h"
#include "db/Connection.h"
#include "platform/Dialogs.h"

#include <QTimer>

namespace damagedfile {

namespace {
std::function<void()> g_restore;
}

void setRestore(std::function<void()> restore)
{
    g_restore = std::move(restore);
}

bool ask(QWidget* parent, const QString& text)
{
    MessageBox::Extra extra;
    extra.buttonTexts = {{MessageBox::Yes, QStringLiteral("从备份恢复")}};
    return MessageBox::showLong(parent, MessageBox::Critical, QStringLiteral("数据库文件已损坏"), text,
                                MessageBox::Yes | MessageBox::Cancel, MessageBox::Yes,
                                extra) == MessageBox::Yes;
}

void tell(QWidget* parent, const QString& text)
{
    if (ask(parent, text) && g_restore)
        QTimer::singleShot(0, [] {
            if (g_restore)
                g_restore();
        });
}

void tellReadError(QWidget* parent, const QString& error)
{
    const Result explained = backup::explainReadError(Connection::kFileName, error);
    if (explained.code() == Result::Code::Damaged)
        tell(parent, explained.error());
    else
        MessageBox::appError(parent, error);
}

} // namespace damagedfile
