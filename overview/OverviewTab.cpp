/*
 * Shows the collection's overview on a tab: a day map, a line describing the focused day, and a
 * legend counting each state for that day's year and for all years. Each showing relabels the
 * legend from the language file and the map's palette, then asks the reader for a fresh overview.
 * The reader's result refreshes the map, the day line and the counts. Collection changes are
 * gathered by a one-shot timer and read again only while the tab is visible. Activating a day
 * opens it, or offers to fetch its photos or the day itself, according to its state.
 */
#include "overview/OverviewTab.h"

#include "base/DateText.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "overview/CollectionReading.h"
#include "overview/DayMapView.h"
#include "overview/OverviewReader.h"
#include "overview/OverviewStyle.h"
#include "store/PhotoFileName.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "widgets/ControlMaking.h"
#include "widgets/UiContext.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Changes close together (the days of a run, its photos) are looked at once, this long after
// the first.
constexpr int LookAgainMs = 1500;

// Indexed by the value of an OverviewState, so this order must follow the enum's numbering, from
// Whole at 0 to NotPublished at 5.
constexpr int StateNames[OverviewStateCount] = {Msg::OverviewWhole,   Msg::OverviewPhotoMissing,
                                                Msg::OverviewChanged, Msg::OverviewNotRecorded,
                                                Msg::OverviewNoPage,  Msg::OverviewNotPublished};

} // namespace

OverviewTab::OverviewTab(UiContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsOverview", Msg::OverviewTabCaption);
    // Owned by the tab, so the reader goes with it, stopping a read under way and waiting for it.
    Reader = new OverviewReader(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    stReading = named(new QLabel(this), "stReading");
    stReading->hide();
    layout->addWidget(stReading);
    gdDays = named(new DayMapView(this), "gdDays");
    // The map asks the tab for its tool-tip texts, so a day's tool-tip reads like the line under
    // the map.
    gdDays->setDescriptions([this](const QDate& day) { return dayDescription(day); },
                            [this](int year) { return yearDescription(year); });
    layout->addWidget(gdDays, 1);
    stDay = named(new QLabel(this), "stDay");
    stDay->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(stDay);
    plLegend = named(new QFrame(this), "plLegend");
    layout->addWidget(plLegend);
    // Only the grid and empty labels are made here; their texts and pictures come when the tab is
    // shown.
    buildLegend();

    // Only the overview is taken; the milliseconds the read took are dropped.
    connect(Reader, &OverviewReader::ready, this,
            [this](const CollectionOverview& overview) { showOverview(overview); });
    connect(Reader, &OverviewReader::failed, this, [this](const QString& message) {
        stReading->hide();
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::StoreUnusable) + u"\r\n"_s + message);
    });
    connect(gdDays, &DayMapView::focusDayChanged, this, [this](const QDate& day) {
        stDay->setText(dayDescription(day));
        // The legend counts the focused day's year, so the counts are refreshed only when the
        // focus moves into another year.
        if (day.year() != m_legendYear)
            showLegendCounts();
    });
    connect(gdDays, &DayMapView::activated, this, &OverviewTab::dayActivated);

    // Together with collectionChanged, a burst of changes leads to a single read, 1.5 s after its
    // first change.
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setInterval(LookAgainMs);
    connect(&m_lookAgain, &QTimer::timeout, this, [this] {
        if (isVisible())
            tsOverviewShow();
    });
}

OverviewTab::~OverviewTab() = default;

QIcon OverviewTab::TabIcon()
{
    // Three rows of days on a light base, one day missing its photo and one not recorded.
    QPalette light;
    // A fixed white base and black text make the icon look the same whatever the window's palette
    // is.
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    const OverviewStyle style(light);
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int at = row * 4 + column;
            // `at` numbers the twelve cells row by row: 6 is row 1, column 2, and 9 is row 2,
            // column 1.
            const OverviewState state = at == 6   ? OverviewState::PhotoMissing
                                        : at == 9 ? OverviewState::NotRecorded
                                                  : OverviewState::Whole;
            // Cells are 3 by 4 pixels on a 4-by-5 pitch, with rows at y 1, 6 and 11. Because a
            // width of 3 is below 4, the empty frame is drawn undivided.
            style.paintRun(painter, QRect(column * 4, 1 + row * 5, 3, 4), state, 3);
        }
    }
    painter.end();
    return QIcon(image);
}

