// The sections of the guide that the program bundles for its Help: each cut
// whole from the guide, with every picture they show bundled beside them,
// so Help shows no broken image, no text from the rest of the guide, and
// no pointer to a section it does not hold.
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestGuide : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpSectionsAreBundledWithTheirPictures();
};

void TestGuide::helpSectionsAreBundledWithTheirPictures()
{
    QFile file(QStringLiteral(":/guide/getting-started.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(!text.contains(QStringLiteral("<!--")));

    // The first run, whole, then the logs it points to, and nothing else.
    const QRegularExpression heading(QStringLiteral("^## (.+)$"), QRegularExpression::MultilineOption);
    QStringList sections;
    for (const auto& match : heading.globalMatch(text))
        sections.append(match.captured(1));
    QCOMPARE(sections, QStringList({"First run", "Logs"}));
    QVERIFY(text.startsWith(QStringLiteral("## First run\n")));
    QVERIFY(text.contains(QStringLiteral("\n7. ")));
    QVERIFY(text.trimmed().endsWith(QStringLiteral("```"))); // the last code of the logs came along

    // Every 'see "X" below' names a section that follows it.
    const QRegularExpression pointer(QStringLiteral("see \"([^\"]+)\"\\s+below"));
    int pointers = 0;
    for (const auto& match : pointer.globalMatch(text)) {
        ++pointers;
        const QString target = QStringLiteral("\n## ") + match.captured(1) + QLatin1Char('\n');
        QVERIFY2(text.indexOf(target, match.capturedEnd()) > 0, qPrintable(match.captured(0)));
    }
    QVERIFY(pointers > 0);

    const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+)\))"));
    int pictures = 0;
    for (const auto& match : picture.globalMatch(text)) {
        ++pictures;
        QVERIFY2(QFile::exists(QStringLiteral(":/guide/") + match.captured(1)), qPrintable(match.captured(1)));
    }
    QVERIFY(pictures > 0);
}

QTEST_GUILESS_MAIN(TestGuide)
#include "test_guide.moc"
