/*
 * Handles two things for the gallery's list view: changes that only alter a tile's picture or
 * thumbnail state repaint just the visible tiles, and any other change goes to QListView; plain
 * Enter on a valid current item is reported through enterPressed.
 */
#include "gallery/GalleryView.h"

#include "gallery/GalleryModel.h"

#include <QKeyEvent>

void GalleryView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    // An empty role list means any role may have changed, so it takes the full path.
    const bool lookOnly =
        !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
            return role == Qt::DecorationRole || role == GalleryModel::StateRole;
        });
    if (!lookOnly) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QRect rect = visualRect(model()->index(row, 0, rootIndex()));
        // Off-screen tiles are skipped; they are painted when scrolled in.
        if (rect.intersects(viewport()->rect()))
            viewport()->update(rect);
    }
}

void GalleryView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked off so keypad Enter counts; Shift+Enter and the like go to
    // QListView.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && currentIndex().isValid()) {
        emit enterPressed(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
