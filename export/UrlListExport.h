#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class UiContext;
class QDate;
class QWidget;
class TfmExpDate;

// The export of photo URL lists: the folder and the range of days are asked, then the two list
// files are written in that folder. Its dialogs belong to the given window.
class UrlListExport : public QObject
{
    Q_OBJECT
public:
    UrlListExport(UiContext& context, QWidget* window);

    // The export button's handler: asks, writes and reports.
    void btnExportPhotoURLClick();

    // Shows the export date dialog modally and returns its result (QDialog::Accepted after
    // OK). Tests replace it to set the dates and answer for the user.
    std::function<int(TfmExpDate& dialog)> runExportDateDialog;

private:
    void WriteUrlLists(const QString& folder, const QDate& start, const QDate& end);
    // Prepares one list file: true when it is to be written from its start, false when the
    // user chose to extend it. Raises PodError when it cannot be created.
    bool CheckListFile(const QString& path);
    // Writes one list: from its start as a new file renamed into place, or extended at its end
    // without following a link (a link answered No is left as it is). Raises PodError.
    void writeList(const QString& path, bool fromStart, const QByteArray& lines);
    QStringList m_leftAlone; // lists answered No that are links: nothing written to them
    UiContext& m_context;
    QWidget* m_window;
};
