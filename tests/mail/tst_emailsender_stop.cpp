// The mail service's stop, which the GUI thread calls as the program ends, beside the mail thread's
// render of a report, run under ThreadSanitizer: the mail thread is a thread of the test's own here,
// whose hand-overs the sanitizer follows (a QThread's are made inside Qt).
#include "pdfreportgenerator.h"
#include "seenthreads.h"
#include "senderfixture.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <vector>

class TestEmailSenderStop : public QObject
{
    Q_OBJECT
private slots:
    void stopBesideTheRenderOfAReport();
};

// The stop comes as the render begins and runs free beside its first steps, each of which asks
// whether the service has stopped. The render waits for the stop's return only before its layout,
// so that it ends there at the latest, and no mail goes; the worker goes once the stop has returned.
void TestEmailSenderStop::stopBesideTheRenderOfAReport()
{
    using Step = PdfReportGenerator::Step;
    Semaphore rendering;
    Semaphore stopReturned;
    std::vector<Step> steps;
    PdfReportGenerator::setStepHook([&](Step step) {
        steps.push_back(step);
        if (step == Step::Fonts)
            rendering.release();
        else if (step == Step::Layout && stopReturned.tryAcquire(1, 60000))
            stopReturned.release();
    });
    const auto unhook = qScopeGuard([&] {
        stopReturned.release();
        PdfReportGenerator::setStepHook({});
    });

    EmailSenderWorker *service = nullptr;
    std::atomic<int> accountsAsked { 0 };
    std::vector<std::pair<bool, QString>> finished;
    {
        Worker mailThread([&] {
            EmailSenderWorker worker;
            worker.setAccountFunction([&] {
                ++accountsAsked;
                SmtpConfig account;
                account.host = QStringLiteral("127.0.0.1");
                account.port = 1;
                return account;
            });
            connect(&worker, &EmailSenderWorker::sendFinished,
                    [&](bool ok, const QString &message) { finished.emplace_back(ok, message); });
            service = &worker;
            worker.sendReportMail(sampleRecord(), QStringLiteral("a@example.org"), false);
            // The call that stop() posted to this thread goes with the worker, once made.
            stopReturned.tryAcquire(1, 60000);
        });
        QVERIFY(rendering.tryAcquire(1, 60000));
        service->stop();
        stopReturned.release();
        QVERIFY(mailThread.wait(60000));
    }

    QCOMPARE(finished.size(), size_t(1));
    QCOMPARE(finished.at(0), std::make_pair(false, QStringLiteral("Failed to generate PDF report")));
    QCOMPARE(accountsAsked.load(), 0);
    const std::vector<Step> allSteps { Step::Fonts, Step::Screenshot, Step::Html, Step::Layout };
    QVERIFY(!steps.empty() && steps.size() <= allSteps.size());
    QVERIFY(std::equal(steps.begin(), steps.end(), allSteps.begin()));
}

QTEST_MAIN(TestEmailSenderStop)
#include "tst_emailsender_stop.moc"
