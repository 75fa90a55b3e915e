#pragma once

#include <QDialog>

class UiContext;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Settings dialog: shows and edits what the program remembers (the publisher host, the
// home-page host, the working folder and the automatic collection). OK saves; the hosts and
// the folder take effect at the next start, whatever a command-line option did for this run.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(UiContext& context, QWidget* parent = nullptr);

    // Saves the settings and closes; a publisher host that is not host[:port] is refused with a
    // box and the dialog stays open.
    void accept() override;

signals:
    // The captions were turned back on, and the user asked for the missing ones to be written.
    void WriteMissingCaptions();

public:
    // ---- controls; each objectName is its field name ----
    QLineEdit* edPublisherHost = nullptr;
    QLineEdit* edHomeHost = nullptr;
    QLineEdit* edFolder = nullptr;
    QPushButton* btnChooseFolder = nullptr;
    QCheckBox* cbCollectAutomatically = nullptr;
    QCheckBox* cbWriteCaptions = nullptr;
    QLabel* stNote = nullptr;
    QDialogButtonBox* bbButtons = nullptr;

private:
    void btnChooseFolderClick();
    UiContext& m_context;
};
