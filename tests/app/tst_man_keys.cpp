// The manual page's KEYS against the window's menus: every shortcut of a menu item and of a
// control is listed with the item's place, the menu bar's access keys in its first entry, and
// no key is listed that the window no longer has.
#include "app/form_evalq74_main.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QShortcut>
#include <QTest>

#include <memory>

namespace {

struct PageKey
{
    QString Keys;
    QString Text;
};

// The .TP entries of the page's KEYS section, roff escapes of dashes undone.
QList<PageKey> ManualKeys(QString* error)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(EVALQ74_MAN_PAGE)});
    if (!gzip.waitForFinished(10000) || gzip.exitCode() != 0) {
        *error = QStringLiteral("cannot unpack " EVALQ74_MAN_PAGE);
        return {};
    }
    const QString page = QString::fromUtf8(gzip.readAllStandardOutput()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH KEYS\n"));
    if (start < 0) {
        *error = QStringLiteral("the page has no KEYS section");
        return {};
    }
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    const QString section = page.mid(start, end - start);
    QList<PageKey> keys;
    const QStringList entries = section.split(QStringLiteral("\n.TP\n"));
    for (qsizetype i = 1; i < entries.size(); ++i) {
        QStringList lines = entries[i].split(u'\n', Qt::SkipEmptyParts);
        const QString tag = lines.takeFirst();
        keys.append({tag, lines.join(u' ')});
    }
    return keys;
}

// Every menu item with a shortcut under menu, by its key, with its place ("File > Load...").
void CollectShortcuts(const QMenu* menu, const QString& path, QMap<QString, QString>& shortcuts)
{
    for (const QAction* item : menu->actions()) {
        const QString place = path + QStringLiteral(" > ") + QString(item->text()).remove(u'&');
        if (item->menu())
            CollectShortcuts(item->menu(), place, shortcuts);
        else if (!item->shortcut().isEmpty())
            shortcuts.insert(item->shortcut().toString(QKeySequence::PortableText), place);
    }
}

} // namespace

class TstManKeys : public QObject
{
    Q_OBJECT

private slots:
    void keysMatchTheMenus()
    {
        QString error;
        const QList<PageKey> page = ManualKeys(&error);
        QVERIFY2(!page.isEmpty(), qPrintable(error));

        const auto form = std::make_unique<TFormEvalQ74Main>(QStringList{});
        QStringList accessKeys;
        QMap<QString, QString> shortcuts;
        for (const QAction* bar : form->menuBar()->actions()) {
            const QString caption = bar->text();
            const qsizetype mark = caption.indexOf(u'&');
            QVERIFY2(mark >= 0 && mark + 1 < caption.size(), qPrintable(caption));
            accessKeys << QStringLiteral("Alt+") + caption.at(mark + 1).toUpper();
            QVERIFY2(page.constFirst().Text.contains(QString(caption).remove(u'&')), qPrintable(caption));
            CollectShortcuts(bar->menu(), QString(caption).remove(u'&'), shortcuts);
        }
        QCOMPARE(page.constFirst().Keys, accessKeys.join(QStringLiteral(", ")));
        QVERIFY(!shortcuts.isEmpty());

        auto listed = [&page](const QString& keys) {
            for (const PageKey& key : page) {
                if (key.Keys == keys)
                    return key.Text;
            }
            return QString();
        };
        for (auto item = shortcuts.cbegin(); item != shortcuts.cend(); ++item) {
            const QString text = listed(item.key());
            QVERIFY2(text.startsWith(item.value()),
                     qPrintable(QStringLiteral("%1 (%2) is listed as \"%3\"").arg(item.key(), item.value(), text)));
        }
        // A control's own shortcut (Space on the chart) is listed too.
        for (const QShortcut* shortcut : form->findChildren<QShortcut*>()) {
            const QString keys = shortcut->key().toString(QKeySequence::PortableText);
            QVERIFY2(!listed(keys).isEmpty(), qPrintable(keys + QStringLiteral(" is not listed")));
        }
        // No listed shortcut that the menus no longer have.
        for (const PageKey& key : page) {
            if (key.Keys.startsWith(QStringLiteral("Ctrl+")))
                QVERIFY2(shortcuts.contains(key.Keys), qPrintable(key.Keys + QStringLiteral(" is no menu item's shortcut")));
        }
    }
};

QTEST_MAIN(TstManKeys)
#include "tst_man_keys.moc"
