#include "get/GetTab.h"

#include "base/ArchiveCalendar.h"
#include "base/MessageIds.h"
#include "harvest/CollectionPlanner.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectionSession.h"
#include "widgets/ControlMaking.h"
#include "widgets/PickerCloseUp.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Qt refuses negative sizes; a rule's result below zero only happens under the smallest size.
int notNegative(int length)
{
    return length < 0 ? 0 : length;
}

void moveLeftTo(QWidget* widget, int left)
{
    widget->move(left, widget->y());
}

} // namespace

GetTab::GetTab(UiContext& context, HarvestEngine& harvest, QWidget* parent)
    : QWidget(parent), m_context(context), m_harvest(harvest)
{
    named(this, "tsGet", 32001);
    buildControls();
    showPage(m_harvest.page());
    // The view shows the page of the day being harvested.
    connect(&m_harvest, &HarvestEngine::PageChanged, this, &GetTab::showPage);

    // A box ticked during a run the tab started changes what that run does with its next days.
    for (QCheckBox* box : {cbLog, cbWriteDB, cbDownPhoto})
        connect(box, &QCheckBox::toggled, this, &GetTab::PassDayActionsOn);

    connect(&m_harvest, &HarvestEngine::NextDayProposed, this, &GetTab::ShowNextDay);
    connect(&m_harvest, &HarvestEngine::HarvestStarted, this, &GetTab::ShowRunGoing);
    connect(&m_harvest, &HarvestEngine::HarvestStopped, this, &GetTab::ShowRunEnded);
    connect(dtpGet, &QDateEdit::dateChanged, this, &GetTab::dtpGetChange);
    new PickerCloseUp(dtpGet, [this] { dtpGetCloseUp(); });
    connect(btnGet, &QPushButton::clicked, this, &GetTab::btnGetClick);

    // The layout rules run from the resize events of the two panels.
    plGetTop->installEventFilter(this);
    plGetBottom->installEventFilter(this);
}

GetTab::GetTab(UiContext& context, CollectionSession& session, QWidget* parent)
    : GetTab(context, session.harvest(), parent)
{
    m_session = &session;
}

