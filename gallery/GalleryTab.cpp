#include "gallery/GalleryTab.h"

#include "base/MessageIds.h"
#include "gallery/GalleryDelegate.h"
#include "gallery/GalleryModel.h"
#include "gallery/Thumbnailer.h"
#include "widgets/ControlMaking.h"
#include "widgets/UiContext.h"

#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

GalleryTab::GalleryTab(UiContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    named(this, "tsGallery", Msg::GalleryTabCaption);
    Thumbnails = new Thumbnailer(this);
    Model = new GalleryModel(*Thumbnails, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lvGallery = named(new QListView(this), "lvGallery");
    lvGallery->setViewMode(QListView::IconMode);
    lvGallery->setFlow(QListView::LeftToRight);
    lvGallery->setWrapping(true);
    lvGallery->setResizeMode(QListView::Adjust);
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

    connect(lvGallery, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !index.data(GalleryModel::IsHeadingRole).toBool())
            emit dayChosen(index.data(GalleryModel::DayRole).toDate());
    });
    connect(lvGallery->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &GalleryTab::prefetchBelowScreen);
}

GalleryTab::~GalleryTab()
{
    // The view goes first, so no thumbnail is asked for while the rest is taken down.
    delete lvGallery;
}

void GalleryTab::tsGalleryShow()
{
    Thumbnails->dropPending();
    Model->reload(m_context.paths.store(), m_context.paths.normalPhotos());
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
