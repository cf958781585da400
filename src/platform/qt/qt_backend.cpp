#include "platform/qt/qt_backend.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "platform/dialog/dialog.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_dialog_view.h"
#include "platform/qt/qt_layout_check.h"
#include "platform/qt/qt_window_image.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PANELCFG_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PANELCFG_LEAK_CHECKED 1
#endif

#ifdef PANELCFG_LEAK_CHECKED
// An application object that is never destroyed leaves fontconfig's pattern caches
// unreleased at exit; they are the system library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace platform {

namespace {
constexpr const char* kMessageCaption = "配置工具";
constexpr const char* kMessageButton = "确定";
constexpr const char* kYesButton = "是";
constexpr const char* kNoButton = "否";
constexpr const char* kSaveButton = "保存";
constexpr const char* kDiscardButton = "不保存";
constexpr const char* kCancelButton = "取消";

// The chooser's list with its dates in the application's language: Qt's file model writes
// them in the system's ("3 Jan 2027"), whatever the default locale says.
class ChooserDates : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn) {
            return QLocale().toString(files->lastModified(mapToSource(index)),
                                      QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

  private:
    static constexpr int kDateColumn = 3;  // name, size, kind, date modified
};

// A folder chooser that also takes the name of a folder still to be made, typed into its
// name field (Qt's own refuses it as "目录未找到").
class NewFolderChooser : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;
    bool allowNew = false;
    QString typedNew;  // the new folder named, when that is what was chosen

