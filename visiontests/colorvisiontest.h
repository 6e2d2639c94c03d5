#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One plate of the colour-vision test.
struct CvtItem
{
    int id = 0;
    QString type; // "figure" asks for a figure, anything else for a number
    QString imagePath; // absolute
    QString question; // loaded, not shown
    QStringList options; // never empty for a loaded plate
    QString correctAnswer; // always one of options
    QMap<QString, QString> results; // a text for every option
};

// A wrongly answered plate as the result chips and the preview show it.
struct WrongPlateEntry
{
    int number = 0; // 1-based position of the plate
    int id = 0;
    QString imagePath;
};

enum CvtVerdict { NotAnswered = 0, Normal = 1, Deficiency = 2 };

// The colour-vision test: the plates of "cvt_config.json", the answers of one run, the counts and
// the verdict. A plain copyable value without user interface.
class ColorVisionTest
{
public:
    ColorVisionTest();

    // Replaces the whole content from the file. True when at least one plate was loaded; else
    // *error (when given) says why and the test is empty. With checkImages, plates whose image
    // does not exist are skipped.
    bool loadConfig(const QString &path, QString *error, bool checkImages);

    int itemCount() const;
    const CvtItem &currentItem() const;
    int currentIndex() const;
    void next();
    void prev();

    bool isCorrect(int id, const QString &option) const;
    void setAnswer(int id, const QString &option);
    QString answerFor(int id) const;
    QString resultText(int id, const QString &option) const;
    int correctCount() const;
    int wrongCount() const;
    CvtVerdict verdict() const;
    QList<int> wrongItemIds() const;
    QList<int> wrongItemNumbers() const;
    QList<WrongPlateEntry> wrongEntries() const;
    QList<WrongPlateEntry> wrongEntriesForIds(const QList<int> &ids) const;
    void reset();

private:
    QList<CvtItem> items;
    QMap<int, int> indexById;
    QMap<int, QString> answers;
    int current = 0;
    double normalMinCorrectRatio = 0.8;
    CvtItem emptyItem;
};
