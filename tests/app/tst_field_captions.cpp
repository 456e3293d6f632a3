// The window shows the field table's captions: a check box its own, any other field's control
// the label the table names, on the same page.
#include "app/form_evalq74_main.h"
#include "config/field_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace evalq74::config;

namespace {

QString text(std::string_view view)
{
    // The view's own length bounds the conversion, so the text needs no terminating zero here.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

class TestFieldCaptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { window_ = std::make_unique<TFormEvalQ74Main>(); }
    // Destroys the window while the QApplication that QTEST_MAIN made still exists; widgets must
    // not outlive it.
    void cleanupTestCase() { window_.reset(); }
    void captionShown_data();
    void captionShown();

private:
    std::unique_ptr<TFormEvalQ74Main> window_;
};

void TestFieldCaptions::captionShown_data()
{
    // Rows carry an index, a type QTest already knows, so FieldRow needs no metatype declaration.
    QTest::addColumn<int>("index");
    // newRow reads a C string, so each mnemonic must end in a zero.
    for (std::size_t i = 0; i < FieldTable.size(); ++i)
        QTest::newRow(FieldTable[i].mnemonic.data()) << int(i);
}

void TestFieldCaptions::captionShown()
{
    QFETCH(int, index);
    const FieldRow &row = FieldTable[std::size_t(index)];
    const auto *control = window_->findChild<QWidget *>(text(row.control));
    QVERIFY2(control != nullptr, row.control.data());
    // A check box draws its caption itself, so its row must name no label and the label checks
    // below are skipped.
    if (row.kind == ControlKind::CheckBox) {
        QVERIFY(row.label.empty());
        const auto *box = qobject_cast<const QCheckBox *>(control);
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), text(row.caption));
        return;
    }
    const auto *label = window_->findChild<QLabel *>(text(row.label));
    QVERIFY2(label != nullptr, row.label.data());
    QCOMPARE(label->text(), text(row.caption));
    // Both need the same direct parent: a label with the right text inside another container
    // fails.
    QCOMPARE(label->parentWidget(), control->parentWidget());
}

QTEST_MAIN(TestFieldCaptions)
#include "tst_field_captions.moc"
