/*
 * Loads the colour-vision plates from a JSON config and scores one run's answers against them.
 * loadConfig fills items in file order and fills indexById, which maps each id to its position in
 * items. Every id-based query goes through that map. answers holds at most one option per loaded
 * id, and current is the shown position that next and prev move within items. reset clears only
 * the run.
 */
#include "colorvisiontest.h"

#include "visiontestslog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void setConfigError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

ColorVisionTest::ColorVisionTest()
{
    // Returned by currentItem when current points at no plate; its id of -1 tells callers there is
    // nothing to show.
    emptyItem.id = -1;
}

bool ColorVisionTest::loadConfig(const QString &path, QString *error, bool checkImages)
{
    // Everything is cleared first, so a failed load leaves an empty test with the default ratio of
    // 0.8 instead of the old plates.
    items.clear();
    indexById.clear();
    answers.clear();
    current = 0;
    normalMinCorrectRatio = 0.8;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setConfigError(error, QStringLiteral("cannot open config: %1").arg(path));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        setConfigError(error, QStringLiteral("config JSON parse failed"));
        return false;
    }
    const QDir configDir(QFileInfo(path).absolutePath());
    const QJsonObject root = document.object();

    // The ratio is optional: a missing judgment object or a value that is not a number keeps 0.8.
    const QJsonValue ratio
        = root.value(QStringLiteral("judgment")).toObject().value(QStringLiteral("normal_min_correct_ratio"));
    if (ratio.isDouble())
        normalMinCorrectRatio = ratio.toDouble();

    const QJsonObject imageBase = root.value(QStringLiteral("image_base_path")).toObject();
    const QJsonArray list = root.value(QStringLiteral("test_items")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            continue;
        const QJsonObject element = list.at(i).toObject();
        // A plate needs a numeric id, an options array and a results object; any other entry is
        // skipped with a debug line, not an error.
        if (!element.value(QStringLiteral("id")).isDouble()
            || !element.value(QStringLiteral("options")).isArray()
            || !element.value(QStringLiteral("results")).isObject()) {
            qCDebug(lcVisionTests) << "cvt: skip item (missing id/options/results) at index" << i;
            continue;
        }
        CvtItem item;
        item.id = element.value(QStringLiteral("id")).toInt();
        item.type = element.value(QStringLiteral("type")).toString();
        item.question = element.value(QStringLiteral("question")).toString();
        item.correctAnswer = element.value(QStringLiteral("correct_answer")).toString();
        // Options that are not strings are dropped, so an array holding only numbers leaves the
        // list empty and the next check skips the plate.
        for (const QJsonValue option : element.value(QStringLiteral("options")).toArray()) {
            if (option.isString())
                item.options << option.toString();
        }
        if (!item.options.contains(item.correctAnswer)) {
            qCDebug(lcVisionTests) << "cvt: skip item" << item.id << "correct_answer not in options";
            continue;
        }
        const QJsonObject results = element.value(QStringLiteral("results")).toObject();
        bool complete = true;
        // Every kept option needs a string in results under that exact option text; one gap drops
        // the whole plate.
        for (const QString &option : qAsConst(item.options)) {
            const QJsonValue text = results.value(option);
            if (!text.isString()) {
                complete = false;
                break;
            }
            item.results.insert(option, text.toString());
        }
        if (!complete) {
            qCDebug(lcVisionTests) << "cvt: skip item" << item.id << "results missing option text";
            continue;
        }
        const QString base = imageBase.value(item.type).toString();
        const QString name = element.value(QStringLiteral("image")).toString();
        // The folder is looked up by the plate's type in image_base_path: with type "figure", base
        // "img/fig" and image "3.png", the path is img/fig/3.png beside the config file; without a
        // base the name alone is used.
        item.imagePath = configDir.absoluteFilePath(base.isEmpty() ? name : base + QLatin1Char('/') + name);
        if (checkImages && !QFileInfo::exists(item.imagePath)) {
            qCDebug(lcVisionTests) << "cvt: skip item" << item.id << "image missing:" << item.imagePath;
            continue;
        }
        // The duplicate check comes last, so the first plate with an id that passed every other
        // check is kept and later ones are dropped.
        if (indexById.contains(item.id)) {
            qCDebug(lcVisionTests) << "cvt: skip duplicate id" << item.id;
            continue;
        }
        indexById.insert(item.id, items.size());
        items << item;
    }
    if (items.isEmpty()) {
        setConfigError(error, QStringLiteral("no valid test items"));
        return false;
    }
    return true;
}

int ColorVisionTest::itemCount() const
{
    return items.size();
}

const CvtItem &ColorVisionTest::currentItem() const
{
    if (current < 0 || current >= items.size())
        return emptyItem;
    return items.at(current);
}

int ColorVisionTest::currentIndex() const
{
    return current;
}

void ColorVisionTest::next()
{
    // Stops at the last plate; with no plates size() - 1 is -1, so current stays 0.
    if (current < items.size() - 1)
        ++current;
}

void ColorVisionTest::prev()
{
    if (current > 0)
        --current;
}

bool ColorVisionTest::isCorrect(int id, const QString &option) const
{
    const auto at = indexById.constFind(id);
    return at != indexById.cend() && items.at(*at).correctAnswer == option;
}

void ColorVisionTest::setAnswer(int id, const QString &option)
{
    // Answers to unknown ids are ignored, and a second answer for the same id replaces the first,
    // so answers never holds more entries than there are plates.
    if (indexById.contains(id))
        answers.insert(id, option);
}

QString ColorVisionTest::answerFor(int id) const
{
    return answers.value(id);
}

QString ColorVisionTest::resultText(int id, const QString &option) const
{
    const auto at = indexById.constFind(id);
    if (at == indexById.cend())
        return QString();
    return items.at(*at).results.value(option);
}

int ColorVisionTest::correctCount() const
{
    int count = 0;
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        if (isCorrect(it.key(), it.value()))
            ++count;
    }
    return count;
}

int ColorVisionTest::wrongCount() const
{
    // Only answered plates count: 10 plates with 6 answers, 4 of them right, give 2 wrong, not 6.
    return answers.size() - correctCount();
}

CvtVerdict ColorVisionTest::verdict() const
{
    const int answered = answers.size();
    if (answered == 0)
        return NotAnswered;
    // With 10 answers and 8 right the ratio is 0.8, which meets the default threshold and gives
    // Normal; 7 right gives Deficiency.
    const double ratio = double(correctCount()) / double(answered);
    return ratio >= normalMinCorrectRatio ? Normal : Deficiency;
}

QList<int> ColorVisionTest::wrongItemIds() const
{
    QList<int> ids;
    for (const CvtItem &item : items) {
        const auto at = answers.constFind(item.id);
        if (at != answers.cend() && !isCorrect(item.id, *at))
            ids << item.id;
    }
    return ids;
}

QList<int> ColorVisionTest::wrongItemNumbers() const
{
    QList<int> numbers;
    for (const int id : wrongItemIds())
        numbers << indexById.value(id) + 1;
    return numbers;
}

QList<WrongPlateEntry> ColorVisionTest::wrongEntries() const
{
    return wrongEntriesForIds(wrongItemIds());
}

QList<WrongPlateEntry> ColorVisionTest::wrongEntriesForIds(const QList<int> &ids) const
{
    QList<WrongPlateEntry> entries;
    for (const int id : ids) {
        const auto at = indexById.constFind(id);
        if (at != indexById.cend())
            entries << WrongPlateEntry { *at + 1, id, items.at(*at).imagePath };
    }
    return entries;
}

void ColorVisionTest::reset()
{
    answers.clear();
    current = 0;
}
