// Feeds arbitrary bytes to the three vision-test configuration loaders as a configuration file,
// then runs what loaded. It must never crash or hang, and:
// - a colour-vision test that loaded has plates with unique ids, whose right answer is one of
//   their options and has a result text;
// - an acuity or Mars engine that loaded has sorted levels of drawable sizes and a bounded block
//   of targets, and a run of answers ends with results that are zero below the scale.
#include "acuityengine.h"
#include "colorvisiontest.h"
#include "engineconfig.h"
#include "marsengine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkResult(const EyeResult &result)
{
    if (result.below)
        check(result.primary == 0.0 && result.secondary == 0.0);
}

// Answers a run with responses taken from the input, right or wrong; a bounded number of answers.
template<typename Engine> void run(Engine &engine, const QByteArray &bytes, int wrongAnswer)
{
    engine.reset();
    check(engine.targets.size() == qMax(engine.optotypes_per_level, 0));
    check(engine.targets.size() <= kMaxOptotypesPerLevel);
    for (int i = 0; i < 3000 && !engine.finished; ++i) {
        const bool right = bytes.isEmpty() || (bytes.at(i % bytes.size()) >> (i % 7)) & 1;
        engine.answer(right ? engine.currentTarget() : wrongAnswer);
        check(engine.levelIndex >= 0 && engine.levelIndex < engine.levels.size());
    }
    checkResult(engine.eyeResult(0));
    checkResult(engine.eyeResult(1));
}

// Qt 5.15's JSON parser leaks the value that a repeated key replaces ({"o":[""],"o":""}). The
// loaders keep nothing but values, so their allocations are left out of the leak check.
template<typename Load> bool loadWithoutLeakCheck(Load load)
{
    __lsan_disable();
    const bool loaded = load();
    __lsan_enable();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("config.json"));
    static const bool images = QDir(dir.path()).mkpath(QStringLiteral("plates"))
        && QFile(dir.filePath(QStringLiteral("plates/a.png"))).open(QIODevice::WriteOnly);
    (void)images;

    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }

    for (const bool checkImages : { false, true }) {
        ColorVisionTest test;
        QString error;
        const bool loaded = loadWithoutLeakCheck([&] { return test.loadConfig(path, &error, checkImages); });
        check(loaded == (test.itemCount() > 0));
        check(loaded || !error.isEmpty());
        QSet<int> ids;
        for (int i = 0; i < test.itemCount(); ++i, test.next()) {
            const CvtItem &item = test.currentItem();
            check(!ids.contains(item.id));
            ids << item.id;
            check(item.options.contains(item.correctAnswer));
            check(item.results.contains(item.correctAnswer));
            test.setAnswer(item.id, i % 2 ? item.correctAnswer : QString());
        }
        check(test.correctCount() + test.wrongCount() == test.itemCount());
        check(test.wrongEntries().size() == test.wrongCount());
        (void)test.verdict();
    }

    AcuityEngine acuity;
    QString error;
    if (loadWithoutLeakCheck([&] { return acuity.loadConfig(path, &error); })) {
        for (int i = 0; i < acuity.levels.size(); ++i) {
            check(qAbs(acuity.levels.at(i).heightPx) <= kMaxOptotypePx);
            check(i == 0 || acuity.levels.at(i - 1).decimal <= acuity.levels.at(i).decimal);
        }
        run(acuity, bytes, int(AcuityDirection::CannotSee));
    } else {
        check(!error.isEmpty());
    }

    MarsEngine mars;
    if (loadWithoutLeakCheck([&] { return mars.loadConfig(path, &error); })) {
        check(qAbs(mars.digitPx) <= kMaxOptotypePx && !mars.digits.isEmpty());
        for (int i = 1; i < mars.levels.size(); ++i)
            check(mars.levels.at(i - 1).logcs <= mars.levels.at(i).logcs);
        run(mars, bytes, -1);
        for (const int target : mars.targets)
            check(target >= 0 && target <= 9);
    } else {
        check(!error.isEmpty());
    }
    return 0;
}
