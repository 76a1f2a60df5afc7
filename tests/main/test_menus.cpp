// The menu bar, its shortcuts and the buttons' help texts: every entry is
// one more way to the handler of its button, so the engine and the boxes
// see exactly what a press of the button gives them.
#include "main/getting_started_form.h"
#include "main/zelk_main.h"

#include "tests/main/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace zelk;
using namespace zelk::test;

namespace {

// A window whose monitor only ticks when a test says so.
struct Fixture : WindowFixture {
    // Finds an entry by object name. A wrong name ends the whole run through qFatal, so callers
    // can use the result without a null check.
    QAction* action(const QString& name)
    {
        auto* found = window.findChild<QAction*>(name);
        if (!found)
            qFatal("no action %s", qPrintable(name));
        return found;
    }
    void showActive()
    {
        // Qt matches a window's shortcuts only while that window is active, so tests that send
        // keys must come through here first and not just call show().
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// What the engine and the boxes saw, in one comparable text.
QStringList trace(const FakeEngine& engine, const FakePrompts& prompts)
{
    // Engine lines all come before box lines, whatever order they happened in. A first line that
    // starts with "box" therefore means that the engine was not called at all.
    QStringList lines;
    for (const EngineCall& call : engine.calls)
        lines << QStringLiteral("engine %1 text=%2 record=%3")
                     .arg(QLatin1String(routineName(call.routine)), QString::fromLatin1(call.text), QString::fromLatin1(call.record.toHex()));
    for (const ShownPrompt& shown : prompts.shown)
        lines << QStringLiteral("box %1 [%2] [%3] [%4]").arg(int(shown.kind)).arg(shown.title, shown.text, shown.preset);
    return lines;
}

} // namespace

// Each test builds its own Fixture, so no engine call, box or open form carries over from one test
// to the next. The slots ending in _data fill the rows for the slot of the same name, which then
// runs once per row.
class TestMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each entry against its button, with the engine agreeing and refusing.
    void entryRunsItsButtonsHandler_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("button");
        QTest::addColumn<Routine>("routine"); // answers 0 in the refused rows
        QTest::addColumn<bool>("refused");
        struct Row {
            const char* action;
            const char* button;
            Routine routine;
        };
        // Eight entries, each once agreed and once refused, give sixteen rows. The routine is the
        // one made to answer 0 in the refused row, and the one expected in the first engine line.
        const Row rows[] = {
            {"LoadPlantAction", "LoadPlantBtn", Routine::CallLoadPlant},
            {"SavePlantAction", "SavePlantBtn", Routine::CallSavePlant},
            {"LoadPortsAction", "LoadPortsBtn", Routine::CallLoadPorts},
            {"SavePortsAction", "SavePortsBtn", Routine::CallSavePorts},
            {"StartAction", "StartBtn", Routine::CallStartExecution},
            {"StopAction", "StopBtn", Routine::CallStopExecution},
            {"IsReadyAction", "IsReadyBtn", Routine::CallIsReadyForExecution},
            {"UpdateIOAction", "RequestIOUpdateBtn", Routine::CallRequestIOUpdate},
        };
        for (const Row& row : rows) {
            for (bool refused : {false, true})
                QTest::addRow("%s%s", row.action, refused ? " refused" : "")
                    << QString::fromLatin1(row.action) << QString::fromLatin1(row.button) << row.routine << refused;
        }
    }
    void entryRunsItsButtonsHandler()
    {
        QFETCH(QString, action);
        QFETCH(QString, button);
        QFETCH(Routine, routine);
        QFETCH(bool, refused);
        // Index 0 holds what the button gave, index 1 what the menu entry gave.
        QStringList seen[2];
        QString status[2];
        for (int way = 0; way < 2; ++way) {
            // A new window, engine and set of prompts for each way, so the entry starts from the
            // same state as the button did and not from what the press left behind.
            Fixture f;
            if (refused)
                f.engine.setResult(routine, 0);
            // The answer for handlers that ask for a file name. The space in it would show up in
            // the trace if the two ways passed the name on differently.
            f.prompts.answers = {QStringLiteral("plant 1.txt")};
            if (way == 0)
                f.button(button)->click();
            else
                f.action(action)->trigger();
            seen[way] = trace(f.engine, f.prompts);
            status[way] = f.window.findChild<QLabel*>(QStringLiteral("RunStateLbl"))->text();
        }
        // Two empty traces would compare equal, so a button that does nothing has to fail here
        // before the comparison.
        QVERIFY(!seen[0].isEmpty());
        QVERIFY(seen[0].front().startsWith(QStringLiteral("engine ") + QLatin1String(routineName(routine)))
                || seen[0].front().startsWith(QStringLiteral("box ")));
        QCOMPARE(seen[1], seen[0]);
        QCOMPARE(status[1], status[0]);
    }

