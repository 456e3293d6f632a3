// Every text of the window's tabs and of the message dialog fits its control at the font the
// desktop gives (the suite also runs this at twice the scale).
#include "tests/app/text_fit.h"

#include "app/form_evalq74_main.h"
#include "ui/msg_box.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <memory>

// The window's tabs and the message dialog are put on the screen for real and then measured, since
// a layout gives its controls their final sizes when it is shown.
class TestTextFit : public QObject
{
    Q_OBJECT
private slots:
    void everyTab();
    void messageDialog_data();
    void messageDialog();
};

void TestTextFit::everyTab()
{
    TFormEvalQ74Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    QVERIFY(pages);
    QStringList problems;
    // Each page is made current and its pending events run before the measuring, so its layout has
    // settled by then.
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        for (const QString& problem : text_fit::Problems(window))
            if (!problems.contains(problem))
                problems << pages->tabText(i) + QStringLiteral(": ") + problem;
    }
    // Checked after the loop, so that one failing run lists the problems of all tabs and not just
    // those of the first.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestTextFit::messageDialog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::newRow("port error") << "Could not open port!" << int(MessageKind::Error) << int(MessageButtons{MessageButton::OK}.Bits());
    QTest::newRow("file error") << "File write error!" << int(MessageKind::Error) << int(MessageButtons{MessageButton::OK}.Bits());
    // 0x0FFF sets the low twelve bits, so twelve flags go through FromBits and the button row gets
    // as wide as this set makes it.
    QTest::newRow("every button") << "Continue?" << int(MessageKind::Confirmation) << 0x0FFF;
}

void TestTextFit::messageDialog()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, buttons);
    // The int columns are turned back into the dialog's own types here; the test owns the form and
    // deletes it on leaving.
    std::unique_ptr<TMessageForm> form(
        BuildMessageDialog(text, MessageKind(kind), MessageButtons::FromBits(static_cast<std::uint16_t>(buttons))));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QStringList problems = text_fit::Problems(*form);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(TestTextFit)
#include "tst_text_fit.moc"
