// Every button the guides and the examples quote is a button the program
// has. A quoted text names a button when it follows "press" or "press of",
// when it follows "Made with" (an example's note of the main-window button
// that builds its plant), or when it starts with "Set ". After "Made with"
// it must be a button of the main window; otherwise it may also be one of
// a window the main window opens (its dialogs, the file-name box, the IO
// Trend), which the guide walks through as well.
#include "main/zelk_main.h"

#include "settings/test_signal_form.h"
#include "trend/io_trend_form.h"
#include "ui/qt_prompts.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/test_signal_engine.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace zelk;
using namespace zelk::test;

namespace {

struct Quote {
    QString caption;
    bool mainWindowOnly = false; // quoted after "Made with"
};

// The quoted button captions of a document. Quotes pair up within a
// paragraph, and code, which may hold a lone quote, is left out. An
// example's comment lines lose their "#", so a quote broken over two
// comment lines reads as one; every run of white space is one space.
QList<Quote> quotedCaptions(const QString& document, bool exampleFile)
{
    QString text = document;
    if (exampleFile) {
        static const QRegularExpression comment(QStringLiteral("^[ \\t]*#[ \\t]?"),
                                                QRegularExpression::MultilineOption);
        text.remove(comment);
    }
    static const QRegularExpression code(QStringLiteral("```.*?```|`[^`\\n]*`"),
                                         QRegularExpression::DotMatchesEverythingOption);
    text.remove(code);

    // Every quoted text in turn, with the words before it when they are
    // one of the openers.
    static const QRegularExpression paragraphBreak(QStringLiteral("\\n[ \\t]*\\n"));
    static const QRegularExpression quoted(QStringLiteral("(?:(Made with|[Pp]ress(?: of)?) )?\"([^\"]*)\""));
    QList<Quote> quotes;
    for (const QString& paragraph : text.split(paragraphBreak)) {
        for (const QRegularExpressionMatch& match : quoted.globalMatch(paragraph.simplified())) {
            const QString opener = match.captured(1);
            const QString caption = match.captured(2);
            if (opener.isEmpty() && !caption.startsWith(QStringLiteral("Set ")))
                continue;
            quotes.append({caption, opener == QStringLiteral("Made with")});
        }
    }
    return quotes;
}

QString caption(const QAbstractButton& button)
{
    QString text = button.text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

QSet<QString> buttonCaptions(const QWidget& window)
{
    QSet<QString> captions;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            captions.insert(caption(*button));
    return captions;
}

// The documents a user reads: the guides and the example files.
QStringList documents()
{
    const QDir source(QStringLiteral(ZELK_SOURCE_DIR));
    QStringList files{source.filePath(QStringLiteral("README.md"))};
    for (const QString& folder : {QStringLiteral("docs"), QStringLiteral("examples")}) {
        QDirIterator it(source.filePath(folder), {QStringLiteral("*.md"), QStringLiteral("*.txt"), QStringLiteral("*.prt")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognisesQuotedCaptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("example");
        QTest::addColumn<QStringList>("captions"); // "*" marks one that must be the main window's
        QTest::newRow("made with, broken over comment lines")
            << "# The plant. Made with\n# \"Set Plant ZPK\": gain 10.1\n" << true << QStringList{"*Set Plant ZPK"};
        QTest::newRow("press, broken over lines") << "the same for zeros and press\n\"Add Pole\"." << false
                                                  << QStringList{"Add Pole"};
        QTest::newRow("press of") << "one per press of \"Update IO\")" << false << QStringList{"Update IO"};
        QTest::newRow("set texts anywhere") << "a set button (\"Set Size\", \"Set\nOrder\")" << false
                                            << QStringList{"Set Size", "Set Order"};
        QTest::newRow("other quoted texts are no captions")
            << "The \"IO\" list; a box says \"Ready For Execution\". Press \"Start\"." << false
            << QStringList{"Start"};
        QTest::newRow("a long quote keeps the pairing")
            << "\"Info Messages\" shows \"Simulated engine ready: device MBTCP, Modbus TCP server on\n"
               "127.0.0.1:1502, floats high word first\", and press \"Load\"" << false << QStringList{"Load"};
        QTest::newRow("a lone quote in code pairs nothing")
            << "inside the quotes `\\\"` stands for one; press \"Start\"." << false
            << QStringList{"Start"};
    }
    void recognisesQuotedCaptions()
    {
        QFETCH(QString, text);
        QFETCH(bool, example);
        QFETCH(QStringList, captions);
        QStringList found;
        for (const Quote& quote : quotedCaptions(text, example))
            found.append((quote.mainWindowOnly ? QStringLiteral("*") : QString()) + quote.caption);
        QCOMPARE(found, captions);
    }

    void everyQuotedCaptionIsAButton()
    {
        FakeEngine engine;
        FakePrompts prompts;
        ZelkMain window(engine, prompts);
        const QSet<QString> mainWindow = buttonCaptions(window);
        QVERIFY(mainWindow.contains(QStringLiteral("Set ZPK")));

        // Each button of the main window pressed once: the dialogs it opens.
        QSet<QString> opened = mainWindow;
        int dialogs = 0;
        window.setDialogRunner([&](QDialog& dialog) {
            ++dialogs;
            opened.unite(buttonCaptions(dialog));
            dialog.reject();
        });
        for (QPushButton* button : window.findChildren<QPushButton*>())
            button->click();
        QVERIFY(dialogs >= 11);

        // The file-name box, read while it is open.
        QtPrompts boxes(&window);
        QTimer::singleShot(0, &window, [&] {
            auto* box = window.findChild<QDialog*>(QStringLiteral("FileNameBox"));
            if (!box)
                qFatal("the file-name box is not open");
            opened.unite(buttonCaptions(*box));
            box->reject();
        });
        boxes.askFileName(QStringLiteral("Plant file"), QStringLiteral("Load"), QString(), FileKind::PlantToLoad);
        QVERIFY(opened.contains(QStringLiteral("Browse…")));

        window.showIoTrend();
        opened.unite(buttonCaptions(*window.ioTrendForm()));
        offerSimdaqSignals(engine); // its rows, with their Apply
        window.showTestSignals();
        opened.unite(buttonCaptions(*window.testSignalForm()));

        QStringList faults;
        int quotes = 0;
        const QDir source(QStringLiteral(ZELK_SOURCE_DIR));
        for (const QString& path : documents()) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + QStringLiteral(": ") + file.errorString()));
            const bool example = source.relativeFilePath(path).startsWith(QStringLiteral("examples/"));
            for (const Quote& quote : quotedCaptions(QString::fromUtf8(file.readAll()), example)) {
                ++quotes;
                const QSet<QString>& buttons = quote.mainWindowOnly ? mainWindow : opened;
                if (!buttons.contains(quote.caption))
                    faults.append(QStringLiteral("%1: \"%2\" is no button of %3")
                                      .arg(source.relativeFilePath(path), quote.caption,
                                           quote.mainWindowOnly ? QStringLiteral("the main window")
                                                                : QStringLiteral("the program")));
            }
        }
        QVERIFY(quotes > 20);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestCaptions)
#include "test_captions.moc"
