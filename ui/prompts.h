// Message boxes and the one-line input box, behind a seam that tests script.
#pragma once

#include <QString>

namespace zelk {

inline const QString AppTitle = QStringLiteral("ZELK");

// What a file-name box asks for, which its Browse… chooser offers.
enum class FileKind { PlantToLoad, PlantToSave, PortMapToLoad, PortMapToSave, TextLog, CsvLog };

enum class BoxStyle { Error, Notice };

class IPrompts {
public:
    virtual ~IPrompts() = default;
    // Title "ERROR", error icon, one OK button.
    virtual void showError(const QString& text) = 0;
    // As showError, with `details` (a list too long for the box's text)
    // behind the box's button that shows them, so the box fits any screen.
    virtual void showErrorWithDetails(const QString& text, const QString& details) = 0;
    // No icon, the application's title, one OK button.
    virtual void showNotice(const QString& text) = 0;
    // A box for something the engine refused, as showError (or showNotice
    // for a plain "no"), that also shows the engine's reason. The panel
    // learns the reason only from the monitor, whose next tick comes while
    // the box is open: the newest critical message of the first tick that
    // brings any becomes the box's detail text.
    virtual void showRefusal(const QString& text, BoxStyle style = BoxStyle::Error) = 0;
    // The monitor's word that critical messages came in, `newest` the last.
    virtual void criticalMessagesArrived(const QString& newest) = 0;
    // A one-line input box for a file name, placed 500 twips from the left
    // and 700 twips from the top of the screen, its text box starting at
    // `preset`. Beside the text box, "Browse…" opens a file chooser for
    // `kind` that puts the absolute path chosen into the text box. The
    // answer is the text box's text; Cancel answers the empty string.
    virtual QString askFileName(const QString& prompt, const QString& title, const QString& preset,
                                FileKind kind) = 0;
    // A file chooser for a file to write, starting in the current directory,
    // offering `filter` (e.g. "PNG images (*.png)"). The absolute path
    // chosen, or the empty string after Cancel.
    virtual QString askSaveFileName(const QString& title, const QString& filter) = 0;
};

// The standard refusal of typed text that is not a number.
inline const QString InvalidNumberEntry = QStringLiteral("Invalid Number Entry");

} // namespace zelk
