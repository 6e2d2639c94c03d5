// BtLinkWarmer's calls from the window's thread beside its own thread, which opens, watches and
// releases the link, run under ThreadSanitizer too. (Its holding, back-off and reopening are
// tst_bluetoothprinterservice's.)
#include "btlinkwarmer.h"
#include "ptypair.h"
#include "tempdeviceroot.h"

#include <QtTest>

class TestBtLinkWarmer : public QObject
{
    Q_OBJECT
private slots:
    void followsCallsBesideItsThread();
};

// Every call wakes the warmer's thread, which looks at the state the calls change while they go on;
// whatever it saw meanwhile, it ends holding the link when the last calls want it, and releases it
// when they no longer do.
void TestBtLinkWarmer::followsCallsBesideItsThread()
{
    TempDeviceRoot root;
    PtyPair pty;
    QVERIFY(root.isValid() && pty.isValid() && pty.linkAs(root, QStringLiteral("/dev/rfcomm0")));
    BtLinkWarmer::Timing timing;
    timing.pollMs = 1;
    timing.firstBackoffMs = 1;
    timing.maxBackoffMs = 1;
    BtLinkWarmer warmer(nullptr, QStringLiteral("/dev/rfcomm0"), timing);
    for (int i = 0; i < 500; ++i) {
        warmer.enable();
        warmer.pause();
        warmer.resume();
        warmer.disable();
    }

    warmer.enable();
    QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 20000);
    warmer.pause();
    QTRY_VERIFY_WITH_TIMEOUT(!warmer.isHolding(), 20000);
    QVERIFY(warmer.isPaused());
    warmer.resume();
    QTRY_VERIFY_WITH_TIMEOUT(warmer.isHolding(), 20000);
    warmer.disable();
    QTRY_VERIFY_WITH_TIMEOUT(!warmer.isHolding(), 20000);
}

QTEST_GUILESS_MAIN(TestBtLinkWarmer)
#include "tst_btlinkwarmer.moc"
