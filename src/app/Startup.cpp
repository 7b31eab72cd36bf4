#include "Startup.h"

#include "Mian.h"
#include "RestoreBackup.h"
#include "Skin.h"
#include "db/Backup.h"
#include "db/Connection.h"
#include "db/DataModule.h"
#include "entry/Daoru.h"
#include "entry/Edit_yuming.h"
#include "entry/New_yuming.h"
#include "guide/About.h"
#include "guide/Help.h"
#include "lock/Set_mima.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "portfolio/DamagedFile.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <memory>

int Startup::run(int& argc, char** argv, const Options& options)
{
    // Before anything holds the user's data: no core dump, and files readable by the user alone.
    Platform::protectUserData();
    Platform::tuneMemory();

    // One running copy per user: a refused start opens no window of its own; it brings the running copy's
    // window to the front and ends.
    Platform::SingleInstance lock(QStringLiteral("lanshu_tovex"));
    if (lock.alreadyRunning()) {
        QCoreApplication asking(argc, argv);
        lock.askToShow();
        return 0;
    }

    Platform::prepareEmbeddedBrowser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanshu"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    // No application display name: the platform would append it to every window title. The desktop knows
    // the program by its menu entry (named 岚枢, its icon, the window class "lanshu" it names).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.lanshu.lanshu"));
    Skin::apply(app);
    // A later start asks for the main window (once it is there).
    QPointer<QWidget> mainWindow;
    lock.listenForLaterStarts([&mainWindow] { Platform::bringToFront(mainWindow); });
    if (options.prepared)
        options.prepared();

    // An installed copy works in the user's own data folder, made ready here before any file is opened.
    if (const QString folderError = Platform::prepareDataFolder(); !folderError.isEmpty()) {
        MessageBox::appError(nullptr, folderError);
        return 1;
    }

    // The data module is declared first so that it is destroyed last, after every window that shows it.
    std::unique_ptr<TDataModule2> data;
    auto mian = std::make_unique<Tmian>();
    mainWindow = mian.get();
    QString error;
    auto made = TDataModule2::create();
    error = made.error();
    data = made.take();
    if (!data) {
        // A damaged file is explained, and can be restored from a copy before the program goes on.
        const Result explained = backup::explainReadError(Connection::kFileName, error);
        if (explained.code() != Result::Code::Damaged) {
            MessageBox::appError(nullptr, error);
            return 1;
        }
        QString copyMade;
        if (!damagedfile::ask(nullptr, explained.error()) ||
            !askAndRestore(nullptr, nullptr, {}, &copyMade).ok())
            return 1;
        auto restored = TDataModule2::create();
        error = restored.error();
        data = restored.take();
        if (!data) {
            MessageBox::appError(nullptr, error);
            return 1;
        }
        MessageBox::show(nullptr, MessageBox::Information, QStringLiteral("从备份恢复"),
                         QStringLiteral("已从 %1 的备份恢复。").arg(copyMade), MessageBox::Ok);
    }
    auto* help = new Thelp(mian.get());
    auto* about = new Tabout(mian.get());
    auto* setMima = new Tset_mima(mian.get());
    auto* edit = new Tedit_yuming(mian.get());
    auto* add = new Tnew_yuming(mian.get());
    auto* import = new Tdaoru(mian.get());
    setMima->bindData(data.get());
    edit->bindData(data.get());
    add->bindData(data.get());
    import->bindData(data.get());
    mian->bindData(data.get());
    mian->setDialogs(help, about, setMima, edit, add, import);

    // Rows a deletion kept aside for its undo in an earlier run that ended before it could drop them.
    data->domains()->dropLeftAside();

    // The first start of a day keeps a copy of the database; a failure is told once and changes nothing else.
    const Result backedUp = backup::makeDaily(data->Conn_service(), Connection::kFileName,
                                              QDateTime(Platform::today(), QTime::currentTime()));

    if (options.windowsCreated)
        options.windowsCreated(mian.get(), help);
    mian->FormShow();
    if (!mian->restoreLayout())
        centreOnDesktop(mian.get());
    mian->show();
    // A damaged file is told whenever it is found, with 从备份恢复 at hand.
    if (backedUp.code() == Result::Code::Damaged)
        damagedfile::tell(mian.get(), backedUp.error());
    else if (!backedUp.ok() && backup::reportFailureOnce())
        MessageBox::show(mian.get(), MessageBox::Warning, QStringLiteral("提示"), backedUp.error(),
                         MessageBox::Ok);
    if (options.shown)
        QTimer::singleShot(0, &app, [&] { options.shown(app); });
    const int rc = app.exec();
    mian.reset();
    data.reset();
    return rc;
}
