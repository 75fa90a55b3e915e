/*
 * Builds the collection-check dialog, runs a CollectionCheckJob from it, shows the job's progress
 * and report, and queues downloads again through the DownloadEngine. StartCheck hands the job the
 * paths and options. The job's Progress signal drives the bar and label, and its Finished signal
 * leads to ShowReport, which sets m_haveReport only for a check that ran to its end. FetchAgain
 * works only from that report and clears m_haveReport once it has queued. UpdateButtons runs after
 * each of these steps and whenever cbChanged toggles, and enables the controls from the running
 * state and the report's counts.
 */
#include "get/CheckCollectionDialog.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "download/DownloadEngine.h"
#include "run/ChangedPhotos.h"
#include "run/CheckReportText.h"
#include "run/CollectionCheckJob.h"
#include "widgets/UiContext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Sets the object name and returns the same widget, so each control is made, named and stored in
// one expression.
template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

CheckCollectionDialog::CheckCollectionDialog(UiContext& context, DownloadEngine& downloads,
                                             QWidget* parent)
    : QDialog(parent), m_context(context), m_downloads(downloads),
      m_job(std::make_unique<CollectionCheckJob>())
{
    const QString code = context.LanguageCode;
    setWindowTitle(context.MessageText(Msg::CheckCaption));
    cbDeep = named(new QCheckBox(InterfaceText(code, Msg::CheckDeepBox), this), "cbDeep");
    btCheck = named(new QPushButton(InterfaceText(code, Msg::CheckStartButton), this), "btCheck");
    btStop = named(new QPushButton(InterfaceText(code, Msg::CheckStopButton), this), "btStop");
    pbCheck = named(new QProgressBar(this), "pbCheck");
    // A range of 0 to 1 at value 0 shows an empty bar before any check; ShowReport later sets it
    // full at 1 of 1.
    pbCheck->setRange(0, 1);
    pbCheck->setValue(0);
    stCheck = named(new QLabel(this), "stCheck");
    stCheck->setWordWrap(true);
    mCheck = named(new QPlainTextEdit(this), "mCheck");
    mCheck->setReadOnly(true);
    mCheck->setLineWrapMode(QPlainTextEdit::NoWrap);
    cbChanged = named(new QCheckBox(InterfaceText(code, Msg::CheckChangedBox), this), "cbChanged");
    btFetch = named(new QPushButton(InterfaceText(code, Msg::CheckFetchButton), this), "btFetch");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* top = new QHBoxLayout;
    top->addWidget(cbDeep, 1);
    top->addWidget(btCheck);
    top->addWidget(btStop);
    auto* fetch = new QHBoxLayout;
    fetch->addWidget(cbChanged, 1);
    fetch->addWidget(btFetch);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pbCheck);
    layout->addWidget(stCheck);
    layout->addWidget(mCheck, 1);
    layout->addLayout(fetch);
    layout->addWidget(buttons);
    resize(720, 420);

    connect(btCheck, &QPushButton::clicked, this, &CheckCollectionDialog::StartCheck);
    connect(btStop, &QPushButton::clicked, this, &CheckCollectionDialog::StopCheck);
    connect(btFetch, &QPushButton::clicked, this, &CheckCollectionDialog::FetchAgain);
    connect(cbChanged, &QCheckBox::toggled, this, &CheckCollectionDialog::UpdateButtons);
    connect(buttons, &QDialogButtonBox::rejected, this, &CheckCollectionDialog::reject);
    connect(m_job.get(), &CollectionCheckJob::Progress, this, &CheckCollectionDialog::ShowProgress);
    connect(m_job.get(), &CollectionCheckJob::Finished, this, &CheckCollectionDialog::ShowReport);
    // Sets the first state: with no report yet, Fetch again and the changed box start disabled.
    UpdateButtons();
}

CheckCollectionDialog::~CheckCollectionDialog() = default;

bool CheckCollectionDialog::CheckRunning() const
{
    return m_job->isRunning();
}

void CheckCollectionDialog::StartCheck()
{
    CollectionCheckOptions options;
    options.deep = cbDeep->isChecked();
    options.captions = m_context.options().writeCaptions;
    options.publisherHost = m_context.options().publisherHost;
    // When the job refuses to start, the dialog and any earlier report stay as they were.
    if (!m_job->Start(m_context.paths, options))
        return;
    // The earlier report is dropped before the run, so Fetch again cannot act on it while the job
    // replaces it.
    m_haveReport = false;
    mCheck->clear();
    pbCheck->setRange(0, 0); // busy until the number of files is known
    stCheck->setText(m_context.MessageText(Msg::CheckRunning));
    UpdateButtons();
}

void CheckCollectionDialog::StopCheck()
{
    m_job->Stop();
}

void CheckCollectionDialog::reject()
{
    // The check ends with the dialog (it stops before its next file).
    m_job->Stop();
    QDialog::reject();
}