void GetTab::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    plGetTop = MakePanel(this, "plGetTop");
    plGetTop->setFixedHeight(23);
    edURL = named(new QLineEdit(plGetTop), "edURL");
    edURL->setGeometry(0, 0, 633, 21);
    edURL->setReadOnly(true);
    edURL->setFocusPolicy(Qt::NoFocus);
    spoken(edURL, Msg::DayPageAddressName);
    stSF = named(new QLabel(plGetTop), "stSF", 32101);
    stSF->setGeometry(640, 3, 61, 17);
    dtpGet = MakeDatePicker(plGetTop, "dtpGet");
    dtpGet->setGeometry(704, 0, 81, 21);
    stSF->setBuddy(dtpGet);

    plGetBw = MakePanel(this, "plGetBw", QFrame::Sunken);
    auto* bwLayout = new QVBoxLayout(plGetBw);
    bwLayout->setContentsMargins(1, 1, 1, 1);
    bwLayout->setSpacing(0);
    wbGet = named(new QWebEngineView(plGetBw), "wbGet");
    wbGet->setFocusPolicy(Qt::NoFocus);
    mLog = named(new QListView(plGetBw), "mLog");
    mLog->setFixedHeight(71);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setFocusPolicy(Qt::NoFocus);
    mLog->setUniformItemSizes(true);
    mLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mLog->setSelectionMode(QAbstractItemView::NoSelection);
    mLog->setContextMenuPolicy(Qt::ActionsContextMenu);
    miRetryFailed = new QAction(mLog);
    miRetryFailed->setObjectName(u"miRetryFailed"_s);
    miRepairPhotos = new QAction(mLog);
    miRepairPhotos->setObjectName(u"miRepairPhotos"_s);
    miCheckCollection = new QAction(mLog);
    miCheckCollection->setObjectName(u"miCheckCollection"_s);
    mLog->addAction(miRetryFailed);
    mLog->addAction(miRepairPhotos);
    mLog->addAction(miCheckCollection);
    spoken(mLog, Msg::DownloadQueueName);
    spoken(miRepairPhotos, 0, Msg::RepairToolTip);
    // The queue's actions are also buttons beside it, where a user looks for them.
    auto* queueRow = new QHBoxLayout;
    queueRow->setContentsMargins(0, 0, 0, 0);
    queueRow->setSpacing(0);
    queueRow->addWidget(mLog, 1);
    auto* queueButtons = new QVBoxLayout;
    queueButtons->setContentsMargins(4, 4, 4, 4);
    queueButtons->setSpacing(4);
    btnRepair = named(new QToolButton(plGetBw), "btnRepair");
    btnRepair->setDefaultAction(miRepairPhotos);
    btnRetry = named(new QToolButton(plGetBw), "btnRetry");
    btnRetry->setDefaultAction(miRetryFailed);
    btnCheck = named(new QToolButton(plGetBw), "btnCheck");
    btnCheck->setDefaultAction(miCheckCollection);
    for (QToolButton* button : {btnRepair, btnRetry, btnCheck}) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        queueButtons->addWidget(button);
    }
    queueButtons->addStretch(1);
    queueRow->addLayout(queueButtons);
    bwLayout->addWidget(wbGet, 1);
    bwLayout->addLayout(queueRow);

    plGetBottom = MakePanel(this, "plGetBottom");
    plGetBottom->setFixedHeight(45);
    btnExportPhotoURL = named(new QPushButton(plGetBottom), "btnExportPhotoURL", 32102);
    btnExportPhotoURL->setGeometry(8, 12, 129, 25);
    btnSettings = named(new QPushButton(plGetBottom), "btnSettings", Msg::SettingsButton);
    spoken(btnSettings, 0, Msg::SettingsToolTip);
    btnSettings->setGeometry(145, 12, 100, 25);
    connect(btnSettings, &QPushButton::clicked, this, &GetTab::settingsRequested);
    btnGet = named(new QPushButton(plGetBottom), "btnGet", 32106);
    btnGet->setGeometry(704, 12, 75, 25);
    plCB = MakePanel(plGetBottom, "plCB", QFrame::Sunken);
    plCB->setGeometry(304, 8, 385, 33);
    cbLog = named(new QCheckBox(plCB), "cbLog", 32103);
    cbLog->setGeometry(8, 8, 113, 17);
    cbLog->setChecked(true);
    cbWriteDB = named(new QCheckBox(plCB), "cbWriteDB", 32104);
    cbWriteDB->setGeometry(136, 8, 129, 17);
    cbWriteDB->setChecked(true);
    cbDownPhoto = named(new QCheckBox(plCB), "cbDownPhoto", 32105);
    cbDownPhoto->setGeometry(272, 8, 105, 17);
    cbDownPhoto->setChecked(true);

    layout->addWidget(plGetTop);
    layout->addWidget(plGetBw, 1);
    layout->addWidget(plGetBottom);
}

void GetTab::showPage(QWebEnginePage* page)
{
    wbGet->setPage(page);
    if (!page)
        return;
    if (!page->property("followsPalette").toBool()) {
        page->setProperty("followsPalette", true);
        connect(page, &QWebEnginePage::urlChanged, this, [this] { paintEmptyPage(); });
    }
    paintEmptyPage();
}

void GetTab::paintEmptyPage()
{
    // Before its first page the browser shows the desktop's colours, not a white slab; a day
    // page then has the white that a page without colours of its own is meant to have.
    QWebEnginePage* page = wbGet->page();
    if (!page)
        return;
    const QUrl url = page->url();
    const bool empty = url.isEmpty() || url == QUrl(u"about:blank"_s);
    page->setBackgroundColor(empty ? palette().color(QPalette::Base) : QColor(Qt::white));
}

void GetTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintEmptyPage();
}

void GetTab::ShowQueue(QAbstractItemModel* queue)
{
    mLog->setModel(queue);
}

void GetTab::tsGetShow()
{
    const QDate today = QDate::currentDate();
    dtpGet->setMaximumDate(today);
    // A store that cannot be read now (held by a writer past its busy wait, say) leaves the
    // picker's day as it is; the next showing reads it again.
    if (const std::optional<CollectionPlan> plan =
            CollectionPlanner::TryPlan(QDate(), today, m_context.paths.store()))
        SetPickerDate(dtpGet, plan->startDay.isValid() ? plan->startDay : today);
    dtpGetChange();
}

