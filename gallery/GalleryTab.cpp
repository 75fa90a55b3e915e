#include "gallery/GalleryTab.h"

#include "base/MessageIds.h"
#include "gallery/GalleryDelegate.h"
#include "gallery/GalleryModel.h"
#include "gallery/GalleryView.h"
#include "gallery/Thumbnailer.h"
#include "widgets/ControlMaking.h"
#include "widgets/UiContext.h"

#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Rows laid out in one turn of the event loop: a few milliseconds of work, so the window
// answers while a large collection is laid out.
constexpr int LayoutBatchRows = 400;
// How many turns the place may wait for the layout to reach it.
constexpr int PlaceTries = 400;

} // namespace

GalleryTab::GalleryTab(UiContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsGallery", Msg::GalleryTabCaption);
    Thumbnails = new Thumbnailer(this);
    Model = new GalleryModel(*Thumbnails, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvGallery = spoken(named(new GalleryView(this), "lvGallery"), Msg::GalleryName);
    // A wrapping list: tiles left to right, a heading as wide as the view starting a row of
    // its own. Laid out in batches, and found on screen by position, not item by item.
    lvGallery->setViewMode(QListView::ListMode);
    lvGallery->setFlow(QListView::LeftToRight);
    lvGallery->setWrapping(true);
    lvGallery->setResizeMode(QListView::Adjust);
    lvGallery->setLayoutMode(QListView::Batched);
    lvGallery->setBatchSize(LayoutBatchRows);
    lvGallery->setMovement(QListView::Static);
    lvGallery->setUniformItemSizes(false);
    lvGallery->setSpacing(4);
    lvGallery->setSelectionMode(QAbstractItemView::SingleSelection);
    lvGallery->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvGallery->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lvGallery->verticalScrollBar()->setSingleStep(24);
    lvGallery->setItemDelegate(new GalleryDelegate(lvGallery));
    lvGallery->setModel(Model);
    layout->addWidget(lvGallery);

    const auto open = [this](const QModelIndex& index) {
        if (index.isValid() && !index.data(GalleryModel::IsHeadingRole).toBool())
            emit dayChosen(index.data(GalleryModel::DayRole).toDate());
    };
    connect(lvGallery, &QListView::doubleClicked, this, open);
    connect(static_cast<GalleryView*>(lvGallery), &GalleryView::enterPressed, this, open);
    connect(lvGallery->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &GalleryTab::prefetchBelowScreen);
    connect(Model, &GalleryModel::rowsAboutToChange, this, &GalleryTab::notePlace);
    connect(Model, &GalleryModel::rowsChanged, this, [this] {
        m_placeTries = 0;
        m_placeTimer.start();
    });
    connect(Model, &GalleryModel::readFailed, this, [this](const QString& message) {
        m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::ErrorCaption), message);
    });
    m_placeTimer.setInterval(0);
    connect(&m_placeTimer, &QTimer::timeout, this, &GalleryTab::keepPlace);
}

GalleryTab::~GalleryTab()
{
    // The view goes first, so no thumbnail is asked for while the rest is taken down.
    delete lvGallery;
}

void GalleryTab::tsGalleryShow()
{
    Thumbnails->dropPending();
    Model->setSource(m_context.paths.store(), m_context.paths.normalPhotos());
    Model->retryMissing();
}

void GalleryTab::photoArrived(const QString& fileName)
{
    Model->photoArrived(fileName);
}

void GalleryTab::dayRecorded(const QDate& day, const DayTexts& row)
{
    Model->addDay(day, row);
}

void GalleryTab::dayRecorded(const QDate& day)
{
    Model->addDay(day);
}

void GalleryTab::notePlace()
{
    // At the top the user sees the newest days, and keeps seeing them as new ones come.
    if (m_placeTimer.isActive() || lvGallery->verticalScrollBar()->value() == 0) {
        if (!m_placeTimer.isActive())
            m_placeDay = QPersistentModelIndex();
        return;
    }
    const QRect area = lvGallery->viewport()->rect();
    for (int y = 1; y < area.height(); y += 8) {
        const QModelIndex index = lvGallery->indexAt(QPoint(area.left() + 8, y));
        if (index.isValid() && !index.data(GalleryModel::IsHeadingRole).toBool()) {
            m_placeDay = index;
            m_placeOffset = lvGallery->visualRect(index).top();
            return;
        }
    }
    m_placeDay = QPersistentModelIndex();
}

void GalleryTab::keepPlace()
{
    // The layout runs in batches: the place is set once it has reached the day.
    if (!m_placeDay.isValid() || ++m_placeTries > PlaceTries) {
        m_placeTimer.stop();
        return;
    }
    const QRect rect = lvGallery->visualRect(m_placeDay);
    QScrollBar* bar = lvGallery->verticalScrollBar();
    if (rect.isEmpty())
        return;
    const int target = bar->value() + rect.top() - m_placeOffset;
    if (target > bar->maximum() && m_placeTries < PlaceTries)
        return;
    bar->setValue(target);
    m_placeTimer.stop();
    m_placeDay = QPersistentModelIndex();
}

void GalleryTab::prefetchBelowScreen()
{
    // What the next half screen below shows is asked for ahead of time.
    const QRect area = lvGallery->viewport()->rect();
    const QModelIndex last = lvGallery->indexAt(area.bottomRight() - QPoint(8, 8));
    const QModelIndex beyond =
        lvGallery->indexAt(QPoint(area.right() - 8, area.bottom() + area.height() / 2));
    if (last.isValid())
        Model->prefetch(last.row() + 1, beyond.isValid() ? beyond.row() : last.row() + 24);
}
