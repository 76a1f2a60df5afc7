#include "main/getting_started_form.h"

#include "ui/screen_fit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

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

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close Getting Started"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);

    resize(QSize(720, 640).boundedTo(roomForWindow(*this)));
}

} // namespace zelk