void GetTab::ProposeDayAfterNewest()
{
    // A store that cannot be read now (the end of a run it failed) leaves the picker as it is.
    const QDate today = QDate::currentDate();
    const std::optional<CollectionPlan> plan =
        CollectionPlanner::TryPlan(QDate(), today, m_context.paths.store());
    if (!plan || !plan->startDay.isValid())
        return;
    dtpGet->setMaximumDate(today);
    SetPickerDate(dtpGet, plan->startDay);
    dtpGetChange();
}

void GetTab::dtpGetChange()
{
    // While the drop-down calendar is open the close-up does the work.
    if (dtpGet->calendarWidget()->isVisible())
        return;
    dtpGetCloseUp();
}

void GetTab::dtpGetCloseUp()
{
    CheckPickerDate(dtpGet, m_context);
    edURL->setText(DayPageUrl(dtpGet->date(), m_context.options().publisherHost));
}

void GetTab::btnGetClick()
{
    if (m_harvest.isHarvesting()) {
        // Start then carries on from the day the run had come to.
        m_stoppedHere = m_runStartedHere;
        if (m_session)
            m_session->StopCollecting();
        else
            m_harvest.Stop();
        return;
    }
    // The address is made anew from the picker's day: the publisher's host may have changed
    // in the settings since it was shown.
    edURL->setText(DayPageUrl(dtpGet->date(), m_context.options().publisherHost));
    m_runStartedHere = true;
    if (m_session) {
        CollectRequest request;
        request.logDays = cbLog->isChecked();
        request.recordDays = cbWriteDB->isChecked();
        request.queuePhotos = cbDownPhoto->isChecked();
        m_session->HarvestFrom(dtpGet->date(), request);
        return;
    }
    const std::optional<CollectionPlan> plan =
        CollectionPlanner::TryPlan(QDate(), NewestDateOnEarth(), m_context.paths.store());
    HarvestRequest request;
    request.firstDay = dtpGet->date();
    request.newestRecorded = plan ? plan->newestRecorded : QDate();
    request.logDays = cbLog->isChecked();
    request.recordDays = cbWriteDB->isChecked();
    request.queuePhotos = cbDownPhoto->isChecked();
    m_harvest.Start(request);
}

void GetTab::PassDayActionsOn()
{
    if (m_runStartedHere && m_harvest.isHarvesting())
        m_harvest.SetDayActions(cbLog->isChecked(), cbWriteDB->isChecked(),
                                cbDownPhoto->isChecked());
}

void GetTab::ShowNextDay(const QDate& day)
{
    dtpGet->setMaximumDate(QDate::currentDate());
    SetPickerDate(dtpGet, day);
    dtpGetChange();
}

void GetTab::ShowRunGoing()
{
    // Also for a run the tab did not start: its button stops any run.
    btnGet->setProperty("Tag", 32107);
    ApplyCaptions();
}

void GetTab::ShowRunEnded()
{
    // Whatever ran (a command handed over, the automatic collection, a range of old days), the
    // next Start goes on after the newest recorded day; a Stop pressed here keeps the day its
    // run had come to, and so does a run that recorded nothing (its boxes said so).
    if (!std::exchange(m_stoppedHere, false) && m_harvest.request().recordDays)
        ProposeDayAfterNewest();
    m_runStartedHere = false;
    btnGet->setProperty("Tag", 32106);
    ApplyCaptions();
}

void GetTab::ApplyCaptions()
{
    ApplyLanguage(window(), m_context.LanguageCode);
}

void GetTab::plGetTopResize()
{
    const int w = plGetTop->width();
    const int wider = FitPickerWidth(dtpGet);
    moveLeftTo(dtpGet, w - ScaleByDpi(80) - wider);
    moveLeftTo(stSF, w - ScaleByDpi(144) - wider);
    edURL->resize(notNegative(w - ScaleByDpi(151) - wider), edURL->height());
}

void GetTab::plGetBottomResize()
{
    const int w = plGetBottom->width();
    moveLeftTo(btnGet, w - ScaleByDpi(80));
    moveLeftTo(plCB, w - ScaleByDpi(480));
}

bool GetTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == plGetTop)
            plGetTopResize();
        else if (watched == plGetBottom)
            plGetBottomResize();
    }
    return QWidget::eventFilter(watched, event);
}
