// Qt's own texts (the edit fields' context menu, standard buttons, file dialogs) come from
// the catalogues Qt ships, so that they are Chinese like the rest of the tool whatever the
// desktop's language is.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/qt/qt_backend.h"

namespace platform {

namespace {
constexpr const char* kCatalogue = "qtbase_zh_CN";
}  // namespace

bool InstallQtTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const QString name = QString::fromLatin1(kCatalogue);
    // One translator per application, however many backends come and go.
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace platform