    // The keys a user presses, on the window as it is on screen.
    void shortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("first"); // what the engine or the boxes see first
        // No answer is queued in this test. Since engine lines sort first in the trace, expecting
        // a box in front also states that the engine was not called.
        QTest::newRow("Ctrl+O") << "LoadPlantAction" << QKeySequence(Qt::CTRL | Qt::Key_O)
                                << "box 2 [Load Plant] [Enter name of plant file to load] [File Name?]";
        QTest::newRow("Ctrl+S") << "SavePlantAction" << QKeySequence(Qt::CTRL | Qt::Key_S)
                                << "box 2 [Save Plant] [Enter name of the file to save the plant to] [File Name?]";
        QTest::newRow("F5") << "StartAction" << QKeySequence(Qt::Key_F5) << "engine CallStartExecution text= record=";
        QTest::newRow("Shift+F5") << "StopAction" << QKeySequence(Qt::SHIFT | Qt::Key_F5)
                                  << "engine CallStopExecution text= record=";
        // The first line is the same as for Shift+F5, because closing stops the execution before
        // it terminates; quitClosesTheWindow checks the call that follows.
        QTest::newRow("Ctrl+Q") << "QuitAction" << QKeySequence(Qt::CTRL | Qt::Key_Q)
                                << "engine CallStopExecution text= record=";
    }
    void shortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, first);
        Fixture f;
        // Checks the key set on the entry itself; the key press below then shows that the key
        // reaches the handler through the window.
        QCOMPARE(f.action(action)->shortcut(), keys);
        f.showActive();
        QTest::keySequence(&f.window, keys);
        const QStringList seen = trace(f.engine, f.prompts);
        QVERIFY2(!seen.isEmpty(), "the key did nothing");
        QCOMPARE(seen.front(), first);
    }

    // Quit ends the program as the close box does: Stop, then Terminate.
    void quitClosesTheWindow()
    {
        Fixture f;
        f.showActive();
        f.action(QStringLiteral("QuitAction"))->trigger();
        QVERIFY(!f.window.isVisible());
        // The list is compared whole, so a second Stop or Terminate on the way out, or the two in
        // the other order, would fail.
        QCOMPARE(f.engine.routines(), RoutineList({Routine::CallStopExecution, Routine::CallTerminate}));
    }

    void menusAndTheirEntries()
    {
        Fixture f;
        QStringList shown;
        for (QAction* menu : f.window.menuBar()->actions()) {
            QStringList entries;
            // Each entry becomes its text, a tab and its keys, so one without a shortcut ends in a
            // bare tab, as in "&About\t". A separator is a single dash. toString() gives the
            // portable key names, so the expected text does not depend on the platform.
            for (QAction* entry : menu->menu()->actions())
                entries << (entry->isSeparator() ? QStringLiteral("-")
                                                 : entry->text() + QLatin1Char('\t') + entry->shortcut().toString());
            shown << menu->text() + QStringLiteral(": ") + entries.join(QStringLiteral(" | "));
        }
        // The ampersands are compared too, as they mark the access keys. Within each menu the
        // marked letters differ, and a new entry should keep it so, or its letter no longer picks
        // one entry directly.
        QCOMPARE(shown, QStringList({
                            "&File: &Load Plant…\tCtrl+O | &Save Plant…\tCtrl+S | Load &Port Map…\t | "
                            "Save Port &Map…\t | - | &Quit\tCtrl+Q",
                            "&Run: &Start\tF5 | S&top\tShift+F5 | Is &Ready\t | &Update IO\t",
                            "&View: IO &Trend\tCtrl+T | Test &Signals\tCtrl+Shift+T",
                            "&Help: &Getting Started\tF1 | &About\t",
                        }));
    }

    // F1: the walkthrough, in a window that stays open beside the panel.
    void gettingStarted()
    {
        Fixture f;
        f.showActive();
        QTest::keyClick(&f.window, Qt::Key_F1);
        auto* form = f.window.findChild<QDialog*>(QStringLiteral("GettingStartedForm"));
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Getting Started"));
        QCOMPARE(form->windowModality(), Qt::NonModal);
        QCOMPARE(form->parentWidget(), &f.window);
        auto* text = form->findChild<QTextBrowser*>(QStringLiteral("WalkthroughText"));
        QVERIFY(text);
        QCOMPARE(text->accessibleName(), QStringLiteral("Getting Started"));
        const QString plain = text->toPlainText();
        QVERIFY2(plain.startsWith(QStringLiteral("First run")), qPrintable(plain.left(80)));
        QVERIFY(plain.contains(QStringLiteral("dc_motor.txt")));
        // Its pictures come along: none shows as a broken image.
        const QTextDocument* document = text->document();
        QVERIFY(document->toMarkdown().contains(QStringLiteral("images/main-window.png")));
        // The Markdown above only proves that the picture is referred to. Asking the document for
        // the resource makes it resolve the name, and a null result would mean that nothing was
        // found under it.
        QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("images/main-window.png")))
                     .isNull());
        QVERIFY(f.engine.calls.empty());

        form->close();
        QTest::keyClick(&f.window, Qt::Key_F1); // shown again, the same window
        // Counting the forms below the window, and not just finding one, is what would reveal a
        // second form created by the second F1.
        QCOMPARE(f.window.findChildren<GettingStartedForm*>().size(), 1);
        QVERIFY(form->isVisible());
    }

    // Its pictures shrink to the text's width, so it never scrolls sideways;
    // where there is room they keep their own size.
    void gettingStartedFitsItsWidth_data()
    {
        QTest::addColumn<int>("width");
        // Zero means no resize: the form is measured at the width it opens with.
        QTest::newRow("as it opens") << 0;
        QTest::newRow("narrowed") << 480;
        QTest::newRow("wider than its picture") << 1400;
    }
    void gettingStartedFitsItsWidth()
    {
        QFETCH(int, width);
        Fixture f;
        f.action(QStringLiteral("GettingStartedAction"))->trigger();
        auto* form = f.window.findChild<QDialog*>(QStringLiteral("GettingStartedForm"));
        // Sizes are only meaningful once the form is on screen and laid out. Exposure is enough
        // here, since the entry is triggered directly and no key has to reach an active window.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto* text = form->findChild<QTextBrowser*>(QStringLiteral("WalkthroughText"));
        if (width > 0) {
            form->resize(width, form->height());
            QTRY_VERIFY(form->width() - text->width() < 40); // laid out anew
        }
        QTextDocument* document = text->document();
        // A maximum of 0 means that the content is no wider than the view, so there is nothing to
        // scroll to.
        QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
        // The width left for content: the viewport less the document margin on both sides. A
        // viewport of 460 with a margin of 4 leaves 452.
        const qreal room = text->viewport()->width() - 2 * document->documentMargin();
        int pictures = 0;
        // A picture in a QTextDocument is a fragment whose character format is an image format, so
        // every fragment of every block is looked at; for ordinary text the conversion gives an
        // invalid format and the fragment is passed over.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (const QTextImageFormat picture = it.fragment().charFormat().toImageFormat(); picture.isValid()) {
                    ++pictures;
                    // The picture's natural size comes from the program's resources, not from the
                    // document, whose format already holds the fitted size.
                    const QSize own = QImage(QStringLiteral(":/guide/") + picture.name()).size();
                    // Rounded down to whole pixels so that the picture never exceeds the room.
                    // With room for 452.6, a picture 900 wide is shown at 452 and one 300 wide
                    // stays at 300.
                    QCOMPARE(picture.width(), std::min<qreal>(own.width(), std::floor(room)));
                    // The height follows the width in proportion: 900 by 600 shown 450 wide must
                    // be 300 high. Both sides are rounded, as the scaled height need not be whole.
                    QCOMPARE(qRound(picture.height()), qRound(own.height() * picture.width() / own.width()));
                }
        // Without a picture the loop checks nothing, so the test would pass on a walkthrough that
        // had lost them all.
        QVERIFY(pictures > 0);
    }

    void about()
    {
        Fixture f;
        f.window.setEngineLibraryPath(QStringLiteral("/opt/zelk/libPlexa.so"));
        f.action(QStringLiteral("AboutAction"))->trigger();
        // The whole list of notices is compared, so exactly one box must appear. The version is
        // joined into the literal at compile time, and the path is the one given to the window
        // above.
        QCOMPARE(f.prompts.notices(), QStringList{"ZELK " ZELK_VERSION "\nEngine library: /opt/zelk/libPlexa.so"});
        QVERIFY(f.engine.calls.empty());
    }

    // A one-line tooltip on every button; the buttons that share a caption
    // are told apart by their descriptions.
    void buttonHelp()
    {
        Fixture f;
        QHash<QString, QStringList> byCaption;
        for (QPushButton* button : f.window.findChildren<QPushButton*>()) {
            const QString tip = button->toolTip();
            QVERIFY2(!tip.isEmpty() && !tip.contains(QLatin1Char('\n')), qPrintable(button->objectName()));
            // The same text serves the mouse user as a tooltip and a screen reader as the
            // description, so the two must be changed together.
            QCOMPARE(button->accessibleDescription(), tip);
            byCaption[button->text()] << tip;
        }
        for (const QString& caption : {QStringLiteral("Load"), QStringLiteral("Save"), QStringLiteral("Clear")}) {
            const QStringList descriptions = byCaption.value(caption);
            // value() gives an empty list for a caption that no button has, so this check fails
            // first and the two indexes below stay in range. A third button with the same caption
            // fails here as well.
            QCOMPARE(descriptions.size(), 2);
            QVERIFY2(descriptions[0] != descriptions[1], qPrintable(caption));
        }
        QCOMPARE(f.button(QStringLiteral("LoadPlantBtn"))->toolTip(), QStringLiteral("Load the plant from a file"));
        QCOMPARE(f.button(QStringLiteral("LoadPortsBtn"))->toolTip(),
                 QStringLiteral("Load the pseudo-port mapping from a file"));
    }

    void listsNamedByTheirCaptions()
    {
        Fixture f;
        // Object name first, then the expected accessible name. A list widget has no caption
        // property of its own, so a screen reader depends on this name to tell the seven lists
        // apart.
        const char* pairs[][2] = {{"PlantSpecList", "Plant Specification"}, {"PhyPortList", "Physical Ports"},
                                  {"PseudoPortList", "Pseudo Ports"},
                                  {"PseudoPortInfoList", "Port Info (Click Port Name for Info)"},
                                  {"InfoMsgList", "Info Messages"}, {"CriticalMsgList", "Critical Messages"},
                                  {"IoUpdateList", "IO"}};
        for (const auto& pair : pairs)
            QCOMPARE(f.window.findChild<QListWidget*>(QLatin1String(pair[0]))->accessibleName(),
                     QLatin1String(pair[1]));
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