void OverviewTab::buildLegend()
{
    // A column for each state (its picture and name over its counts), a row for the year of
    // the day with the focus and one for all years.
    auto* grid = new QGridLayout(plLegend);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    m_yearHeading = new QLabel(plLegend);
    grid->addWidget(m_yearHeading, 2, 0);
    // tsOverviewShow finds this label again by its object name and sets its text.
    auto* allHeading = named(new QLabel(plLegend), "stAllYears");
    grid->addWidget(allHeading, 3, 0);
    // Row 0 holds the pictures, row 1 the names, and rows 2 and 3 the counts. Column 0 holds the
    // row headings, and state N sits in column N + 1.
    for (int state = 0; state < OverviewStateCount; ++state) {
        auto* swatch = new QLabel(plLegend);
        auto* name = new QLabel(plLegend);
        name->setWordWrap(true);
        auto* year = new QLabel(plLegend);
        auto* all = new QLabel(plLegend);
        for (QLabel* count : {year, all})
            count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(swatch, 0, state + 1, Qt::AlignLeft);
        grid->addWidget(name, 1, state + 1, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(year, 2, state + 1);
        grid->addWidget(all, 3, state + 1);
        m_swatches << swatch;
        m_stateNames << name;
        m_yearCounts << year;
        m_allCounts << all;
    }
    // The empty column after the last state takes any spare width, which keeps the state columns
    // at the left.
    grid->setColumnStretch(OverviewStateCount + 1, 1);
}

const CollectionOverview& OverviewTab::overview() const
{
    return gdDays->overview();
}

void OverviewTab::tsOverviewShow()
{
    // The words come from the language file, which start-up has checked by now.
    const OverviewStyle style(gdDays->palette());
    // The pictures are redrawn from the map's palette at every showing. Their height is one text
    // line less 2 pixels.
    const QSize swatchSize(28, gdDays->fontMetrics().height() - 2);
    for (int state = 0; state < OverviewStateCount; ++state) {
        const QString name = stateName(OverviewState(state));
        m_stateNames.at(state)->setText(name);
        m_swatches.at(state)->setPixmap(style.swatch(OverviewState(state), swatchSize));
        m_swatches.at(state)->setAccessibleName(name);
    }
    findChild<QLabel*>(u"stAllYears"_s)->setText(m_context.MessageText(Msg::OverviewAllYears));
    stReading->setText(m_context.MessageText(Msg::OverviewReading));
    gdDays->setAccessibleName(m_context.MessageText(Msg::OverviewGridName));
    plLegend->setAccessibleName(m_context.MessageText(Msg::OverviewLegendName));
    stDay->setAccessibleName(m_context.MessageText(Msg::OverviewChosenDayName));

    m_changed = false;
    // The reading note shows only while there is no overview yet; later reads keep the old map in
    // view until the new one arrives.
    stReading->setVisible(overview().isEmpty());
    // If a read is asked for while another is running, the reader does it afterwards with these
    // paths.
    Reader->read(m_context.paths.store(), m_context.paths.file(u"."_s));
}

void OverviewTab::collectionChanged()
{
    // A running timer is not restarted, so later changes do not push the read further back.
    if (!m_lookAgain.isActive())
        m_lookAgain.start();
}

void OverviewTab::showOverview(const CollectionOverview& overview)
{
    stReading->hide();
    gdDays->setOverview(overview);
    // The day line is rewritten because the focused day's state or files may differ in the new
    // overview.
    stDay->setText(dayDescription(gdDays->focusDay()));
    showLegendCounts();
    emit overviewShown();
}

void OverviewTab::showLegendCounts()
{
    const CollectionOverview& shown = overview();
    // 0 stands for no year while no day has the focus, and it leaves the year heading blank.
    m_legendYear = gdDays->focusDay().isValid() ? gdDays->focusDay().year() : 0;
    m_yearHeading->setText(m_legendYear ? QString::number(m_legendYear) : QString());
    const QLocale locale;
    const QString allName = m_context.MessageText(Msg::OverviewAllYears);
    for (int state = 0; state < OverviewStateCount; ++state) {
        const QString name = stateName(OverviewState(state));
        const int inYear = shown.yearCounts(m_legendYear)[state];
        const int inAll = shown.totals()[state];
        m_yearCounts.at(state)->setText(locale.toString(inYear));
        m_allCounts.at(state)->setText(locale.toString(inAll));
        // The count's accessible name gives its row, its state and its number, so a screen reader
        // that reads the cell alone can still make sense of it.
        m_yearCounts.at(state)->setAccessibleName(
            m_context.MessageText(Msg::OverviewLegendCount)
                .arg(QString::number(m_legendYear), name, locale.toString(inYear)));
        m_allCounts.at(state)->setAccessibleName(m_context.MessageText(Msg::OverviewLegendCount)
                                                     .arg(allName, name, locale.toString(inAll)));
    }
}

QString OverviewTab::stateName(OverviewState state) const
{
    return m_context.MessageText(StateNames[int(state)]);
}

QString OverviewTab::faultsText(FileState normal, FileState large) const
{
    // The words of the check of the collection, for the same findings.
    QStringList faults;
    // Whole and not-recorded files add nothing, and every other state adds one phrase naming the
    // file. Two whole files give an empty text, and a missing normal photo alone gives one phrase.
    const auto add = [&](FileState state, int file) {
        int text = 0;
        switch (state) {
        case FileState::Whole:
        case FileState::NotRecorded:
            return;
        case FileState::Missing:
            text = Msg::CheckFileMissing;
            break;
        case FileState::Empty:
            text = Msg::CheckFileEmpty;
            break;
        case FileState::Cut:
            text = Msg::CheckFileCut;
            break;
        case FileState::Changed:
            text = Msg::CheckFileChanged;
            break;
        case FileState::NotAFile:
            text = Msg::CheckFileNotAFile;
            break;
        }
        faults << m_context.MessageText(text).arg(m_context.MessageText(file));
    };
    add(normal, Msg::CheckNormalPhoto);
    add(large, Msg::CheckLargePhoto);
    // Two faults are joined the way the locale joins a list.
    return QLocale().createSeparatedList(faults);
}

QString OverviewTab::dayDescription(const QDate& day) const
{
    const CollectionOverview& shown = overview();
    // A day outside the overview gets an empty text, which leaves the day line and tool-tip blank.
    if (!shown.contains(day))
        return {};
    const OverviewState state = shown.state(day);
    QString text = stateName(state);
    const QString faults = faultsText(shown.normalState(day), shown.largeState(day));
    // The faults are added only when at least one file has one.
    if (!faults.isEmpty())
        text = m_context.MessageText(Msg::OverviewStateDetail).arg(text, faults);
    return m_context.MessageText(Msg::OverviewNameAndText).arg(FullDateText(QLocale(), day), text);
}

QString OverviewTab::yearDescription(int year) const
{
    const StateCounts& counts = overview().yearCounts(year);
    const QLocale locale;
    // The first line is the year, followed by one line for each state the year has; a year that is
    // all whole gives two lines.
    QStringList lines{QString::number(year)};
    for (int state = 0; state < OverviewStateCount; ++state) {
        if (counts[state] > 0)
            lines << m_context.MessageText(Msg::OverviewNameAndText)
                         .arg(stateName(OverviewState(state)), locale.toString(counts[state]));
    }
    return lines.join(u'\n');
}

void OverviewTab::dayActivated(const QDate& day)
{
    // Whole and changed days are chosen at once, missing photos and unrecorded days go through a
    // question first, and days without a page or not yet published do nothing.
    switch (overview().state(day)) {
    case OverviewState::Whole:
    case OverviewState::Changed:
        emit dayChosen(day);
        break;
    case OverviewState::PhotoMissing:
        offerPhotos(day);
        break;
    case OverviewState::NotRecorded:
        offerDay(day);
        break;
    case OverviewState::NoPage:
    case OverviewState::NotPublished:
        break;
    }
}

void OverviewTab::offerPhotos(const QDate& day)
{
    // The files are looked at again now: the overview may be older than what is on disk.
    std::optional<DayTexts> row;
    try {
        row = ReadRecordedDay(day, m_context.paths.store());
    } catch (const std::exception& e) {
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::StoreUnusable) + u"\r\n"_s + ErrorText(e));
        return;
    }
    if (!row) {
        // Removed meanwhile by another program: what the day is now shows shortly.
        collectionChanged();
        return;
    }
    // A name that is not plain is never looked at: both files stay Missing and nothing is added to
    // the fetch list.
    const bool plain = IsPlainPhotoFileName(row->Photo);
    FileState normal = FileState::Missing;
    FileState large = FileState::Missing;
    try {
        if (plain) {
            const QString store = m_context.paths.store();
            // Each file is judged against its own fixity record, read from the store.
            normal = LookAtDayFile(m_context.paths.normalPhotos() + row->Photo,
                                   ReadFixityRecord(store, PhotoSize::Normal, row->Photo));
            large = LookAtDayFile(m_context.paths.largePhotos() + row->Photo,
                                  ReadFixityRecord(store, PhotoSize::Large, row->Photo));
        }
    } catch (const std::exception& e) {
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption),
                          m_context.MessageText(Msg::StoreUnusable) + u"\r\n"_s + ErrorText(e));
        return;
    }
    const QString dayText = FullDateText(QLocale(), day);
    // What the repair fetches again: a file missing, empty or cut short; a changed file or
    // something that is not a file is the user's, and stays.
    QList<MissingPhoto> wanted;
    if (plain) {
        if (NeedsFetching(normal))
            wanted.append({day, row->Photo, false, normal == FileState::Cut});
        if (NeedsFetching(large))
            wanted.append({day, row->Photo, true, large == FileState::Cut});
    }
    if (wanted.isEmpty()) {
        // Whole now, or something the user put there that is left alone.
        const QString faults = faultsText(normal, large);
        m_context.ShowBox(QMessageBox::Information, m_context.MessageText(Msg::InformationCaption),
                          m_context.MessageText(Msg::OverviewNothingToFetch)
                              .arg(dayText, faults.isEmpty()
                                                ? m_context.MessageText(Msg::OverviewPhotosWholeNow)
                                                : faults));
        // The overview is read again so the map catches up with the files as they are now.
        collectionChanged();
        return;
    }
    // Yes asks for the fetch, No opens the day instead, and Cancel does nothing.
    const QMessageBox::StandardButton answer = m_context.ShowBox(
        QMessageBox::Question, m_context.MessageText(Msg::ConfirmCaption),
        m_context.MessageText(Msg::OverviewPhotoNotWhole).arg(dayText, faultsText(normal, large)) +
            u"\r\n"_s + m_context.MessageText(Msg::OverviewFetchPhotosQuestion),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        {{QMessageBox::Yes, m_context.MessageText(Msg::OverviewFetchAgain)},
         {QMessageBox::No, m_context.MessageText(Msg::OverviewShowDay)}});
    if (answer == QMessageBox::Yes)
        emit photosFetchAsked(wanted);
    else if (answer == QMessageBox::No)
        emit dayChosen(day);
}

void OverviewTab::offerDay(const QDate& day)
{
    const QString dayText = FullDateText(QLocale(), day);
    // Only Yes asks for the day to be fetched; No leaves it as it is.
    if (m_context.ShowBox(QMessageBox::Question, m_context.MessageText(Msg::ConfirmCaption),
                          m_context.MessageText(Msg::OverviewDayNotRecorded).arg(dayText) +
                              u"\r\n"_s + m_context.MessageText(Msg::OverviewFetchDayQuestion),
                          QMessageBox::Yes | QMessageBox::No,
                          {{QMessageBox::Yes, m_context.MessageText(Msg::OverviewFetch)},
                           {QMessageBox::No, m_context.MessageText(Msg::OverviewNotNow)}}) ==
        QMessageBox::Yes)
        emit dayFetchAsked(day);
}
