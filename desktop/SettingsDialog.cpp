/*
 * Builds the Settings dialog with its texts from UiContext, fills it from the saved PodSettings,
 * and writes it back on OK. Each field shows the saved value, and its placeholder shows the value
 * this run uses. accept checks the publisher host, saves, updates this run's caption option and
 * closes. When captions were just turned on, it then asks whether to write the missing ones and
 * emits WriteMissingCaptions on Yes.
 */
#include "desktop/SettingsDialog.h"

#include "base/ArchiveCalendar.h"
#include "base/MessageIds.h"
#include "base/PodSettings.h"
#include "widgets/ControlMaking.h"
#include "widgets/UiContext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsDialog::SettingsDialog(UiContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(u"fmSettings"_s);
    setWindowTitle(context.MessageText(Msg::SettingsCaption));
    edPublisherHost = named(new QLineEdit(this), "edPublisherHost");
    edHomeHost = named(new QLineEdit(this), "edHomeHost");
    edFolder = named(new QLineEdit(this), "edFolder");
    btnChooseFolder = named(new QPushButton(context.MessageText(Msg::SettingsChooseFolder), this),
                            "btnChooseFolder");
    cbCollectAutomatically =
        named(new QCheckBox(context.MessageText(Msg::SettingsCollectAutomatically), this),
              "cbCollectAutomatically");
    cbWriteCaptions = named(new QCheckBox(context.MessageText(Msg::SettingsWriteCaptions), this),
                            "cbWriteCaptions");
    cbWriteCaptions->setToolTip(context.MessageText(Msg::SettingsWriteCaptionsTip));
    stNote = named(new QLabel(context.MessageText(Msg::SettingsHostAtNextStart), this), "stNote");
    stNote->setWordWrap(true);
    bbButtons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                      "bbButtons");

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edFolder, 1);
    folderRow->addWidget(btnChooseFolder);
    auto* form = new QFormLayout;
    form->addRow(context.MessageText(Msg::SettingsPublisherHost), edPublisherHost);
    form->addRow(context.MessageText(Msg::SettingsHomeHost), edHomeHost);
    form->addRow(context.MessageText(Msg::SettingsWorkingFolder), folderRow);
    // The label names a row, not the field: a screen reader is given the field's name itself.
    edFolder->setAccessibleName(context.MessageText(Msg::SettingsWorkingFolder));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(cbCollectAutomatically);
    layout->addWidget(cbWriteCaptions);
    layout->addWidget(stNote);
    layout->addWidget(bbButtons);
    setMinimumWidth(480);

    // What is remembered; an empty field shows the value this run uses in grey.
    const PodSettings settings = PodSettings::Load();
    edPublisherHost->setText(settings.publisherHost);
    edPublisherHost->setPlaceholderText(context.options().publisherHost);
    edHomeHost->setText(settings.homeHost);
    edHomeHost->setPlaceholderText(context.options().homeHost);
    edFolder->setText(settings.workingFolder);
    cbCollectAutomatically->setChecked(settings.collectAutomatically);
    cbWriteCaptions->setChecked(settings.writeCaptions);

    connect(bbButtons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(bbButtons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(btnChooseFolder, &QPushButton::clicked, this, &SettingsDialog::btnChooseFolderClick);
}

void SettingsDialog::btnChooseFolderClick()
{
    // The search starts at the field's text; an empty answer leaves the field unchanged.
    const QString folder = m_context.seams.chooseFolder(
        this, m_context.MessageText(Msg::SettingsFolderTitle), edFolder->text());
    if (!folder.isEmpty())
        edFolder->setText(folder);
}

void SettingsDialog::accept()
{
    // It starts from the saved settings, so any PodSettings fields this dialog does not show are
    // saved back as they were.
    PodSettings settings = PodSettings::Load();
    const QString publisher = edPublisherHost->text().trimmed();
    // An empty field passes. A non-empty one is refused when NormalHostAndPort gives nothing for
    // it: nothing is saved, and the dialog stays open with the field focused.
    if (!publisher.isEmpty() && NormalHostAndPort(publisher).isEmpty()) {
        m_context.ShowBox(QMessageBox::Warning, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::SettingsBadHost));
        edPublisherHost->setFocus();
        return;
    }
    // The normalised form is stored, not the text as typed.
    settings.publisherHost = NormalHostAndPort(publisher);
    // The home host and the folder are only trimmed, not checked.
    settings.homeHost = edHomeHost->text().trimmed();
    settings.workingFolder = edFolder->text().trimmed();
    settings.collectAutomatically = cbCollectAutomatically->isChecked();
    // This must be read before the next line overwrites the saved value. Saved off and box checked
    // gives true; saved on and still checked gives false, so no question is asked.
    const bool captionsTurnedOn = !settings.writeCaptions && cbWriteCaptions->isChecked();
    settings.writeCaptions = cbWriteCaptions->isChecked();
    // The captions follow the box from now on, in this run too.
    m_context.options().writeCaptions = settings.writeCaptions;
    settings.Save();
    // The dialog closes first, so the question appears after it. The settings are already saved
    // whatever the answer.
    QDialog::accept();
    // Days recorded while they were off have none yet.
    if (captionsTurnedOn &&
        m_context.ShowBox(QMessageBox::Question, m_context.MessageText(Msg::ConfirmCaption),
                          m_context.MessageText(Msg::CaptionsTurnedOnAsk),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        emit WriteMissingCaptions();
}
