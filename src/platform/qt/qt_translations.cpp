// Qt's own texts (the edit fields' context menu, standard buttons, file dialogs) come from
// the catalogues Qt ships, so that they are Chinese like the rest of the tool whatever the
// desktop's language is.
#include <utility>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/qt/qt_backend.h"

namespace platform {

namespace {
constexpr const char* kCatalogue = "qtbase_zh_CN";
constexpr const char* kOwnTexts = "panelcfg_qt_zh_CN";

// Texts Qt 6 asks under contexts its catalogue does not carry yet (the kinds of entries in
// its file chooser), so that a chooser shows "文件夹" and not "Folder".
class MissingTexts : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        static const std::pair<const char*, const char*> kTexts[] = {
            {"Folder", "文件夹"},     {"File", "文件"},       {"Drive", "驱动器"},
            {"Unknown", "未知"},      {"%1 File", "%1 文件"}, {"Alias", "快捷方式"},
            {"Shortcut", "快捷方式"},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        for (const auto& [english, chinese] : kTexts) {
            if (qstrcmp(source, english) == 0) return QString::fromUtf8(chinese);
        }
        return {};
    }
};
}  // namespace

bool InstallQtTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const QString name = QString::fromLatin1(kCatalogue);
    // One translator per application, however many backends come and go.
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    // Dates and numbers as a Chinese desktop writes them (the chooser's 修改日期), whatever
    // the desktop's own language.
    QLocale::setDefault(
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    auto* own = new MissingTexts(app);
    own->setObjectName(QString::fromLatin1(kOwnTexts));
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        delete own;
        return false;
    }
    // Asked first: a translator installed later is searched before the earlier ones.
    QCoreApplication::installTranslator(own);
    return true;
}

}  // namespace platform
