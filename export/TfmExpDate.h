#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// The small modal dialog that asks for the range of days to export: a start day and an end
// day, OK and Cancel (Cancel and Escape export nothing). When it closes with the
// end day before the start day, the end day becomes the start day, so the range it hands on
// always runs forward.
class TfmExpDate : public QDialog
{
    Q_OBJECT
public:
    explicit TfmExpDate(QWidget* parent = nullptr);

    // Captions the dialog from the language file.
    void FormCreate(const QString& languageCode);
    // Applied whenever the dialog closes: an end day before the start day becomes the start day.
    void FormClose();

    void done(int result) override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* dtpS = nullptr;
    QDateEdit* dtpE = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};