    void accept() override {
        auto* name = allowNew ? findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name) {
            const QString typed = name->text().trimmed();
            const QString path = typed.isEmpty() ? QString() : directory().absoluteFilePath(typed);
            if (!path.isEmpty() && !QFileInfo::exists(path)) {
                typedNew = QDir::cleanPath(path);
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Qt's own chooser on every desktop, in the application's language (a desktop's native one
// speaks the desktop's), its dates too.
QString RunChooser(QWidget* owner, const QString& title, const QString& start,
                   QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                   const QString& pattern, bool newFolder = false) {
    NewFolderChooser dialog(owner, title, start, pattern);
    dialog.allowNew = newFolder;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new ChooserDates(&dialog));
    if (dialog.exec() != QDialog::Accepted) return {};
    if (newFolder && !dialog.typedNew.isEmpty()) return dialog.typedNew;
    if (dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

int MessageBoxTitleWidth(const QWidget& box) {
    // The title bar's font is the window manager's, often larger and bold: a fifth more
    // than the text's, and room for the icon, the close box and the frame's ends.
    const int title = box.fontMetrics().horizontalAdvance(box.windowTitle());
    return title * 6 / 5 + 6 * box.fontMetrics().height();
}

namespace {

void SetUpBox(QMessageBox& box, const std::string& text) {
    // A dialog's frame: a title and a close box, nothing to minimise or maximise.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(QString::fromUtf8(kMessageCaption));
    box.setWindowIcon(AppIcon());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    // As wide as its title needs beside the frame's icon and buttons: a box of a short
    // text is otherwise so narrow that the window manager cuts its title to "配…".
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = MessageBoxTitleWidth(box);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}
}  // namespace

std::string ScreenshotDir() {
    namespace fs = std::filesystem;
    const char* env = std::getenv("PANELCFG_SCREENSHOT_DIR");
    fs::path dir = env && *env ? fs::path(env) : fs::current_path() / "screenshots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

QApplication& EnsureQtApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        auto* app = qobject_cast<QApplication*>(existing);
        if (!app) throw std::logic_error("a non-widget Qt application already exists");
        return *app;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "panelcfg";
    static char* argv[] = {name, nullptr};
    // Lives to the end of the process: taking it down during static destruction would
    // run after parts of Qt it needs are gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QtBackend::QtBackend() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw std::logic_error("the Qt backend needs a QApplication");
    }
    // One style everywhere, so that the windows look the same on every desktop.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    QApplication::setFont(qtui::DialogFont());
    QApplication::setWindowIcon(AppIcon());
    InstallQtTranslations();
}

// The view stops talking to its dialog at once; the window itself goes later when a
// handler of this very window, or its modal loop, is still on the stack.
static void Release(QtDialogView* view) {
    view->Detach();
    if (view->Busy()) {
        view->hide();
        view->deleteLater();
    } else {
        delete view;
    }
}

QtBackend::~QtBackend() {
    for (auto& [dlg, view] : views_) Release(view);
    views_.clear();
    if (HasBackend() && &CurrentBackend() == this) InstallBackend(nullptr);
}

QtDialogView* QtBackend::Existing(const Dialog& dlg) const {
    auto it = views_.find(&dlg);
    return it == views_.end() ? nullptr : it->second;
}

QtDialogView* QtBackend::Make(Dialog& dlg) {
    if (QtDialogView* view = Existing(dlg)) {
        view->SyncAll();
        return view;
    }
    auto* view = new QtDialogView(dlg);
    views_[&dlg] = view;
    dlg.AttachView(view);
    view->FitInto(WorkArea());
    return view;
}

QtDialogView* QtBackend::Shown(Dialog& dlg) {
    if (QtDialogView* view = Existing(dlg)) return view;
    Show(dlg);
    return Existing(dlg);
}

int QtBackend::RunModal(Dialog& dlg) {
    QtDialogView* view = Make(dlg);
    dlg.InitDialog();
    if (!dlg.IsOpen()) return dlg.Result();

    QPointer<QtDialogView> guard(view);
    {
        QtDialogView::BusyScope busy(*view);
        QTimer::singleShot(0, view, [this, guard, &dlg] {
            if (guard && guard->IsAttached() && onModalShown) onModalShown(dlg);
        });
        if (view->windowType() == Qt::Window) {
            // The application's own window: nothing lies behind it to block, and a window
            // marked modal reads to the desktop as a dialog, so it runs a plain loop.
            QEventLoop loop;
            QObject::connect(view, &QDialog::finished, &loop, &QEventLoop::quit);
            running_.push_back(view);
            view->show();
            loop.exec(QEventLoop::DialogExec);
        } else {
            // A dialog stays above the window it was opened from, and out of the taskbar.
            if (!running_.empty() && running_.back()) {
                view->winId();
                view->windowHandle()->setTransientParent(running_.back()->windowHandle());
            }
            running_.push_back(view);
            view->exec();
        }
        running_.pop_back();
    }
    if (!guard || !guard->IsAttached()) return IDCANCEL;  // the dialog went away meanwhile
    // The loop can also end from outside (the application quitting).
    if (dlg.IsOpen()) dlg.EndDialog(IDCANCEL);
    return dlg.Result();
}

void QtBackend::Show(Dialog& dlg) {
    QtDialogView* view = Make(dlg);
    dlg.InitDialog();
    if (dlg.IsOpen()) view->show();
}

void QtBackend::Forget(Dialog& dlg) {
    auto it = views_.find(&dlg);
    if (it == views_.end()) return;
    QtDialogView* view = it->second;
    views_.erase(it);
    Release(view);
}

void QtBackend::RunBox(QMessageBox& box, Dialog* owner, QtDialogView* ownerView) {
    QTimer::singleShot(0, &box, [this, &box] {
        if (onMessageBox) onMessageBox(box);
        if (autoAcceptMessages && box.isVisible()) box.defaultButton()->click();
    });
    // The box is the owner's child: the owner must outlive its loop.
    std::optional<QtDialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);
    boxes_.emplace_back(owner, &box);
    box.exec();
    boxes_.pop_back();
}

void QtBackend::CloseMessageBox(Dialog* owner) {
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) {
        if (it->first != owner || !it->second || !it->second->isVisible()) continue;
        // As the close box: no button counts as clicked, so a question answers no.
        it->second->done(QDialog::Rejected);
        return;
    }
}

void QtBackend::MessageBox(Dialog* owner, const std::string& text) {
    messages_.push_back(text);
    QtDialogView* ownerView = owner ? Existing(*owner) : nullptr;
    QMessageBox box(ownerView);
    SetUpBox(box, text);
    QPushButton* ok = box.addButton(QString::fromUtf8(kMessageButton), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    RunBox(box, owner, ownerView);
}

bool QtBackend::AskYesNo(Dialog* owner, const std::string& text) {
    questions_.push_back(text);
    QtDialogView* ownerView = owner ? Existing(*owner) : nullptr;
    QMessageBox box(ownerView);
    SetUpBox(box, text);
    QPushButton* yes = box.addButton(QString::fromUtf8(kYesButton), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8(kNoButton), QMessageBox::NoRole);
    // The questions ask before something is given up: a stray Enter keeps it.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    RunBox(box, owner, ownerView);
    return box.clickedButton() == yes;
}

std::string QtBackend::RunFolderChooser(Dialog* owner, const std::string& title,
                                        const std::string& startDir, bool newName) {
    if (chooserAnswer) return chooserAnswer(true, title);
    QtDialogView* ownerView = owner ? Existing(*owner) : nullptr;
    std::optional<QtDialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);
    const QString chosen =
        RunChooser(ownerView, QString::fromStdString(title), QString::fromStdString(startDir),
                   QFileDialog::Directory, QFileDialog::AcceptOpen, QString(), newName);
    return chosen.toStdString();
}

std::string QtBackend::ChooseFolder(Dialog* owner, const std::string& title,
                                    const std::string& startDir) {
    return RunFolderChooser(owner, title, startDir, false);
}

std::string QtBackend::ChooseNewFolder(Dialog* owner, const std::string& title,
                                       const std::string& startDir) {
    return RunFolderChooser(owner, title, startDir, true);
}

std::string QtBackend::ChooseFile(Dialog* owner, const std::string& title,
                                  const std::string& startDir, const std::string& pattern) {
    if (chooserAnswer) return chooserAnswer(false, title);
    QtDialogView* ownerView = owner ? Existing(*owner) : nullptr;
    std::optional<QtDialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);
    const QString chosen = RunChooser(ownerView, QString::fromStdString(title),
                                      QString::fromStdString(startDir), QFileDialog::ExistingFile,
                                      QFileDialog::AcceptOpen, QString::fromStdString(pattern));
    return chosen.toStdString();
}

std::string QtBackend::ChooseSaveFile(Dialog* owner, const std::string& title,
                                      const std::string& startDir, const std::string& suggestedName,
                                      const std::string& pattern) {
    if (chooserAnswer) return chooserAnswer(false, title);
    QtDialogView* ownerView = owner ? Existing(*owner) : nullptr;
    std::optional<QtDialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);
    const QString suggested = QDir(QString::fromStdString(startDir))
                                  .filePath(QString::fromStdString(suggestedName));
    const QString chosen =
        RunChooser(ownerView, QString::fromStdString(title), suggested, QFileDialog::AnyFile,
                   QFileDialog::AcceptSave, QString::fromStdString(pattern));
    return chosen.toStdString();
}

