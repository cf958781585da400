// What the Qt backend tells the desktop: Qt's own texts in Chinese, and which windows are
// the application's window and which are dialogs over it.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include "platform/dialog/dialog.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"

namespace platform {
namespace {

// Skips its tests where Qt's Chinese catalogue is not installed, since the texts they expect come
// from it.
class QtTranslationsTest : public testsupport::QtBackendTest {
  protected:
    void SetUp() override {
        const QString catalogue =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
        // Checked before the base class sets up; GTEST_SKIP returns from SetUp, so nothing is set
        // up for a test that will not run.
        if (!QFile::exists(catalogue)) {
            GTEST_SKIP() << "Qt's Chinese catalogue " << catalogue.toStdString()
                         << " is not installed (Debian: qt6-translations-l10n)";
        }
        QtBackendTest::SetUp();
    }
};

// Texts Qt itself supplies, as the backend's application shows them.
TEST_F(QtTranslationsTest, StandardButtonsAreChinese) {
    struct Case {
        QDialogButtonBox::StandardButton button;
        const char* text;
    };
    const Case cases[] = {
        {QDialogButtonBox::Ok, "确定"},    {QDialogButtonBox::Cancel, "取消"},
        {QDialogButtonBox::Yes, "是(&Y)"}, {QDialogButtonBox::No, "否(&N)"},
        {QDialogButtonBox::Close, "关闭"}, {QDialogButtonBox::Save, "保存"},
    };
    for (const Case& c : cases) {
        // Built with the single button under test, so the text is the one Qt gives a standard
        // button, untouched by the test.
        QDialogButtonBox box(c.button);
        ASSERT_NE(box.button(c.button), nullptr);
        // The '&' in some expected texts marks the shortcut letter; text() returns it as part of
        // the string.
        EXPECT_EQ(box.button(c.button)->text().toStdString(), c.text);
    }
}

TEST_F(QtTranslationsTest, EditFieldContextMenuIsChinese) {
    QLineEdit edit(QStringLiteral("前门"));
    // Qt hands the menu to the caller, who must delete it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    std::vector<std::string> texts;
    for (QAction* a : menu->actions()) {
        // The shortcut follows a tab.
        if (!a->isSeparator())
            texts.push_back(a->text().section(QLatin1Char('\t'), 0, 0).toStdString());
    }
    const std::vector<std::string> expected = {"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)",
                                               "粘贴(&P)", "删除",     "全选"};
    EXPECT_EQ(texts, expected);
}

// The file choosers, as the backend opens them: Qt's own on every desktop, the kinds and
// dates of its list in Chinese whatever the desktop's language (LANG=C, en_US).
TEST_F(QtTranslationsTest, TheFileChoosersListIsChinese) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // True when the text holds an ASCII letter, the sign of an untranslated heading, kind or date.
    // Digits and punctuation pass, as dates contain them.
    const auto latin = [](const QString& text) {
        return text.toStdString().find_first_of(
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string::npos;
    };
    std::vector<QString> shown;  // the headings, then the folder's kind and date
    // Starts at the failing value, so a chooser the timer never saw cannot pass the check below.
    bool native = true;
    QTimer poll;
    poll.setInterval(20);
    // ChooseFile does not return until its chooser closes, so the test looks at the chooser from a
    // timer, which fires in the chooser's own event loop. Each tick either returns to try again or
    // closes the chooser.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        native = !chooser->testOption(QFileDialog::DontUseNativeDialog);
        QAbstractProxyModel* list = chooser->proxyModel();
        // QFileDialog has no proxy model unless one is set on it, hence the null check. The
        // folder's rows are looked up in the model beneath the proxy.
        auto* files = list ? qobject_cast<QFileSystemModel*>(list->sourceModel()) : nullptr;
        if (!files) {
            // The chooser has to be closed here too, or ChooseFile would never return. Nothing is
            // recorded then, and the size check after the call fails.
            chooser->reject();
            return;
        }
        // The file model knows the path, but the list shows what the proxy returns, so the index
        // is mapped to the proxy before any text is read.
        const QModelIndex sub =
            chooser->proxyModel()->mapFromSource(files->index(dir.filePath(QStringLiteral("sub"))));
        // QFileSystemModel reads folders in the background, so the row or its date may not be
        // there yet; a later tick tries again.
        if (!sub.isValid() || list->data(sub.siblingAtColumn(3)).toString().isEmpty()) return;
        for (int c = 0; c < list->columnCount(sub.parent()); ++c)
            shown.push_back(list->headerData(c, Qt::Horizontal).toString());
        // Column 2 is the kind and column 3 the date of change. The kind is therefore the last
        // entry but one, where the final check looks for it.
        shown.push_back(list->data(sub.siblingAtColumn(2)).toString());
        shown.push_back(list->data(sub.siblingAtColumn(3)).toString());
        chooser->reject();
    });
    poll.start();
    // The timer rejects the chooser, and a cancelled choice comes back as an empty string.
    EXPECT_EQ(
        CurrentBackend().ChooseFile(nullptr, "选择文件", dir.path().toStdString(), "所有文件 (*)"),
        "");
    poll.stop();
    EXPECT_FALSE(native);
    // Fatal, because the last check indexes from the end and would run out of range on an empty
    // list.
    ASSERT_GE(shown.size(), 3u);
    for (const QString& text : shown) EXPECT_FALSE(latin(text)) << text.toStdString();
    EXPECT_EQ(shown[shown.size() - 2].toStdString(), "文件夹");
}

