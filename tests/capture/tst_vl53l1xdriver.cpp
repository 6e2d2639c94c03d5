// The time-of-flight register driver against the simulated chip: the exact bytes it writes and
// how it decodes what the chip answers.
#include "i2cregisterbus.h"
#include "tofchipfixture.h"
#include "vl53l1xdriver.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Packs the low 16 bits of v high byte first, so be16(0x01CC) gives the bytes 0x01 0xCC; the
// expected register writes are compared as these byte strings, so a driver that sent the low byte
// first would fail every such check.
QByteArray be16(int v)
{
    const char b[] = { char((v >> 8) & 0xFF), char(v & 0xFF) };
    return QByteArray(b, 2);
}

// The same order for 32 bits: be32(55040), which is 0x0000D700, gives 0x00 0x00 0xD7 0x00.
QByteArray be32(quint32 v)
{
    const char b[] = { char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF) };
    return QByteArray(b, 4);
}

} // namespace

// QtTest calls init before and cleanup after each test function and data row, so every case starts
// with a new simulated chip and a freshly opened bus, and the transfer log a test inspects holds
// only that case's traffic.
class TestVl53l1xDriver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void timingBudgetWords_data();
    void timingBudgetWords();
    void distanceModeReencodesBudget_data();
    void distanceModeReencodesBudget();
    void distanceModeRefusals();
    void interMeasurementPeriod();
    void readBackValues();
    void resultDecoding_data();
    void resultDecoding();
    void dataReadyFollowsPolarity_data();
    void dataReadyFollowsPolarity();
    void initialiseWritesDefaultsThenOneMeasurement();
    void initialiseWaitIsBoundedAndStoppable();
    void busFailures();

private:
    std::unique_ptr<TofChipFixture> f;
};

void TestVl53l1xDriver::init()
{
    f = std::make_unique<TofChipFixture>();
    QVERIFY(f->valid);
    // The fixture's chip answers on bus 3 at address 0x29; busFailures shows that other buses and
    // addresses are refused.
    QCOMPARE(I2cRegisterBus::open(3, 0x29), 0);
    // The tests read what the chip logs through writesTo and transfers.
    f->chip->setLogging(true);
}

void TestVl53l1xDriver::cleanup()
{
    I2cRegisterBus::close();
    f.reset();
}

void TestVl53l1xDriver::timingBudgetWords_data()
{
    QTest::addColumn<int>("modeByte");
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("wordA");
    QTest::addColumn<int>("wordB");

    // Each row gives a mode byte, a budget in milliseconds and the two words the driver must write
    // for it, wordA to 0x005E and wordB to 0x0061; a status of 1 is a refusal, with -1 marking
    // words that are not checked.
    QTest::newRow("short 15") << 0x14 << 15 << 0 << 0x001D << 0x0027;
    QTest::newRow("short 33") << 0x14 << 33 << 0 << 0x00D6 << 0x006E;
    QTest::newRow("short 100") << 0x14 << 100 << 0 << 0x02E1 << 0x0388;
    QTest::newRow("short 500") << 0x14 << 500 << 0 << 0x0591 << 0x05C1;
    QTest::newRow("long 20") << 0x0A << 20 << 0 << 0x001E << 0x0022;
    QTest::newRow("long 100") << 0x0A << 100 << 0 << 0x01CC << 0x01EA;
    QTest::newRow("long 200") << 0x0A << 200 << 0 << 0x02D9 << 0x02F8;
    // 15 ms is accepted under 0x14 but refused under 0x0A, so each mode has its own table; 42 ms
    // is in neither.
    QTest::newRow("long 15 not allowed") << 0x0A << 15 << 1 << -1 << -1;
    QTest::newRow("budget not in table") << 0x14 << 42 << 1 << -1 << -1;
    QTest::newRow("unknown mode") << 0x33 << 100 << 1 << -1 << -1;
}

void TestVl53l1xDriver::timingBudgetWords()
{
    QFETCH(int, modeByte);
    QFETCH(int, ms);
    QFETCH(int, status);
    QFETCH(int, wordA);
    QFETCH(int, wordB);

    // The driver reads the mode byte from the chip to pick its table, so it is set before the
    // call.
    f->chip->poke(0x004B, quint8(modeByte));
    QCOMPARE(Vl53l1xDriver::applyTimingBudget(quint16(ms)), status);
    // A refused budget writes neither word, leaving the old budget in place.
    if (status != 0) {
        QVERIFY(f->chip->writesTo(0x005E).isEmpty());
        QVERIFY(f->chip->writesTo(0x0061).isEmpty());
        return;
    }
    QCOMPARE(f->chip->writesTo(0x005E), QList<QByteArray> { be16(wordA) });
    QCOMPARE(f->chip->writesTo(0x0061), QList<QByteArray> { be16(wordB) });
    quint16 back = 0;
    // Reading back decodes the words just written to the same milliseconds, so the table works
    // both ways.
    QCOMPARE(Vl53l1xDriver::readTimingBudget(back), 0);
    QCOMPARE(int(back), ms);
}

