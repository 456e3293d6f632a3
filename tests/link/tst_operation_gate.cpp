// The gate that admits one operation at a time, driven by requests that ask for more
// requests while they run, as handlers do from inside their waits.
#include "link/operation_gate.h"

#include <QMap>
#include <QStringList>
#include <QTest>

#include <stdexcept>

using namespace evalq74::link;

class TestOperationGate : public QObject {
    Q_OBJECT

private slots:
    void heldRequestsRunAfterInOrder_data();
    void heldRequestsRunAfterInOrder();
    void heldQueueStaysBounded();
    void throwingRequestLeavesTheGateOpen();
    void keptOperationHoldsUntilReleased();
};

void TestOperationGate::heldRequestsRunAfterInOrder_data()
{
    // "X>Y": the first time X runs, it asks for Y. Keys are single letters; A is asked first.
    QTest::addColumn<QStringList>("asks");
    QTest::addColumn<QString>("ran");

    QTest::newRow("nothing asked: runs at once") << QStringList{} << "A";
    QTest::newRow("two asked inside: after it, in order") << QStringList{"A>B", "A>C"} << "ABC";
    QTest::newRow("the same asked twice inside: once") << QStringList{"A>B", "A>B"} << "AB";
    QTest::newRow("the running one asked again: once more") << QStringList{"A>A"} << "AA";
    QTest::newRow("asked by a held one: after those held before") << QStringList{"A>B", "A>C", "B>D"} << "ABCD";
    QTest::newRow("a held one asks itself again") << QStringList{"A>B", "B>B"} << "ABB";
}

void TestOperationGate::heldRequestsRunAfterInOrder()
{
    QFETCH(QStringList, asks);
    QFETCH(QString, ran);

    OperationGate gate;
    QString order;
    QStringList busyWrong;
    QMap<QChar, QStringList> pending;
    for (const QString &ask : asks)
        pending[ask.front()] << ask.back();
    // One key object per letter, so "the same request" is the same key.
    static const QString letters = QStringLiteral("ABCD");

    std::function<void(QChar)> request = [&](QChar key) {
        gate.Run(&letters.constData()[letters.indexOf(key)], [&, key] {
            if (!gate.Busy())
                busyWrong << key;
            order += key;
            for (const QString &next : pending.take(key))
                request(next.front());
        });
    };
    request(QLatin1Char('A'));

    QCOMPARE(order, ran);
    QCOMPARE(busyWrong, QStringList{});
    QVERIFY(!gate.Busy());
    QCOMPARE(gate.HeldCount(), std::size_t{0});
}

void TestOperationGate::heldQueueStaysBounded()
{
    OperationGate gate;
    int a = 0, b = 0, runsOfB = 0;
    bool ranNow = false;
    const bool first = gate.Run(&a, [&] {
        // A key held down: the same request, many times, while one runs.
        for (int i = 0; i < 1000; ++i)
            ranNow = ranNow || gate.Run(&b, [&] { ++runsOfB; });
        QCOMPARE(gate.HeldCount(), std::size_t{1});
    });
    QVERIFY(first);
    QVERIFY(!ranNow);
    QCOMPARE(runsOfB, 1);
}

void TestOperationGate::throwingRequestLeavesTheGateOpen()
{
    OperationGate gate;
    int a = 0, b = 0, c = 0;
    QString order;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, gate.Run(&a, [&] {
        gate.Run(&b, [&] { order += 'B'; });
        throw std::runtime_error("broke the rule");
    }));
    QVERIFY(!gate.Busy());
    // The held request is not lost: it runs after the next admitted one.
    QVERIFY(gate.Run(&c, [&] { order += 'C'; }));
    QCOMPARE(order, QStringLiteral("CB"));
}

// An operation that goes on past its request (a sweep over many turns of the event loop) holds
// what comes meanwhile, also a held request's own successors, until it is released.
void TestOperationGate::keptOperationHoldsUntilReleased()
{
    OperationGate gate;
    int sweep = 0, get = 0, set = 0, close = 0;
    QString order;
    QVERIFY(gate.Run(&sweep, [&] {
        gate.Run(&get, [&] { order += 'G'; });
        gate.KeepBusy();
        order += 'S';
    }));
    // Asked for after the request returned: still held.
    QVERIFY(!gate.Run(&set, [&] { order += 'T'; }));
    QVERIFY(gate.Busy());
    QCOMPARE(order, QStringLiteral("S"));
    gate.Release();
    QCOMPARE(order, QStringLiteral("SGT"));
    QVERIFY(!gate.Busy());
    QCOMPARE(gate.HeldCount(), std::size_t{0});

    // A held request that keeps the gate leaves the ones behind it held.
    QVERIFY(gate.Run(&get, [&] {
        gate.Run(&sweep, [&] { order += 'K'; gate.KeepBusy(); });
        gate.Run(&close, [&] { order += 'C'; });
    }));
    QCOMPARE(order, QStringLiteral("SGTK"));
    QVERIFY(gate.Busy());
    QCOMPARE(gate.HeldCount(), std::size_t{1});
    gate.Release();
    QCOMPARE(order, QStringLiteral("SGTKC"));
    // Releasing what is not kept changes nothing.
    gate.Release();
    QVERIFY(!gate.Busy());
}

QTEST_APPLESS_MAIN(TestOperationGate)
#include "tst_operation_gate.moc"