SaveAnswer QtBackend::AskSaveChanges(Dialog* owner, const std::string& text) {
    saveQuestions_.push_back(text);
    QtDialogView* ownerView = owner ? Existing(*owner) : nullptr;
    QMessageBox box(ownerView);
    SetUpBox(box, text);
    // One role for all three keeps them in this order on every desktop, whose button
    // layouts would otherwise reorder them by role.
    QPushButton* save = box.addButton(QString::fromUtf8(kSaveButton), QMessageBox::ActionRole);
    QPushButton* discard =
        box.addButton(QString::fromUtf8(kDiscardButton), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QString::fromUtf8(kCancelButton), QMessageBox::ActionRole);
    // Enter keeps the work by saving it; Esc and the close box go back to it.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    RunBox(box, owner, ownerView);
    if (box.clickedButton() == save) return SaveAnswer::Save;
    if (box.clickedButton() == discard) return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

void QtBackend::SetWorkArea(const QSize& size) { workArea_ = size; }

QSize QtBackend::WorkArea() const {
    if (workArea_) return *workArea_;
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

QWidget* QtBackend::ViewOf(const Dialog& dlg) const { return Existing(dlg); }

QWidget* QtBackend::WidgetOf(const Dialog& dlg, int id) const {
    QtDialogView* view = Existing(dlg);
    return view ? view->Widget(id) : nullptr;
}

bool QtBackend::SaveScreenshot(Dialog& dlg, const std::string& pngPath) {
    QtDialogView* view = Shown(dlg);
    if (!view) return false;
    qtui::WindowImage shot = qtui::RenderWindow(*view);
    std::filesystem::path path(pngPath);
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    return shot.image.save(QString::fromStdString(pngPath), "PNG");
}

std::vector<std::string> QtBackend::LayoutProblems(Dialog& dlg) {
    QtDialogView* view = Shown(dlg);
    if (!view) return {"dialog " + std::to_string(dlg.Id()) + ": no window could be made"};
    return qtui::FindLayoutProblems(*view);
}

}  // namespace platform