void TestVl53l1xDriver::distanceModeReencodesBudget_data()
{
    QTest::addColumn<int>("fromModeByte");
    QTest::addColumn<int>("fromBudgetWord");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QPair<int, QByteArray>>>("writes");

    using W = QList<QPair<int, QByteArray>>;
    // Switching from short to long rewrites seven registers in a fixed order, then re-encodes the
    // budget: 0x02E1 is 100 ms in the short table, and 0x01CC and 0x01EA are the long table's
    // words for 100 ms, as in the "long 100" row above.
    QTest::newRow("short 100 ms to long")
        << 0x14 << 0x02E1 << 2 << W { { 0x004B, QByteArray("\x0A", 1) }, { 0x0060, QByteArray("\x0F", 1) },
                                      { 0x0063, QByteArray("\x0D", 1) }, { 0x0069, QByteArray("\xB8", 1) },
                                      { 0x0078, be16(0x0F0D) },          { 0x007A, be16(0x0E0E) },
                                      { 0x005E, be16(0x01CC) },          { 0x0061, be16(0x01EA) } };
    // The reverse: the word 0x00AD, read under the long mode byte, is taken as 50 ms, and the
    // short mode's two words for 50 ms close the sequence.
    QTest::newRow("long 50 ms to short")
        << 0x0A << 0x00AD << 1 << W { { 0x004B, QByteArray("\x14", 1) }, { 0x0060, QByteArray("\x07", 1) },
                                      { 0x0063, QByteArray("\x05", 1) }, { 0x0069, QByteArray("\x38", 1) },
                                      { 0x0078, be16(0x0705) },          { 0x007A, be16(0x0606) },
                                      { 0x005E, be16(0x01AE) },          { 0x0061, be16(0x01E8) } };
}

void TestVl53l1xDriver::distanceModeReencodesBudget()
{
    QFETCH(int, fromModeByte);
    QFETCH(int, fromBudgetWord);
    QFETCH(int, mode);
    using W = QList<QPair<int, QByteArray>>;
    QFETCH(W, writes);

    // Both the old mode byte and the old budget word are preset, since the driver reads both
    // before it writes anything.
    f->chip->poke(0x004B, quint8(fromModeByte));
    f->chip->poke16(0x005E, quint16(fromBudgetWord));
    QCOMPARE(Vl53l1xDriver::selectDistanceMode(quint16(mode)), 0);

    W seen;
    // Reads are dropped from the comparison; only the writes and their order count.
    for (const SimulatedTofChip::Transfer &t : f->chip->transfers()) {
        if (t.write)
            seen.append({ t.index, t.data });
    }
    // The mode registers are written before the budget words, and no other register is touched.
    QCOMPARE(seen, writes);
    quint16 back = 0;
    QCOMPARE(Vl53l1xDriver::readDistanceMode(back), 0);
    QCOMPARE(int(back), mode);
}

void TestVl53l1xDriver::distanceModeRefusals()
{
    f->chip->poke(0x004B, 0x14);
    f->chip->poke16(0x005E, 0x02E1);
    // Modes 3 and 0 lie outside the accepted 1 and 2, and both give 1.
    QCOMPARE(Vl53l1xDriver::selectDistanceMode(3), 1);
    QCOMPARE(Vl53l1xDriver::selectDistanceMode(0), 1);
    // A budget word outside the table cannot be carried over: nothing is written.
    f->chip->poke16(0x005E, 0x1234);
    QCOMPARE(Vl53l1xDriver::selectDistanceMode(2), 1);
    // The check runs over the whole log: none of the three refused calls wrote anything, and a
    // failure prints the register index.
    for (const SimulatedTofChip::Transfer &t : f->chip->transfers())
        QVERIFY2(!t.write, qPrintable(QString::number(t.index, 16)));
    quint16 mode = 9;
    // An unknown mode byte is no error: the read succeeds and reports mode 0.
    f->chip->poke(0x004B, 0x77);
    QCOMPARE(Vl53l1xDriver::readDistanceMode(mode), 0);
    QCOMPARE(int(mode), 0);
}