void CheckCollectionDialog::ShowProgress(qint64 done, qint64 total)
{
    pbCheck->setRange(0, 1000);
    // Shows progress in thousandths: 37 done of 200 gives 37 * 1000 / 200 = 185, an 18.5% bar. The
    // product is taken in qint64, and a total of zero shows a full bar instead of dividing by
    // zero.
    pbCheck->setValue(total > 0 ? int(done * 1000 / total) : 1000);
    stCheck->setText(CheckProgressText(m_context, done, total));
}

void CheckCollectionDialog::ShowReport(const QString& error)
{
    pbCheck->setRange(0, 1);
    pbCheck->setValue(1);
    QStringList lines;
    // An error means there is no report, so m_haveReport keeps the false that StartCheck gave it
    // and fetching stays off; the text box stays empty.
    if (!error.isEmpty()) {
        stCheck->setText(m_context.MessageText(Msg::CheckCannotRun).arg(error));
        UpdateButtons();
        emit CheckFinished();
        return;
    }
    const CollectionCheckReport& report = m_job->report();
    // A stopped check covers only some days, so its problems are listed but not offered for
    // fetching.
    m_haveReport = !report.stopped;
    lines << CheckNotes(m_context, report);
    for (const CheckedDay& day : report.problems)
        lines << CheckedDayLine(m_context, day);
    if (report.stopped) {
        stCheck->setText(m_context.MessageText(Msg::CheckStopped));
    } else {
        const QString summary = CheckSummaryLine(m_context, report);
        stCheck->setText(report.whole()
                             ? summary + u"\n"_s + m_context.MessageText(Msg::CheckAllWhole)
                             : summary);
        lines << summary;
        const QString manifest = QDir::toNativeSeparators(m_context.paths.file(ManifestFileName));
        lines << (report.manifestWritten
                      ? m_context.MessageText(Msg::CheckManifestWritten).arg(manifest)
                      : m_context.MessageText(Msg::CheckManifestNotWritten)
                            .arg(manifest, report.manifestError));
    }
    mCheck->setPlainText(lines.join(u'\n'));
    UpdateButtons();
    emit CheckFinished();
}

int CheckCollectionDialog::FetchAgain()
{
    // FetchAgain is public, so it guards here as well as through the button's enabled state.
    if (!m_haveReport || m_job->isRunning())
        return 0;
    const CollectionCheckReport& report = m_job->report();
    const bool changedToo = cbChanged->isChecked();
    // Keyed by photo and size (false for normal, true for large), so a photo listed on several
    // days is queued at most once per size.
    QSet<std::pair<QString, bool>> queued;
    QStringList notKept;
    for (const CheckedDay& day : report.problems) {
        // Each day gives two files, checked in turn: the normal copy, then the large one.
        for (const auto& [large, state] :
             {std::pair{false, day.normal}, std::pair{true, day.large}}) {
            const std::pair<QString, bool> key{day.photo, large};
            if (queued.contains(key))
                continue;
            if (state == FileState::Changed && changedToo) {
                const QString file = (large ? LargePhotoFolder : NormalPhotoFolder) + day.photo;
                QString error;
                // A changed file is queued only after a copy of it is kept. An empty path means no
                // copy, so the file is left alone, noted with its day and error, and skipped.
                if (KeepChangedCopy(m_context.paths.file(file), &error).isEmpty()) {
                    notKept << m_context.MessageText(Msg::RepairChangedNotKept)
                                   .arg(file, day.day.toString(Qt::ISODate), error);
                    continue;
                }
            } else if (!NeedsFetching(state)) {
                continue;
            }
            queued.insert(key);
            m_downloads.EnqueuePhotoFile(day.photo, large);
        }
    }
    // Counts distinct photo-and-size pairs actually queued; files that could not be kept are not
    // counted.
    const int count = int(queued.size());
    QString text =
        m_context.MessageText(count == 1 ? Msg::CheckRepairQueuedOne : Msg::CheckRepairQueuedMany)
            .arg(GroupedNumber(count));
    if (!notKept.isEmpty())
        text += u"\n"_s + notKept.join(u'\n');
    stCheck->setText(text);
    // What was queued is fetched now; another check tells how it went.
    m_haveReport = false;
    UpdateButtons();
    return count;
}

void CheckCollectionDialog::UpdateButtons()
{
    const bool running = m_job->isRunning();
    btCheck->setEnabled(!running);
    cbDeep->setEnabled(!running);
    btStop->setEnabled(running);
    int fetchable = 0;
    int changed = 0;
    if (m_haveReport && !running) {
        const CollectionCheckReport& report = m_job->report();
        // The file counts are indexed by FileState, and only missing, empty and cut files count as
        // fetchable without the box.
        fetchable = report.files[int(FileState::Missing)] + report.files[int(FileState::Empty)] +
                    report.files[int(FileState::Cut)];
        changed = report.files[int(FileState::Changed)];
    }
    cbChanged->setEnabled(changed > 0);
    // Changed files alone enable Fetch again only while cbChanged is ticked, which is why toggling
    // the box reruns this.
    btFetch->setEnabled(fetchable > 0 || (changed > 0 && cbChanged->isChecked()));
}
