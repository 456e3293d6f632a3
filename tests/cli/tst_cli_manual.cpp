// The manual pages as built: evalq74-cli's page describes every command of the tool's help with
// each option that the command's own --help lists, and each of the three pages points to the
// other two.
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The page's roff text with the escapes of dashes and fonts undone.
QString ManualText(const QString& page)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(EVALQ74_MAN_DIR "/") + page});
    if (!gzip.waitForFinished(10000) || gzip.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(gzip.readAllStandardOutput());
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    static const QRegularExpression fonts(QStringLiteral(R"(\\f[BIRP]|\\/|\\,)"));
    text.remove(fonts);
    return text;
}

// What the tool prints for args.
QString CliOutput(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(EVALQ74_CLI), args);
    if (!cli.waitForFinished(10000) || cli.exitCode() != 0)
        return {};
    return QString::fromUtf8(cli.readAllStandardOutput());
}

// The section of text from the line "heading" to the next .SS or .SH line.
QString Section(const QString& text, const QString& heading)
{
    const qsizetype start = text.indexOf(heading);
    if (start < 0)
        return {};
    static const QRegularExpression next(QStringLiteral(R"(\n\.S[SH] )"));
    const qsizetype end = text.indexOf(next, start + heading.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

class TestCliManual : public QObject
{
    Q_OBJECT

private slots:
    void everyCommandWithItsOptions();
    void pagesPointToEachOther_data();
    void pagesPointToEachOther();
};

void TestCliManual::everyCommandWithItsOptions()
{
    const QString page = ManualText(QStringLiteral("evalq74-cli.1.gz"));
    QVERIFY2(!page.isEmpty(), "evalq74-cli.1.gz cannot be read");

    // The commands as the tool's own help lists them, "help" aside.
    const QString help = CliOutput({QStringLiteral("--help")});
    const QString commands = help.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    static const QRegularExpression commandLine(QStringLiteral(R"(^  (\w+) )"), QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch& m : commandLine.globalMatch(commands))
        if (m.captured(1) != QStringLiteral("help"))
            names << m.captured(1);
    QVERIFY2(names.size() >= 6, qPrintable(commands));

    static const QRegularExpression optionLine(QStringLiteral(R"(^ +(-[-\w]+(?:, --[-\w]+)?))"),
                                               QRegularExpression::MultilineOption);
    for (const QString& name : names) {
        const QString section = Section(page, QStringLiteral(".SS \"Command %1:\"").arg(name));
        QVERIFY2(!section.isEmpty(), qPrintable(name + " has no section in the page"));
        const QString commandHelp = CliOutput({name, QStringLiteral("--help")});
        const QString usage = commandHelp.section('\n', 0, 0).mid(QStringLiteral("Usage: ").size());
        QVERIFY2(section.contains(usage), qPrintable(name + ": " + usage));
        for (const QRegularExpressionMatch& m : optionLine.globalMatch(commandHelp)) {
            // An option's line in the page is its .TP tag.
            QVERIFY2(section.contains(QStringLiteral(".TP\n") + m.captured(1)),
                     qPrintable(QStringLiteral("%1 %2 is not in the page").arg(name, m.captured(1))));
        }
    }
}

void TestCliManual::pagesPointToEachOther_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("others");
    QTest::newRow("evalq74") << "evalq74.1.gz" << QStringList{"evalq74-cli", "kvxq74-board-sim"};
    QTest::newRow("evalq74-cli") << "evalq74-cli.1.gz" << QStringList{"evalq74", "kvxq74-board-sim"};
    QTest::newRow("kvxq74-board-sim") << "kvxq74-board-sim.1.gz" << QStringList{"evalq74", "evalq74-cli"};
}

void TestCliManual::pagesPointToEachOther()
{
    QFETCH(QString, page);
    QFETCH(QStringList, others);
    const QString seeAlso = Section(ManualText(page), QStringLiteral(".SH \"SEE ALSO\""));
    QVERIFY2(!seeAlso.isEmpty(), qPrintable(page + " has no SEE ALSO"));
    for (const QString& other : others)
        QVERIFY2(seeAlso.contains(QStringLiteral(".BR %1 (1)").arg(other)), qPrintable(page + " lacks " + other));
}

QTEST_MAIN(TestCliManual)
#include "tst_cli_manual.moc"
