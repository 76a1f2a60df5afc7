#include "main/getting_started_form.h"

#include "ui/screen_fit.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVBoxLayout>
#include <QtMath>

#include <vector>

namespace zelk {
namespace {

// Where docs/ bundles the section and the pictures it shows.
const char* const GuideFolder = ":/guide";
const char* const GuideSection = ":/guide/getting-started.md";

QString guideText()
{
    QFile file{QLatin1String(GuideSection)};
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

GettingStartedForm::GettingStartedForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::WindowMinMaxButtonsHint)
{
    setObjectName(QStringLiteral("GettingStartedForm"));
    setWindowTitle(QStringLiteral("Getting Started"));

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("WalkthroughText"));
    m_text->setAccessibleName(QStringLiteral("Getting Started"));
    // Links name files of the guide that are not bundled; pictures are.
    m_text->setOpenLinks(false);
    m_text->setSearchPaths({QLatin1String(GuideFolder)});
    m_text->setMarkdown(guideText());
    // Code lines wrap like the rest, and a long name in a table cell or a
    // line of code breaks where it must.
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor cursor(m_text->document());
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().nonBreakableLines())
            continue;
        QTextBlockFormat wrapping;
        wrapping.setNonBreakableLines(false);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(wrapping);
    }
    // The text is always taller than the window: a scroll bar that stays
    // keeps the text's width, to which the pictures are fitted, steady.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->viewport()->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close Getting Started"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);

    resize(QSize(720, 640).boundedTo(roomForWindow(*this)));
}

bool GettingStartedForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text->viewport() && event->type() == QEvent::Resize)
        fitPictures();
    return QDialog::eventFilter(watched, event);
}

// Each picture at its own width where the text has room for it, else as
// wide as the text; its height follows.
void GettingStartedForm::fitPictures()
{
    QTextDocument* document = m_text->document();
    const int room = m_text->viewport()->width() - 2 * qCeil(document->documentMargin());
    if (room == m_fittedTo || room <= 0)
        return;
    m_fittedTo = room;
    // Found first, then changed, so no change moves the fragments walked.
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextImageFormat format = it.fragment().charFormat().toImageFormat(); format.isValid())
                pictures.push_back({it.fragment().position(), it.fragment().length(), format});
    QTextCursor cursor(document);
    for (auto& [position, length, picture] : pictures) {
        const QSize size = QImageReader(QLatin1String(GuideFolder) + QLatin1Char('/') + picture.name()).size();
        if (size.isEmpty())
            continue;
        const int width = qMin(size.width(), room);
        picture.setWidth(width);
        picture.setHeight(double(size.height()) * width / size.width());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture);
    }
}

} // namespace zelk
