#pragma once

#include "pageid.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class QPushButton;
class QStackedWidget;
class QWidget;
namespace Ui {
class MainDialog;
}

// Switches the nested page stacks of the main window's form, tells which page is visible and keeps
// the back history that the return buttons use. It does no per-page work.
class PageNavigator : public QObject
{
    Q_OBJECT

public:
    // The form is not owned. No Qt parent: the main window deletes the navigator.
    explicit PageNavigator(Ui::MainDialog *ui);

    // Fills the page-button and return-button tables from the form, replacing earlier content. A
    // button of a page that is not made yet joins them when its page is made, with a signal.
    void initButtonMaps();
    QHash<QPushButton *, PageID> buttonPageMap() const { return m_buttonPageMap; }
    QList<QPushButton *> returnButtons() const { return m_returnButtons; }

    PageID currentPage() const;
    void navigateTo(PageID target);
    void goBack();

    // The back history, oldest first; goBack() returns to the last entry.
    QVector<PageID> history() const { return m_history; }

    static QString pageName(PageID id);

signals:
    void pageChanged(PageID id);
    void pageButtonMade(QPushButton *button, PageID page);
    void returnButtonMade(QPushButton *button);

private:
    QWidget *noMenuPage(PageID id) const;
    void showIn(QStackedWidget *stack, QWidget *page);

    Ui::MainDialog *ui;
    QHash<QPushButton *, PageID> m_buttonPageMap;
    QList<QPushButton *> m_returnButtons;
    QVector<PageID> m_history;
    bool m_navigatingBack = false;
    int m_mapGeneration = 0;
};