void TestVl53l1xDriver::interMeasurementPeriod()
{
    // Only the low 10 bits of the oscillator word count: 0xFE00 is a clock count of 0x200.
    f->chip->poke16(0x00DE, 0xFE00);
    QCOMPARE(Vl53l1xDriver::applyInterMeasurementPeriod(100), 0);
    // 100 x 512 x 1.075 = 55040
    QCOMPARE(f->chip->writesTo(0x006C), QList<QByteArray> { be32(55040) });
    quint16 ms = 0;
    // The 100.9 of the read-back is cut to 100, not rounded up.
    QCOMPARE(Vl53l1xDriver::readInterMeasurementPeriod(ms), 0);
    // Read back with 1.065: 55040 / 545.28 = 100.9
    QCOMPARE(int(ms), 100);
}

void TestVl53l1xDriver::readBackValues()
{
    quint16 id = 0;
    // The identifier the simulated chip reports.
    QCOMPARE(Vl53l1xDriver::readSensorId(id), 0);
    QCOMPARE(int(id), 0xEACC);

    // Both polarity values are written and read back, so neither is a fixed answer.
    QCOMPARE(Vl53l1xDriver::setInterruptPolarity(0), 0);
    quint8 polarity = 9;
    QCOMPARE(Vl53l1xDriver::readInterruptPolarity(polarity), 0);
    QCOMPARE(int(polarity), 0);
    QCOMPARE(Vl53l1xDriver::setInterruptPolarity(1), 0);
    QCOMPARE(Vl53l1xDriver::readInterruptPolarity(polarity), 0);
    QCOMPARE(int(polarity), 1);

    // A 4 by 8 region reads back as set, with the centre byte at 0x88.
    QCOMPARE(Vl53l1xDriver::setRoi(4, 8), 0);
    quint16 x = 0, y = 0;
    QCOMPARE(Vl53l1xDriver::readRoiSize(x, y), 0);
    QCOMPARE(int(x), 4);
    QCOMPARE(int(y), 8);
    quint8 centre = 0;
    QCOMPARE(Vl53l1xDriver::readRoiCentre(centre), 0);
    QCOMPARE(int(centre), 0x88);
    // A width of 20 reads back as 16, and the centre byte changes to 199.
    QCOMPARE(Vl53l1xDriver::setRoi(20, 4), 0);
    QCOMPARE(Vl53l1xDriver::readRoiSize(x, y), 0);
    QCOMPARE(int(x), 16);
    QCOMPARE(Vl53l1xDriver::readRoiCentre(centre), 0);
    QCOMPARE(int(centre), 199);

    QCOMPARE(Vl53l1xDriver::setCrosstalk(1000), 0);
    // A crosstalk of 1000 is written as the word 512 and reads back as 1000, so encoding and
    // decoding agree for this value.
    QCOMPARE(f->chip->writesTo(0x0016), QList<QByteArray> { be16(512) });
    quint16 xtalk = 0;
    QCOMPARE(Vl53l1xDriver::readCrosstalk(xtalk), 0);
    QCOMPARE(int(xtalk), 1000);

    // 0x97 has bits set both where the driver writes and where it must keep the old value;
    // afterwards the byte is 0xD3: the 0x90 of the old value stays, the window 3 fills the low
    // bits and the last argument 1 sets 0x40.
    f->chip->poke(0x0046, 0x97);
    QCOMPARE(Vl53l1xDriver::setDistanceThreshold(100, 300, 3, 1), 0);
    QCOMPARE(int(f->chip->reg(0x0046)), 0x90 | 0x03 | 0x40);
    quint16 low = 0, high = 0;
    QCOMPARE(Vl53l1xDriver::readThresholdLow(low), 0);
    QCOMPARE(Vl53l1xDriver::readThresholdHigh(high), 0);
    QCOMPARE(int(low), 100);
    QCOMPARE(int(high), 300);

    // Offset: 11 bits above bit 1, values of 1025 and more are negative.
    f->chip->poke16(0x001E, quint16(2000 << 2));
    qint16 offset = 0;
    QCOMPARE(Vl53l1xDriver::readOffset(offset), 0);
    // 2000 << 2 puts 8000 in the word; shifted back, 2000 is over 1024 and reads as 2000 - 2048 =
    // -48.
    QCOMPARE(int(offset), -48);
    f->chip->poke16(0x001E, quint16(12 << 2));
    QCOMPARE(Vl53l1xDriver::readOffset(offset), 0);
    QCOMPARE(int(offset), 12);
}

