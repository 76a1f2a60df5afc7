// The first-run section that the program bundles: cut whole from the guide,
// with every picture it shows bundled beside it, so Help shows no broken
// image and no text from the rest of the guide.
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestGuide : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunSectionIsBundledWithItsPictures();
};

void TestGuide::firstRunSectionIsBundledWithItsPictures()
{
    QFile file(QStringLiteral(":/guide/getting-started.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QStringLiteral("## First run\n")));
    QVERIFY(text.contains(QStringLiteral("\n7. ")));           // the last step came along
    QVERIFY(!text.contains(QStringLiteral("\n## ")));          // and nothing after the section
    QVERIFY(!text.contains(QStringLiteral("<!--")));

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
