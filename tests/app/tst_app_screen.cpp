// The window on a small screen at twice the scale: a 1280 x 1024 screen at QT_SCALE_FACTOR=2
// has 640 x 512 points, less than the window's height. Its title bar and menu stay on the
// screen, and it offers no maximise button. The placement itself as a table of areas.
#include "app/form_evalq74_main.h"
#include "app/window_placement.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <memory>

class TstAppScreen : public QObject
{
    Q_OBJECT

private slots:
    void smallScreenAtDoubleScale()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->geometry(), QRect(0, 0, 640, 512));
        const QRect area = screen->availableGeometry();

        auto form = std::make_unique<TFormEvalQ74Main>(QStringList{});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY2(form->frameGeometry().height() > area.height(), "the window must be taller than the screen here");

        const QRect frame = form->frameGeometry();
        QCOMPARE(frame.top(), area.top());
        QVERIFY2(frame.left() >= area.left() && frame.right() <= area.right(),
                 qPrintable(QStringLiteral("frame %1..%2 on %3..%4").arg(frame.left()).arg(frame.right())
                                .arg(area.left()).arg(area.right())));
        // The client area starts below the title bar, the menu bar at its top, all on the screen.
        const QPoint menu = form->menuBar()->mapToGlobal(QPoint(0, 0));
        QVERIFY(area.contains(menu));
        QVERIFY(area.contains(menu + QPoint(form->menuBar()->width() - 1, form->menuBar()->height() - 1)));

        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(form->windowHandle()->flags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("fits: centred") << QRect(0, 0, 1920, 1080) << QSize(540, 560) << QPoint(690, 260);
        QTest::newRow("fits beside a top panel and on a second screen") << QRect(1920, 32, 1280, 992) << QSize(540, 560)
                                                                         << QPoint(2290, 248);
        QTest::newRow("taller: top edge on the area's") << QRect(0, 27, 640, 485) << QSize(540, 560) << QPoint(50, 27);
        QTest::newRow("wider and taller: top-left corner on the area's") << QRect(100, 20, 500, 400) << QSize(540, 560)
                                                                          << QPoint(100, 20);
        QTest::newRow("exactly the area") << QRect(0, 0, 540, 560) << QSize(540, 560) << QPoint(0, 0);
    }

    void placement()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, frame);
        QFETCH(QPoint, corner);
        QCOMPARE(evalq74::app::PlacedWindowCorner(available, frame), corner);
    }
};

// The screen is set before the toolkit starts: the offscreen platform reads it from a file.
int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
               < 0) {
        std::fputs("cannot write the screen's configuration\n", stderr);
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    TstAppScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_screen.moc"