void TestVl53l1xDriver::resultDecoding_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("status");
    QTest::newRow("9 is a valid range") << 9 << 0;
    // The rows pin the translation of raw statuses; 2 is outside it and becomes 255, while 25 is
    // passed through.
    QTest::newRow("5 reads as 4") << 5 << 4;
    QTest::newRow("3 reads as 5") << 3 << 5;
    QTest::newRow("23 reads as 12") << 23 << 12;
    QTest::newRow("2 is unknown") << 2 << 255;
    QTest::newRow("25 stays") << 25 << 25;
}

void TestVl53l1xDriver::resultDecoding()
{
    QFETCH(int, raw);
    QFETCH(int, status);

    // A delay of 0 makes the measurement ready at once, so the test does not wait.
    f->chip->setMeasurementDelayMs(0);
    f->chip->setDistanceMm(1234);
    f->chip->setRawRangeStatus(raw);
    QCOMPARE(Vl53l1xDriver::startRanging(), 0);
    quint8 ready = 0;
    QCOMPARE(Vl53l1xDriver::isDataReady(ready), 0);
    QCOMPARE(int(ready), 1);

    MeasurementResult m;
    QCOMPARE(Vl53l1xDriver::readMeasurement(m), 0);
    // The status is translated, while distance and rates pass through.
    QCOMPARE(int(m.status), status);
    QCOMPARE(int(m.distanceMm), 1234);
    // The chip keeps rates in units of 8: ambient 40 and signal 2000 come back whole.
    QCOMPARE(int(m.ambientRate), 40);
    QCOMPARE(int(m.signalPerSpad), 2000);
    QCOMPARE(int(m.spadCount), 0x40);

    quint8 single = 0;
    QCOMPARE(Vl53l1xDriver::readRangeStatus(single), 0);
    // The single-status read agrees with the full measurement up to 23; above it, readRangeStatus
    // gives 255 while readMeasurement keeps the raw 25.
    QCOMPARE(int(single), raw > 23 ? 255 : status);
    quint16 mm = 0;
    QCOMPARE(Vl53l1xDriver::readDistance(mm), 0);
    QCOMPARE(int(mm), 1234);

    QCOMPARE(Vl53l1xDriver::clearInterrupt(), 0);
    // Clearing the interrupt is one write of 0x01 to 0x0086.
    QCOMPARE(f->chip->writesTo(0x0086), QList<QByteArray> { QByteArray("\x01", 1) });
}

void TestVl53l1xDriver::dataReadyFollowsPolarity_data()
{
    QTest::addColumn<int>("hvMux");
    QTest::addColumn<int>("expectedPolarity");
    // Bit 4 of the byte at 0x0030 decides: clear in 0x01 gives polarity 1, set in 0x11 gives 0.
    QTest::newRow("bit 4 clear: active high") << 0x01 << 1;
    QTest::newRow("bit 4 set: active low") << 0x11 << 0;
}

void TestVl53l1xDriver::dataReadyFollowsPolarity()
{
    QFETCH(int, hvMux);
    QFETCH(int, expectedPolarity);

    f->chip->poke(0x0030, quint8(hvMux));
    quint8 polarity = 9;
    QCOMPARE(Vl53l1xDriver::readInterruptPolarity(polarity), 0);
    QCOMPARE(int(polarity), expectedPolarity);

    // With the chip never ready, isDataReady still returns 0 and reports not ready.
    f->chip->setNeverReady(true);
    QCOMPARE(Vl53l1xDriver::startRanging(), 0);
    quint8 ready = 9;
    QCOMPARE(Vl53l1xDriver::isDataReady(ready), 0);
    QCOMPARE(int(ready), 0);
    // The raw status bit sits at the inactive level.
    QCOMPARE(int(f->chip->transfers().last().data.at(0) & 1), 1 - expectedPolarity);

    // Once ready, the flag reads 1 for both polarities while the raw bit takes the active level,
    // so isDataReady compares the bit with the polarity instead of reporting it as it is.
    f->chip->setNeverReady(false);
    f->chip->setMeasurementDelayMs(0);
    QCOMPARE(Vl53l1xDriver::isDataReady(ready), 0);
    QCOMPARE(int(ready), 1);
    QCOMPARE(int(f->chip->transfers().last().data.at(0) & 1), expectedPolarity);
}

