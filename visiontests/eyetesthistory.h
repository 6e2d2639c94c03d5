#pragma once

#include "eyetestrecord.h"
#include "visionrecordqueries.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The check icons of the history tables: ":/pic/checkon.jpg" or ":/pic/checkoff.jpg" with their
// near-black surroundings (no colour component above 47) made transparent. Each picture is loaded
// once per process.
QIcon checkIcon(bool on);
QPixmap loadCheckPixmap(const QString &path);

// Places w over the middle of dialog (nothing when w is null).
void centrePopupOn(const QWidget *dialog, QWidget *w);

// The history page shared by the acuity and Mars dialogs: every record of the test's result file,
// newest first, a search over name, test time and birth date on the on-screen keypad, check marks
// in column 0, select all and a confirmed delete. Texts are translated in the dialog's context.
class EyeTestHistory : public QObject
{
public:
    // What differs between the tests: their result file and how column 5 reads.
    struct Source
    {
        std::function<QList<EyeTestRecord>()> load;
        // Rewrites the file without the records at these positions (of the last load).
        std::function<void(const QList<int> &positions)> remove;
        std::function<bool(const EyeTestRecord &record, const QString &keyword)> matches;
        std::function<QString(const EyeResult &result)> resultText;
        const char *context = nullptr;
        const char *resultHeader = nullptr; // source text of column 5's header
    };

    struct Widgets
    {
        QStackedWidget *stack = nullptr;
        QWidget *page = nullptr;
        QWidget *fallbackReturnPage = nullptr;
        QTableWidget *table = nullptr;
        QLabel *note = nullptr;
        QLineEdit *search = nullptr;
        QPushButton *selectAll = nullptr;
        QPushButton *selectAllText = nullptr;
        QPushButton *deleteButton = nullptr;
    };

    // Prepares the widgets: icon sizes, touch scrolling, the keypad on the search field.
    EyeTestHistory(QDialog *dialog, const Widgets &widgets, Source source);

    void open();
    void refresh();
    void searchChanged();
    void cellClicked(int row, int col);
    void selectAllClicked();
    void updateSelectAllIcon();
    void deleteClicked();
    // Back to the page the history was opened from.
    void goBack();

    QSet<int> selectedIndices;
    QList<int> visibleRows;
    QWidget *historyReturnPage = nullptr;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QString tr(const char *text) const;

    QDialog *dialog;
    Widgets w;
    Source source;
};

// The Source of a test whose records are Record, kept by Store (loadAll, removeRecords).
template<typename Record, typename Store>
EyeTestHistory::Source eyeTestHistorySource(bool (*matches)(const Record &, const QString &),
                                            std::function<QString(const EyeResult &)> resultText,
                                            const char *context, const char *resultHeader)
{
    EyeTestHistory::Source source;
    source.load = [] {
        const QList<Record> records = Store::loadAll();
        return QList<EyeTestRecord>(records.cbegin(), records.cend());
    };
    source.remove = [](const QList<int> &positions) { Store::removeRecords(positions); };
    source.matches = [matches](const EyeTestRecord &record, const QString &keyword) {
        Record r;
        static_cast<EyeTestRecord &>(r) = record;
        return matches(r, keyword);
    };
    source.resultText = std::move(resultText);
    source.context = context;
    source.resultHeader = resultHeader;
    return source;
}
