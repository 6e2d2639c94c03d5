#include "application.h"

#include "applog.h"

#include <QDebug>
#include <QLocale>
#include <QTranslator>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::loadLanguage(const QString &locale)
{
    if (m_translator) {
        removeTranslator(m_translator);
        m_translator->deleteLater();
        m_translator = nullptr;
    }

    QLocale::setDefault(QLocale(locale));

    auto *translator = new QTranslator(this);
    const QString path = QStringLiteral(":/translations/app_%1.qm").arg(locale);
    qCDebug(lcApp) << "Loading translation file:" << path;

    if (!translator->load(path)) {
        qCDebug(lcApp) << "Failed to load translation file:" << path;
        translator->deleteLater();
        return false;
    }
    if (!installTranslator(translator)) {
        qCDebug(lcApp) << "Failed to install translator for locale:" << locale;
        translator->deleteLater();
        return false;
    }

    qCDebug(lcApp) << "Switched language to locale:" << locale;
    m_translator = translator;
    return true;
}