// A folder chooser for something new takes a typed name of a folder still to be made; the
// others keep Qt's refusal of a folder that is not there.
TEST_F(QtTranslationsTest, TheNewFolderChooserTakesATypedNewName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTimer poll;
    poll.setInterval(20);
    // One timer serves both calls below: it types the same new name into whichever chooser is open
    // and accepts it, so the difference in the results comes from the choosers.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The object name Qt gives the name field in its own file dialog; until such a dialog is
        // open there is nothing to type into.
        auto* name =
            chooser ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) return;
        name->setText(QStringLiteral("新站点"));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(chooser, "accept");
        // Qt's own refusal ("目录未找到") is a box over the chooser: closed, then cancelled.
        QTimer::singleShot(50, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->accept();
            }
            // The box is closed first because it is modal over the chooser: while it is open, the
            // active modal widget is the box and this cast gives null.
            if (auto* still = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                still->reject();
        });
    });
    poll.start();
    const std::string made = dir.filePath(QStringLiteral("新站点")).toStdString();
    // The test makes no such folder, so the path returned is the typed name joined to the starting
    // folder. ChooseFolder, given the same name, ends cancelled with an empty string.
    EXPECT_EQ(CurrentBackend().ChooseNewFolder(nullptr, "另存站点为", dir.path().toStdString()),
              made);
    EXPECT_EQ(CurrentBackend().ChooseFolder(nullptr, "打开站点", dir.path().toStdString()), "");
    poll.stop();
}

TEST_F(QtTranslationsTest, ASecondBackendAddsNoSecondTranslator) {
    // The translators are direct children of the application. The lists are compared by pointer,
    // so replacing a translator fails the test as well as adding one.
    const auto installed = qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly);
    QtBackend another;
    // Reports success though the translations are already in place and nothing is added.
    EXPECT_TRUE(InstallQtTranslations());
    EXPECT_EQ(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly), installed);
}

// A window with a minimise box is the application's own; the rest are dialogs.
DialogTemplate WindowTemplate(bool minimizeBox) {
    DialogTemplate d;
    d.id = minimizeBox ? 910 : 911;
    d.caption = minimizeBox ? "主窗口" : "对话框";
    d.width = 120;
    d.height = 60;
    // Apart from the id and the caption this is the sole difference between the two templates, so
    // a difference in window kind comes from it.
    d.minimizeBox = minimizeBox;
    d.Add(ControlKind::DefPushButton, IDOK, "确定", {35, 20, 50, 16});
    return d;
}

class QtWindowKindTest : public testsupport::QtBackendTest {};

TEST_F(QtWindowKindTest, MinimiseBoxMakesTheApplicationWindow) {
    for (bool minimizeBox : {true, false}) {
        SCOPED_TRACE(minimizeBox ? "with a minimise box" : "without");
        const DialogTemplate t = WindowTemplate(minimizeBox);
        Dialog dlg(t);
        dlg.Create();
        QWidget* view = backend_->ViewOf(dlg);
        ASSERT_NE(view, nullptr);
        // windowType() leaves out the hints, which are checked separately below.
        EXPECT_EQ(view->windowType(), minimizeBox ? Qt::Window : Qt::Dialog);
        EXPECT_EQ(bool(view->windowFlags() & Qt::WindowMinimizeButtonHint), minimizeBox);
        EXPECT_TRUE(view->windowFlags() & Qt::WindowCloseButtonHint);
        // Holds for the dialog too: its tie to the application window is the transient parent,
        // tested below, not a parent widget.
        EXPECT_EQ(view->parentWidget(), nullptr);
    }
}

// Run modally, the application window blocks nothing and is not marked modal; a dialog
// opened from it is, and is kept over it.
TEST_F(QtWindowKindTest, DialogsRunOverTheApplicationWindow) {
    const DialogTemplate mainT = WindowTemplate(true);
    const DialogTemplate dialogT = WindowTemplate(false);
    Dialog mainWindow(mainT);
    Dialog dialog(dialogT);
    struct Seen {
        // Starts at the value that is wrong for the application window, so a window never recorded
        // fails its check. For the dialog the null transient parent does the same.
        Qt::WindowModality modality = Qt::ApplicationModal;
        QWindow* transientParent = nullptr;
        QWindow* window = nullptr;
    } seenMain, seenDialog;
    int dialogResult = 0;
    // Called for both windows, one call inside the other: the call for the main window runs the
    // dialog, whose own call records it and ends it, and only then is the main window ended.
    // Without the EndDialog calls neither DoModal would return.
    backend_->onModalShown = [&](Dialog& shown) {
        QWidget* view = backend_->ViewOf(shown);
        ASSERT_NE(view, nullptr);
        Seen& seen = &shown == &mainWindow ? seenMain : seenDialog;
        // Recorded while the window is shown and before either is ended; the checks after the run
        // use these copies and not the views.
        seen.modality = view->windowHandle()->modality();
        seen.transientParent = view->windowHandle()->transientParent();
        seen.window = view->windowHandle();
        if (&shown == &mainWindow) {
            dialogResult = dialog.DoModal();
            mainWindow.EndDialog(IDCANCEL);
        } else {
            dialog.EndDialog(IDOK);
        }
    };
    // The two windows end with different codes, so a result handed to the wrong DoModal shows.
    EXPECT_EQ(mainWindow.DoModal(), IDCANCEL);
    EXPECT_EQ(dialogResult, IDOK);
    EXPECT_EQ(seenMain.modality, Qt::NonModal);
    EXPECT_EQ(seenMain.transientParent, nullptr);
    EXPECT_EQ(seenDialog.modality, Qt::ApplicationModal);
    // Without this, two null pointers would compare equal below and pass. The window pointers are
    // compared, never followed, as the windows have ended by now.
    ASSERT_NE(seenMain.window, nullptr);
    EXPECT_EQ(seenDialog.transientParent, seenMain.window);
}

}  // namespace
}  // namespace platform