void TestVl53l1xDriver::initialiseWritesDefaultsThenOneMeasurement()
{
    f->chip->setMeasurementDelayMs(0);
    QCOMPARE(Vl53l1xDriver::initialiseSensor(), 0);

    QList<SimulatedTofChip::Transfer> writes;
    for (const SimulatedTofChip::Transfer &t : f->chip->transfers()) {
        if (t.write)
            writes.append(t);
    }
    // 91 one-byte writes run in order from 0x002D to 0x0087 (0x2D + 90), and five more follow.
    QCOMPARE(writes.size(), 91 + 5);
    for (int i = 0; i < 91; ++i) {
        QCOMPARE(int(writes.at(i).index), 0x002D + i);
        QCOMPARE(writes.at(i).data.size(), 1);
    }
    // Spot checks at offsets 3, 50 and 88 of the default block.
    QCOMPARE(writes.at(0x30 - 0x2D).data, QByteArray("\x01", 1));
    QCOMPARE(writes.at(0x5F - 0x2D).data, QByteArray("\xCC", 1));
    QCOMPARE(writes.at(0x85 - 0x2D).data, QByteArray("\x01", 1));
    // The five writes after the block, in order; 0x0087 is written twice, 0x40 and then 0x00, with
    // 0x0086 between.
    const QList<QPair<int, QByteArray>> tail { { 0x0087, QByteArray("\x40", 1) },
                                               { 0x0086, QByteArray("\x01", 1) },
                                               { 0x0087, QByteArray("\x00", 1) },
                                               { 0x0008, QByteArray("\x09", 1) },
                                               { 0x000B, QByteArray("\x00", 1) } };
    for (int i = 0; i < tail.size(); ++i) {
        QCOMPARE(int(writes.at(91 + i).index), tail.at(i).first);
        QCOMPARE(writes.at(91 + i).data, tail.at(i).second);
    }
    // Ranging is off when the call returns.
    QVERIFY(!f->chip->isRanging());
}

void TestVl53l1xDriver::initialiseWaitIsBoundedAndStoppable()
{
    f->chip->setNeverReady(true);
    // A chip that never becomes ready makes the wait reach its bound of 30 and fail, and ranging
    // is still turned off.
    QVERIFY(Vl53l1xDriver::initialiseSensor(nullptr, 30) != 0);
    QVERIFY(!f->chip->isRanging());

    // A stop request ends the wait however long its bound.
    std::atomic<bool> stop { true };
    QElapsedTimer timer;
    timer.start();
    // With stop already set, the call fails well inside a minute although its bound is 600000.
    QVERIFY(Vl53l1xDriver::initialiseSensor(&stop, 600000) != 0);
    QVERIFY(timer.elapsed() < 60000);
    // The temperature update's wait obeys the same stop flag.
    QVERIFY(Vl53l1xDriver::startTemperatureUpdate(&stop, 600000) != 0);
}

void TestVl53l1xDriver::busFailures()
{
    // Closing an open bus gives 0, closing it again -1, and a read on the closed bus fails with
    // -1.
    QCOMPARE(I2cRegisterBus::close(), 0);
    QCOMPARE(I2cRegisterBus::close(), -1);
    quint8 value = 0;
    QCOMPARE(I2cRegisterBus::readByte(0x00E5, value), -1);

    // No chip answers address 0x30.
    QCOMPARE(I2cRegisterBus::open(3, 0x30), -1);
    QVERIFY(!I2cRegisterBus::isOpen());
    // No bus 4 at all.
    QCOMPARE(I2cRegisterBus::open(4, 0x29), -1);

    QCOMPARE(I2cRegisterBus::open(3, 0x29), 0);
    f->chip->setFailing(true);
    // With the chip failing, single-byte writes and reads both return -1.
    QCOMPARE(I2cRegisterBus::writeByte(0x0087, 0x40), -1);
    QCOMPARE(I2cRegisterBus::readByte(0x00E5, value), -1);
    quint8 state = 0;
    // readBootState reports the failure as a nonzero code; selectDistanceMode returns 1, the same
    // code as a refusal.
    QVERIFY(Vl53l1xDriver::readBootState(state) != 0);
    QCOMPARE(Vl53l1xDriver::selectDistanceMode(1), 1);
    f->chip->setFailing(false);
    // Clearing the failure restores the bus without reopening it, and the boot state reads
    // nonzero.
    QCOMPARE(Vl53l1xDriver::readBootState(state), 0);
    QVERIFY(state != 0);

    // Transfers beyond the 8-bit length are refused before they reach the bus.
    QByteArray big(254, 0);
    QCOMPARE(I2cRegisterBus::write(0x0100, reinterpret_cast<const quint8 *>(big.constData()), 254), -1);
}

QTEST_GUILESS_MAIN(TestVl53l1xDriver)
#include "tst_vl53l1xdriver.moc"
